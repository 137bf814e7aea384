/*
 * Shows the bar on the bench beside its next tuning step in words, its recent cuts and the length
 * of its resonator tube, and passes button clicks on through two callbacks. ShowBar puts the panel
 * back to a bar without a strike; Show then fills in one strike's step and decides whether it can
 * be recorded. Bar, bench flag and step are references into the session, so what these methods
 * assign changes the session too. The step line is written through Say, which also lays the sizer
 * out anew.
 */
#include "app/BenchPanel.h"

#include "app/ProjectPanel.h"
#include "dsp/NoteTable.h"
#include "dsp/ResonatorTube.h"
#include "plot/BarView.h"

#include <wx/statbox.h>

#include <algorithm>
#include <cmath>

cBenchPanel::cBenchPanel(wxWindow* frame, cSession& session) : m_session(session)
{
    auto* box = new wxStaticBox(frame, wxID_ANY, "Stimmhilfe", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    m_sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    m_view = new cBarView(box);
    m_stepText = new wxStaticText(box, wxID_ANY, "");
    m_collisionText = new wxStaticText(box, wxID_ANY, "");
    m_madeButton = new wxButton(box, wxID_ANY, L"Schnitt ausgeführt");
    m_madeButton->Enable(false);
    m_undoButton = new wxButton(box, wxID_ANY, L"Letzten Schnitt zurücknehmen");
    m_undoButton->Enable(false);
    m_historyText = new wxStaticText(box, wxID_ANY, "");
    m_tubeText = new wxStaticText(box, wxID_ANY, "");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_madeButton, 0, wxRIGHT, 5);
    buttons->Add(m_undoButton, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_stepText, 1, wxEXPAND | wxBOTTOM, 5);
    column->Add(buttons, 0, wxALIGN_LEFT | wxBOTTOM, 5);
    column->Add(m_historyText, 0, wxEXPAND);
    column->Add(m_tubeText, 0, wxEXPAND | wxTOP, 5);
    column->Add(m_collisionText, 0, wxEXPAND | wxTOP, 5);
    m_sizer->Add(m_view, 3, wxEXPAND | wxRIGHT, 5);
    m_sizer->Add(column, 1, wxEXPAND);
    m_madeButton->Bind(wxEVT_BUTTON, &cBenchPanel::OnMade, this);
    m_undoButton->Bind(wxEVT_BUTTON, &cBenchPanel::OnUndo, this);
    ShowBar();
}

cBenchPanel::~cBenchPanel()
{
    // The handlers are bound to this object, so a click arriving after its destruction would call
    // a member of something that is gone.
    m_madeButton->Unbind(wxEVT_BUTTON, &cBenchPanel::OnMade, this);
    m_undoButton->Unbind(wxEVT_BUTTON, &cBenchPanel::OnUndo, this);
}

void cBenchPanel::ShowBar()
{
    // m_step refers to the session's step, so this forgets it there as well.
    m_step = cBarStep();
    m_hasStep = false;
    m_collisionText->SetLabel(wxString());
    m_madeButton->Enable(false);
    // The order of the tests matters: back() on an empty history is undefined. Only the newest
    // step can be taken back, and only if it is marked undoable.
    m_undoButton->Enable(m_onBench && !m_bar.history.empty() && m_bar.history.back().undoable);
    m_historyText->SetLabel(m_onBench ? History(m_bar) : wxString());
    m_tubeText->SetLabel(m_onBench ? Tube(m_bar, m_tubePitch, m_tubeTemperature) : wxString());
    if (!m_onBench) {
        m_view->Clear();
        Say(L"Kein Stab auf der Werkbank: einen Stab in der Projektansicht wählen.");
        return;
    }
    m_view->Set(m_bar.Model(), m_step, {});
    Say(ShapeKnown() ? L"Stab anschlagen." : L"Form des Stabs unbekannt: Länge, Breite, Profil und Material unter "
                                             L"\u201eStab \u2026\u201c eintragen.");
}

void cBenchPanel::Show(const cReadingSettings& settings, const cBarStep& step, const wxString& reason)
{
    // Without a bar or its shape the text ShowBar left stays, as it already tells the maker what
    // is lacking.
    if (!m_onBench || !ShapeKnown())
        return;
    m_collisionText->SetLabel(wxString());
    m_step = cBarStep();
    m_hasStep = false;
    m_madeButton->Enable(false);
    // Negated so that a NaN ends here along with zero and negative values.
    if (!(settings.intendedNote > 0.0)) {
        m_view->Set(m_bar.Model(), m_step, {});
        Say(L"Ohne Sollton kein Schritt: den Sollton unter \u201eStab \u2026\u201c eintragen.");
        return;
    }
    const std::vector<double>& ratios = settings.targetRatios;
    m_step = step;
    if (m_step.cents.empty()) {
        m_view->Set(m_bar.Model(), m_step, ratios);
        Say(reason.empty() ? wxString(L"Kein Grundton beim Sollton gefunden.")
                           : L"Kein Grundton beim Sollton gefunden.\n" + reason);
        return;
    }
    // A reason from the caller goes before the panel's own remark about a far partial. Either one
    // blocks the step below.
    const wxString why = !reason.empty() || !m_step.far
                             ? reason
                             : wxString(L"Ein Teilton liegt über 300 Cent von seinem Ziel \u2013 anderer Ton oder anderer Stab?");
    if (!why.empty()) {
        // The deviations as read, and nothing to cut: this strike is not the bar as it is now.
        m_step.cuts.clear();
        // With no cuts or trim left, the prediction has to equal the reading, or the drawing would
        // promise a change. m_hasStep is still false here, so the button stays disabled.
        m_step.trimEachEnd = 0.0;
        m_step.predicted = m_step.cents;
        m_step.collisions.clear();
        m_view->Set(m_bar.Model(), m_step, ratios);
        wxString text = "Abweichungen:";
        for (std::size_t i = 0; i < m_step.cents.size(); ++i)
            text += wxString::Format(L" %g\u00d7 %+.2f Cent%s", ratios[i], m_step.cents[i],
                                     i + 1 < m_step.cents.size() ? "," : "");
        Say(text + "\n" + why);
        return;
    }
    m_view->Set(m_bar.Model(), m_step, ratios);
    // A finished bar, or a step with neither cut nor trim, gives the maker nothing to confirm.
    m_hasStep = !m_step.done && (!m_step.cuts.empty() || m_step.trimEachEnd > 0.0);
    m_madeButton->Enable(m_hasStep);
    m_collisionText->SetLabel(wxString::FromUTF8(cBarCollisions::Words(m_step.collisions, ratios)));
    Say(Words(m_step, m_bar.length));
}

wxString cBenchPanel::History(const cBar& bar)
{
    if (bar.history.empty())
        return {};
    wxString text = "Bisherige Schnitte:";
    // The newest few: older steps are in the project's export.
    constexpr std::size_t kShown = 4;
    const std::size_t count = bar.history.size();
    // Counts down from the newest step. Six steps give the bound 2 and show the indices 5, 4, 3,
    // 2; three steps give the bound 0 and show 2, 1, 0.
    for (std::size_t k = count; k-- > (count > kShown ? count - kShown : 0);) {
        const cBarStepMade& step = bar.history[k];
        text += "\n" + cProjectPanel::LocalTime(step.time) + ":";
        double deepest = 0.0;
        std::size_t cuts = 0;
        // A cut counts if its middle lies in the first half or at the centre. On a 350 mm bar, 50
        // to 70 sums to 120 and counts, its mirror 280 to 300 sums to 580 and does not, and 165 to
        // 185 sums to 350 and counts once. The 1e-9 absorbs rounding.
        for (const cBarCut& cut : step.cuts) {
            // A mirrored pair is one cut to the maker, as the step said it.
            if (cut.from + cut.to <= bar.length + 1e-9)
                ++cuts;
            deepest = std::max(deepest, cut.depth);
        }
        if (cuts > 0)
            text += wxString::Format(L" %zu Schnitt%s bis %.2f mm tief", cuts, cuts == 1 ? "" : "e", deepest);
        if (step.trimEachEnd > 0.0)
            text += wxString::Format(L"%s Enden je %.1f mm kürzer", step.cuts.empty() ? "" : ",", step.trimEachEnd);
        if (!step.centsBefore.empty()) {
            text += "; vorher";
            for (std::size_t i = 0; i < step.centsBefore.size(); ++i)
                text += wxString::Format(L" %+.2f", step.centsBefore[i]);
            text += " Cent";
        }
    }
    if (count > kShown)
        text += wxString::Format(L"\n(und %zu frühere)", count - kShown);
    return text;
}

void cBenchPanel::ShowTube(const cReadingSettings& reading)
{
    // Kept because ShowBar works the tube line out again for the next bar without being given a
    // reading.
    m_tubePitch = reading.referencePitch;
    m_tubeTemperature = reading.temperature;
    const wxString text = m_onBench ? Tube(m_bar, m_tubePitch, m_tubeTemperature) : wxString();
    // An unchanged text skips the layout, so repeated calls with the same reading cost little.
    if (m_tubeText->GetLabel() != text) {
        m_tubeText->SetLabel(text);
        m_sizer->Layout();
    }
}

wxString cBenchPanel::Tube(const cBar& bar, double referencePitch, double temperature)
{
    const cNoteTable notes(referencePitch);
    const cNote* note = notes.Find(bar.note);
    if (!(bar.tubeDiameter > 0.0) || !note)
        return {};
    // The marker for no temperature is no usable air temperature, so it is replaced before the
    // length is computed.
    const double air = temperature == cReadingSettings::kNoTemperature ? cResonatorTube::kRoomTemperature : temperature;
    const double length = cResonatorTube::Length(note->frequency, bar.tubeDiameter, air);
    if (!(length > 0.0))
        return {};
    // Written as the status line writes a temperature: a decimal comma, no ",0".
    auto tenth = [](double mm) {
        wxString text = wxString::FromUTF8(cReadingSettings::Celsius(mm));
        text.Replace(L" \u00b0C", "");
        return text;
    };
    return L"Resonatorrohr \u00d8 " + tenth(bar.tubeDiameter) + L" mm: " + tenth(length) + L" mm lang (bei " +
           wxString::FromUTF8(cReadingSettings::Celsius(air)) + ")";
}

wxString cBenchPanel::Words(const cBarStep& step, double length)
{
    return wxString::FromUTF8(cBarHint::Words(step, length));
}

void cBenchPanel::Say(const wxString& text)
{
    m_stepText->SetLabel(text);
    // The new text may need another height than the old one.
    m_sizer->Layout();
}

void cBenchPanel::OnMade(wxCommandEvent&)
{
    // The callback gets a reference to the session's step, not a copy: calling ShowBar from inside
    // it empties the step it is still reading.
    if (m_hasStep && m_onStepMade)
        m_onStepMade(m_step);
}

void cBenchPanel::OnUndo(wxCommandEvent&)
{
    if (m_undoButton->IsEnabled() && m_onUndo)
        m_onUndo();
}
