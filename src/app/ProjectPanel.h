#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/sizer.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class cInstrumentChart;
class cProject;

// The open project in the window: its bars in order of pitch with their latest reading,
// the strikes of the bar chosen, and the chart of the whole instrument.
class cProjectPanel
{
public:
    explicit cProjectPanel(wxWindow* frame);
    // The controls outlive this object, inside the window being taken down.
    ~cProjectPanel();

    // Lists the project's bars again; nothing is chosen afterwards. No project: empty.
    void Refresh(const cProject* project);
    // The strike chosen in the list of the chosen bar's strikes; 0 for none.
    int64_t SelectedStrike() const;
    // The name of the bar chosen; empty for none.
    std::string SelectedBar() const;

    // The user chose a strike to be shown: a bar (its latest strike) or one of its strikes.
    std::function<void(int64_t)> m_onStrikeChosen;
    // The user chose a bar, before its latest strike is shown.
    std::function<void(const std::string&)> m_onBarChosen;
    // The user asked to delete the strike chosen.
    std::function<void(int64_t)> m_onDeleteStrike;

    wxStaticBoxSizer* m_sizer = nullptr;
    wxDataViewListCtrl* m_barList = nullptr;
    wxChoice* m_strikeChoice = nullptr;
    wxButton* m_deleteButton = nullptr;
    cInstrumentChart* m_chart = nullptr;
    // The chosen bar's strikes, oldest first: each target partial's deviation.
    cInstrumentChart* m_history = nullptr;
    // Each bar's name, strikes (oldest first) and their times, in the order of the bar
    // list; bars made before their first strike come last, without any.
    std::vector<std::string> m_barNames;
    std::vector<std::vector<int64_t>> m_barStrikes;
    std::vector<std::vector<std::string>> m_barTimes;
    std::vector<std::vector<std::vector<double>>> m_barHistories;
    // The partials the charts' colours stand for.
    std::vector<std::string> m_legend;

    // Chooses the bar in this row of the list, as a click on it does.
    void ChooseBar(int row);

    // A stored strike's time (UTC) as the user's clock showed it: "15.12.2026 16:19:14".
    static wxString LocalTime(const std::string& utc);

private:
    void OnBarSelected(wxDataViewEvent& event);
    void OnStrikeChosen(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
};
