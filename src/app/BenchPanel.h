#pragma once

#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/ReadingSettings.h"
#include "project/Bar.h"
#include "session/Session.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <functional>
#include <vector>

class cBarView;

// The bar on the bench and its next step ("Stimmhilfe"): after each strike read against
// the bar's intended note, the hint's cuts or trims, drawn on the bar and said in words.
// The bar and its step are the session's; "Schnitt ausgeführt" hands the step to the window,
// which has the session record it.
class cBenchPanel
{
public:
    // The bar on the bench is the session's.
    cBenchPanel(wxWindow* frame, cSession& session);
    // The controls outlive this object, inside the window being taken down.
    ~cBenchPanel();

    // The session's bar on the bench, or that there is none; the step shown before is forgotten.
    void ShowBar();
    // Length, width, profile and material: enough for the model.
    bool ShapeKnown() const { return m_session.ShapeKnown(); }
    // The strike shown, read under `settings`, and its `step` (cSession::StepOf), offered
    // where there is something to cut. With a `reason` against a step, its deviations and the
    // reason.
    void Show(const cReadingSettings& settings, const cBarStep& step, const wxString& reason = wxString());
    // The bar's steps, newest first: when, what was cut, how far each partial was off before.
    static wxString History(const cBar& bar);
    // The length of the bar's resonator tube for its note at the concert pitch and room
    // temperature of `reading` (20 °C where none is given), kept for the bars to come.
    void ShowTube(const cReadingSettings& reading);
    // "Resonatorrohr Ø 40 mm: 312,4 mm lang (bei 17,5 °C)"; empty for a bar without a tube
    // or a note, or a tube too wide for its note.
    static wxString Tube(const cBar& bar, double referencePitch, double temperature);

    // The step in the maker's words, for a bar of this length.
    static wxString Words(const cBarStep& step, double length);

    static constexpr const wchar_t* kDone = L"Stimmung erreicht";

    std::function<void(const cBarStep&)> m_onStepMade;
    // "Letzten Schnitt zurücknehmen".
    std::function<void()> m_onUndo;

    wxStaticBoxSizer* m_sizer = nullptr;
    cBarView* m_view = nullptr;
    wxStaticText* m_stepText = nullptr;
    // The torsional and sideways modes that collide with a tuned partial, and their levers.
    wxStaticText* m_collisionText = nullptr;
    wxButton* m_madeButton = nullptr;
    wxButton* m_undoButton = nullptr;
    wxStaticText* m_historyText = nullptr;
    wxStaticText* m_tubeText = nullptr;

    cSession& m_session;
    bool& m_onBench = m_session.m_onBench;
    cBar& m_bar = m_session.m_bar;
    // The step of the strike shown; m_hasStep only while there is something to cut.
    cBarStep& m_step = m_session.m_step;
    bool m_hasStep = false;
    // What the tube line is worked out for.
    double m_tubePitch = 442.0;
    double m_tubeTemperature = cReadingSettings::kNoTemperature;

private:
    void Say(const wxString& text);
    void OnMade(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
};
