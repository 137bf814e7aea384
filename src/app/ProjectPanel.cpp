/*
 * Fills a bar list, a strike choice and two charts from a project, and turns the user's choices
 * into callbacks. Refresh reads the project and fills parallel vectors indexed by list row; the
 * selection handlers and getters work from those vectors and do not touch the project again.
 * Choosing a bar reports its name first, then fills the strike choice and the history chart, and
 * last reports the latest strike. The strike choice is indexed like the chosen bar's strike ids,
 * so list row and choice together identify a strike.
 */
#include "app/ProjectPanel.h"

#include "plot/InstrumentChart.h"
#include "project/Project.h"
#include "project/ProjectSummary.h"

#include <wx/dcclient.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

// The controls are children of the static box and belong to the window tree, so this object keeps
// plain pointers and deletes none of them.
cProjectPanel::cProjectPanel(wxWindow* frame)
{
    auto* box = new wxStaticBox(frame, wxID_ANY, "Projekt", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    m_sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    m_barList = new wxDataViewListCtrl(box, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxDV_ROW_LINES | wxDV_SINGLE);
    for (const wchar_t* title : {L"Stab", L"Grundton", L"Cent", L"Stimmziel", L"Anschläge"}) {
        // At least as wide as its header.
        const int width = std::max(m_barList->GetTextExtent(title).x + m_barList->FromDIP(24), m_barList->FromDIP(80));
        m_barList->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE)
            ->GetRenderer()
            ->EnableEllipsize(wxELLIPSIZE_END);
    }
    // Wide enough for the bar's name, its note and cents.
    m_barList->SetMinSize(m_barList->FromDIP(wxSize(240, 120)));
    m_strikeChoice = new wxChoice(box, wxID_ANY);
    m_deleteButton = new wxButton(box, wxID_ANY, L"Anschlag löschen");
    // Stays off until OnBarSelected has put a strike into the choice, so that there is something
    // to delete.
    m_deleteButton->Enable(false);
    m_chart = new cInstrumentChart(box);
    m_history = new cInstrumentChart(box);
    // A quarter of the charts' width: at the chart's own minimum, the pair's minimum would
    // be four times that, and the list beside them would get none.
    m_history->SetMinSize(m_history->FromDIP(wxSize(100, 120)));
    auto* strikeRow = new wxBoxSizer(wxHORIZONTAL);
    strikeRow->Add(m_strikeChoice, 1, wxRIGHT, 5);
    strikeRow->Add(m_deleteButton, 0);
    auto* charts = new wxBoxSizer(wxHORIZONTAL);
    charts->Add(m_chart, 3, wxEXPAND | wxRIGHT, 5);
    charts->Add(m_history, 1, wxEXPAND);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(strikeRow, 0, wxEXPAND | wxBOTTOM, 5);
    column->Add(charts, 1, wxEXPAND);
    m_sizer->Add(m_barList, 1, wxEXPAND | wxRIGHT, 5);
    m_sizer->Add(column, 1, wxEXPAND);

    m_barList->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &cProjectPanel::OnBarSelected, this);
    m_strikeChoice->Bind(wxEVT_CHOICE, &cProjectPanel::OnStrikeChosen, this);
    m_deleteButton->Bind(wxEVT_BUTTON, &cProjectPanel::OnDelete, this);
    // The chart reports an index among its own bars, which is used as a list row. That works
    // because Refresh adds to the chart just the bars with strikes, and lists those first and in
    // the same order.
    m_chart->m_onBarClicked = [this](std::size_t bar) { ChooseBar(static_cast<int>(bar)); };
}

cProjectPanel::~cProjectPanel()
{
    // Bind stored a pointer to this object with the three controls, and an event arriving after
    // the object is gone would be sent through it.
    m_barList->Unbind(wxEVT_DATAVIEW_SELECTION_CHANGED, &cProjectPanel::OnBarSelected, this);
    m_strikeChoice->Unbind(wxEVT_CHOICE, &cProjectPanel::OnStrikeChosen, this);
    m_deleteButton->Unbind(wxEVT_BUTTON, &cProjectPanel::OnDelete, this);
}

void cProjectPanel::OnStrikeChosen(wxCommandEvent&)
{
    // A strike id of 0 stands for none, and the callback may be unset; in both cases nothing
    // happens.
    if (const int64_t id = SelectedStrike(); id && m_onStrikeChosen)
        m_onStrikeChosen(id);
}

void cProjectPanel::OnDelete(wxCommandEvent&)
{
    if (const int64_t id = SelectedStrike(); id && m_onDeleteStrike)
        m_onDeleteStrike(id);
}

// Builds the rows in two passes: bars with strikes from the summary, then the project's bars that
// have none yet. Each row appended to the list gets one entry in every m_bar vector, empty if need
// be, so that a row number indexes them all.
void cProjectPanel::Refresh(const cProject* project)
{
    m_barList->DeleteAllItems();
    m_barNames.clear();
    m_barStrikes.clear();
    m_barTimes.clear();
    m_strikeChoice->Clear();
    m_deleteButton->Enable(false);
    m_barHistories.clear();
    m_legend.clear();
    m_history->SetBars({});
    std::vector<cInstrumentChart::Bar> chart;
    if (project) {
        for (const cBarSummary& bar : cProjectSummary::Bars(project->Strikes())) {
            wxString targets;
            // Starts at 1 because the fundamental has columns of its own. The deviations must be
            // at least as many as the ratios, since both are read with the same index. A deviation
            // of -0.03 is set to 0.0 and reads "+0.0" where it would have read "-0.0"; one that is
            // not finite is left out of the text.
            for (std::size_t r = 1; r < bar.ratios.size(); ++r) {
                // What rounds to zero reads "+0.0": no sign without a deviation behind it.
                const double shown = std::fabs(bar.deviations[r]) < 0.05 ? 0.0 : bar.deviations[r];
                if (std::isfinite(bar.deviations[r]))
                    targets += wxString::Format(L"%g\u00d7 %+.1f  ", bar.ratios[r], shown);
            }
            // The first bar that has ratios supplies the legend for both charts.
            if (m_legend.empty() && !bar.ratios.empty()) {
                for (const double ratio : bar.ratios)
                    m_legend.push_back(wxString::Format(L"%g\u00d7", ratio).utf8_string());
            }
            wxVector<wxVariant> row;
            row.push_back(wxString::FromUTF8(bar.bar));
            row.push_back(wxString::FromUTF8(bar.fundamental));
            row.push_back(wxString::FromUTF8(bar.cents));
            row.push_back(targets.Strip(wxString::trailing));
            row.push_back(wxString::Format("%zu", bar.strikes.size()));
            m_barList->AppendItem(row);
            chart.push_back({bar.bar, bar.deviations});
            m_barNames.push_back(bar.bar);
            m_barStrikes.push_back(bar.strikes);
            m_barTimes.push_back(bar.times);
            m_barHistories.push_back(bar.history);
        }
        for (const cBar& bar : project->Bars()) {
            bool struck = false;
            // Names are compared by their keys, not letter by letter. As m_barNames grows inside
            // the loop, a second project bar with the same key is skipped too.
            for (const std::string& name : m_barNames)
                struck = struck || cBar::Key(name) == cBar::Key(bar.name);
            if (struck)
                continue;
            wxVector<wxVariant> row;
            row.push_back(wxString::FromUTF8(bar.name));
            // The row needs a value for each of the five columns: name, three blanks and the
            // count.
            for (int column = 0; column < 3; ++column)
                row.push_back(wxString());
            row.push_back("0");
            m_barList->AppendItem(row);
            m_barNames.push_back(bar.name);
            m_barStrikes.emplace_back();
            m_barTimes.emplace_back();
            m_barHistories.emplace_back();
        }
    }
    // Bars without target ratios still need a name for the one partial drawn.
    if (m_legend.empty() && !chart.empty())
        m_legend = {"Grundton"};
    m_chart->SetBars(std::move(chart), m_legend);
    // The history as wide as its legend, which it draws along its top.
    wxClientDC dc(m_history);
    const int width = std::max(m_history->FromDIP(100), cInstrumentChart::LegendWidth(dc, m_legend));
    // The layout is redone only when the legend calls for another width.
    if (width != m_history->GetMinSize().x) {
        m_history->SetMinSize(wxSize(width, m_history->GetMinSize().y));
        m_sizer->Layout();
    }
#ifdef __WXGTK__
    // The list's cursor on its first row, not chosen: focused without a cursor, as by Tab,
    // GTK would put it there and select that row, which chooses the bar and puts it on the
    // bench. In a single-choice list the toolkit selects the row it puts the cursor on.
    if (m_barList->GetItemCount() > 0) {
        // Setting the cursor selects the row for a moment. Without the suppressor that would run
        // OnBarSelected in the middle of a refresh.
        const wxDataViewCtrl::SelectionEventsSuppressor silently(m_barList);
        GtkTreeView* tree = GTK_TREE_VIEW(m_barList->GtkGetTreeView());
        GtkTreePath* first = gtk_tree_path_new_first();
        gtk_tree_view_set_cursor(tree, first, nullptr, FALSE);
        // The path was allocated by gtk_tree_path_new_first and is the caller's to free.
        gtk_tree_path_free(first);
        gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree));
    }
#endif
}

// Selects the row and calls the handler itself instead of relying on the control to report a
// selection made by the program. A row outside the list is ignored.
void cProjectPanel::ChooseBar(int row)
{
    if (row < 0 || row >= m_barList->GetItemCount())
        return;
    m_barList->SelectRow(static_cast<unsigned>(row));
    m_barList->EnsureVisible(m_barList->RowToItem(row));
    wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, m_barList, m_barList->RowToItem(row));
    OnBarSelected(event);
}

// Falls back to the UTC text as stored when it cannot be parsed, converted or formatted. The
// formatted time has 19 characters and a terminator, well within the 32 of the buffer.
wxString cProjectPanel::LocalTime(const std::string& utc)
{
    std::time_t seconds = 0;
    std::tm local{};
    char text[32];
    if (!cProject::ParseTime(utc, seconds) || !localtime_r(&seconds, &local) ||
        std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local) == 0)
        return wxString::FromUTF8(utc);
    return text;
}

void cProjectPanel::OnBarSelected(wxDataViewEvent&)
{
    const int row = m_barList->GetSelectedRow();
    m_strikeChoice->Clear();
    m_deleteButton->Enable(false);
    // The test for wxNOT_FOUND has to come first: cast to an unsigned type, -1 would become a huge
    // index.
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_barStrikes.size())
        return;
    if (m_onBarChosen)
        m_onBarChosen(m_barNames[static_cast<std::size_t>(row)]);
    // A bar without strikes has been reported as chosen by now, but there is no latest strike to
    // show, and the back() below must not be called on an empty list.
    if (m_barStrikes[static_cast<std::size_t>(row)].empty()) {
        m_history->SetBars({}, m_legend);
        return;
    }
    for (const std::string& time : m_barTimes[static_cast<std::size_t>(row)])
        m_strikeChoice->Append(LocalTime(time));
    // The latest strike of the bar, shown as it was read.
    m_strikeChoice->SetSelection(static_cast<int>(m_strikeChoice->GetCount()) - 1);
    // Its strikes, oldest first, numbered.
    std::vector<cInstrumentChart::Bar> strikes;
    // The label is formed before the entry is added, so the first strike is "1".
    for (const std::vector<double>& deviations : m_barHistories[static_cast<std::size_t>(row)])
        strikes.push_back({std::to_string(strikes.size() + 1), deviations});
    m_history->SetBars(std::move(strikes), m_legend);
    m_deleteButton->Enable(true);
    if (m_onStrikeChosen)
        m_onStrikeChosen(m_barStrikes[static_cast<std::size_t>(row)].back());
}

std::string cProjectPanel::SelectedBar() const
{
    const int row = m_barList->GetSelectedRow();
    return row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_barNames.size()
               ? std::string()
               : m_barNames[static_cast<std::size_t>(row)];
}

// The row picks the bar's list of ids and the choice picks the position in it. Both are checked
// against the stored vectors, and whatever does not fit yields 0.
int64_t cProjectPanel::SelectedStrike() const
{
    const int row = m_barList->GetSelectedRow();
    const int choice = m_strikeChoice->GetSelection();
    if (row == wxNOT_FOUND || choice == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_barStrikes.size())
        return 0;
    const std::vector<int64_t>& ids = m_barStrikes[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(choice) < ids.size() ? ids[static_cast<std::size_t>(choice)] : 0;
}
