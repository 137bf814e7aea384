// The open tuning project: storing the strike shown, the project view and its chart.
#include "app/Main.h"

#include "app/MenuId.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "plot/InstrumentChart.h"
#include "project/Project.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const char* const kProjectFiles = "Zelomar-Projekte (*.zelomar)|*.zelomar";

} // namespace

// Creates the project in a local object and hands it to m_project only on success. A failure is
// reported and leaves the project open so far in place. The project is named after the file
// without folder and extension, so "Marimba.zelomar" becomes "Marimba".
bool cMain::NewProject(const wxString& path)
{
    auto project = std::make_unique<cProject>();
    std::string error;
    if (!project->Create(path.utf8_string(), wxFileName(path).GetName().utf8_string(), error)) {
        ShowError(error);
        return false;
    }
    m_project = std::move(project);
    ProjectOpened();
    return true;
}

// Follows the pattern of NewProject: a file that cannot be opened never displaces the current
// project.
bool cMain::OpenProject(const wxString& path)
{
    auto project = std::make_unique<cProject>();
    std::string error;
    if (!project->Open(path.utf8_string(), error)) {
        ShowError(error);
        return false;
    }
    m_project = std::move(project);
    ProjectOpened();
    return true;
}

// Common last step of NewProject and OpenProject; m_project must already be set, as its name goes
// into the title.
void cMain::ProjectOpened()
{
    SetTitle(wxString::FromUTF8("Zelomar \u2013 " + m_project->m_name));
    m_menuFile->Enable(MenuExport, true);
    m_itemProject->Enable(true);
    // Check() sends no menu event, so UpdateViews has to be called here for the group to appear.
    m_itemProject->Check(true);
    UpdateViews();
    RefreshProjectView();
}

// Stores the strike on display under the given bar name. The settings come from m_shown rather
// than from m_sampleRate, m_fftSize and the like, because the capture may come from a sound file
// or the project and have its own rate or size. Both preconditions and a failed Store are reported
// to the user, and the view is rebuilt only after success.
bool cMain::StoreStrike(const wxString& barName)
{
    if (!m_shown.valid) {
        ShowError("Es wird kein Anschlag angezeigt, der gespeichert werden könnte.");
        return false;
    }
    if (!m_project) {
        ShowError("Kein Projekt offen.");
        return false;
    }
    cStoredStrike strike;
    strike.bar = barName.utf8_string();
    strike.samples.assign(m_capture.begin(), m_capture.end());
    strike.sampleRate = m_shown.rate;
    strike.fftSize = m_shown.fftSize;
    strike.window = m_shown.window;
    strike.referencePitch = m_shown.referencePitch;
    strike.targetRatios = m_shown.targetRatios;
    strike.fineFrequency = m_shown.fineFrequency;
    strike.levelFloor = m_shown.levelFloor;
    // Each row keeps the texts as displayed along with the plain numbers. RefreshProjectView
    // prints the texts but sorts and compares by the numbers. The values are matched by position,
    // so their order has to follow the fields of the row type.
    for (const cPartial& p : m_shown.partials) {
        strike.rows.push_back({p.noteText, p.frequencyText, p.centText, p.targetText,
                               p.targetFrequencyText, p.targetCentText, p.frequency, p.cents,
                               p.targetRatio, p.targetCents});
    }
    std::string error;
    if (!m_project->Store(strike, error)) {
        ShowError(error);
        return false;
    }
    RefreshProjectView();
    return true;
}

// Puts a stored strike on display as if it had just been captured. Without a project, or when
// loading fails, it returns false without a message; a strike with unusable values is reported.
bool cMain::ShowStoredStrike(int64_t id)
{
    cStoredStrike strike;
    if (!m_project || !m_project->Load(id, strike))
        return false;
    // A file is outside input: only what the program itself can store is analysed.
    const bool offered = strike.fftSize >= FftSizeOfItem(MenuFftSizeFirst) &&
                         strike.fftSize <= FftSizeOfItem(MenuFftSizeLast) &&
                         (strike.fftSize & (strike.fftSize - 1)) == 0;
    // A power of two has a single bit set, so clearing the lowest one leaves 0: 65536 & 65535 is
    // 0, whereas 48000 & 47999 is not. There must also be enough samples to fill one FFT. The
    // pitch test is written as a negation so that NaN, which fails every comparison, is refused
    // too.
    if (!offered || strike.samples.size() < strike.fftSize || strike.sampleRate == 0 ||
        strike.window < cFFT::Rectangular || strike.window > cFFT::Hamming ||
        !(strike.referencePitch > 0.0)) {
        ShowError("\u201e" + m_project->m_path + "\u201c: Dieser Anschlag ist beschädigt.");
        return false;
    }
    // Read again exactly as when it was stored: its own engine, pitch and options.
    cFFT fft(static_cast<int32_t>(strike.sampleRate), strike.fftSize);
    fft.SetWindow(strike.window);
    const cNoteTable notes(strike.referencePitch);
    cAnalysis analysis;
    analysis.m_fineFrequency = strike.fineFrequency;
    analysis.m_levelFloor = strike.levelFloor;
    analysis.m_targetRatios = strike.targetRatios;
    // m_capture is overwritten only after all checks, so a refused strike leaves the current
    // display alone. The engine, note table and analysis are locals that end with this method,
    // which means ShowCapture must not hold on to them; m_fft, m_noteTable and m_analysis keep the
    // settings for live captures.
    m_capture.assign(strike.samples.begin(), strike.samples.end());
    ShowCapture(strike.sampleRate, fft, notes, analysis);
    return true;
}

void cMain::OnMenuNew(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Neues Stimmprojekt", "", "", kProjectFiles,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    if (name.GetExt().empty())
        name.SetExt("zelomar");
    NewProject(name.GetFullPath());
}

void cMain::OnMenuOpen(wxCommandEvent&)
{
    wxFileDialog dialog(this, L"Stimmprojekt öffnen", "", "", kProjectFiles,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenProject(dialog.GetPath());
}

// Saving without a project first goes through OnMenuNew. m_project is tested again afterwards,
// since the dialog may have been cancelled or the creation may have failed.
void cMain::OnMenuSave(wxCommandEvent& event)
{
    if (!m_shown.valid)
        return;
    if (!m_project) {
        OnMenuNew(event);
        if (!m_project)
            return;
    }
    // Proposes the note of the first partial as the bar's name, or nothing if no partial was
    // found.
    const wxString proposed =
        m_shown.partials.empty() ? wxString() : wxString::FromUTF8(m_shown.partials.front().noteText);
    wxTextEntryDialog dialog(this, "Name des Stabs:", "Anschlag speichern", proposed);
    if (dialog.ShowModal() == wxID_OK)
        StoreStrike(dialog.GetValue());
}

void cMain::OnMenuExport(wxCommandEvent&)
{
    if (!m_project)
        return;
    wxFileDialog dialog(this, "Projekt exportieren", "", m_project->m_name + ".csv",
                        "CSV-Dateien (*.csv)|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::string error;
    if (!m_project->ExportCsv(dialog.GetPath().utf8_string(), error))
        ShowError(error);
}

// Rebuilds the bar list, m_barStrikes and the chart from the project. Row n of the list, entry n
// of m_barStrikes and column n of the chart describe the same bar, because all three are filled in
// one loop. The selection is lost on the way.
void cMain::RefreshProjectView()
{
    m_barList->DeleteAllItems();
    m_barStrikes.clear();
    if (!m_project)
        return;
    // The strikes of each bar, the latest last; the bars in order of their fundamental.
    std::map<std::string, std::vector<cStoredStrike>> byBar;
    // Grouping keeps the order in which Strikes() returns them, so "latest last" holds only if
    // that runs from old to new.
    for (cStoredStrike& strike : m_project->Strikes())
        byBar[strike.bar].push_back(std::move(strike));
    std::vector<std::vector<cStoredStrike>> bars;
    for (auto& [name, strikes] : byBar)
        bars.push_back(std::move(strikes));
    // A bar is placed by its latest strike; back() is valid because a group comes into being with
    // its first strike. Without rows the pitch counts as infinite and the bar goes to the end. The
    // stable sort leaves bars of equal pitch in the map's order, by name.
    auto pitch = [](const std::vector<cStoredStrike>& strikes) {
        const cStoredStrike& latest = strikes.back();
        return latest.rows.empty() ? HUGE_VAL : latest.rows.front().frequencyHz;
    };
    std::stable_sort(bars.begin(), bars.end(),
                     [&](const auto& a, const auto& b) { return pitch(a) < pitch(b); });

    std::vector<cInstrumentChart::Bar> chart;
    for (const std::vector<cStoredStrike>& strikes : bars) {
        const cStoredStrike& latest = strikes.back();
        wxString fundamental, cents, targets;
        cInstrumentChart::Bar column{latest.bar, {}};
        if (!latest.rows.empty()) {
            fundamental = wxString::FromUTF8(latest.rows.front().frequency);
            cents = wxString::FromUTF8(latest.rows.front().cent);
        }
        // Looks up the deviation for each target ratio. The ratios are compared with ==, so a row
        // has to hold the very same double as the target list. A ratio without a row stays NAN but
        // still gets its place in the chart column. With ratios 1, 4 and 10, +3.2 cents at 4 and
        // no partial at 10, the text is "4× +3.2" and the column ends in 3.2, NAN.
        for (std::size_t r = 0; r < latest.targetRatios.size(); ++r) {
            double deviation = NAN;
            for (const cStoredRow& row : latest.rows) {
                if (row.targetRatio == latest.targetRatios[r])
                    deviation = row.targetCents;
            }
            if (r > 0 && std::isfinite(deviation))
                targets += wxString::Format(L"%g\u00d7 %+.1f  ", latest.targetRatios[r], deviation);
            column.cents.push_back(deviation);
        }
        // Without a target the column holds one value, the cents of the first row.
        if (latest.targetRatios.empty())
            column.cents.push_back(latest.rows.empty() ? NAN : latest.rows.front().cents);
        chart.push_back(column);
        wxVector<wxVariant> row;
        row.push_back(wxString::FromUTF8(latest.bar));
        row.push_back(fundamental);
        row.push_back(cents);
        // Strips the two spaces that the last formatted target leaves behind.
        row.push_back(targets.Strip(wxString::trailing));
        row.push_back(wxString::Format("%zu", strikes.size()));
        m_barList->AppendItem(row);
        std::vector<int64_t> ids;
        for (const cStoredStrike& strike : strikes)
            ids.push_back(strike.id);
        m_barStrikes.push_back(ids);
    }
    m_chart->SetBars(std::move(chart));
    m_strikeChoice->Clear();
    m_deleteButton->Enable(false);
}

// Lists the strikes of the chosen bar by time and shows the latest. m_barStrikes holds only ids,
// so the times are looked up in the project. The entries are added in the order of the ids, which
// lets SelectedStrike use the choice's position as an index.
void cMain::OnProjectBarSelected(wxDataViewEvent&)
{
    const int row = m_barList->GetSelectedRow();
    m_strikeChoice->Clear();
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_barStrikes.size())
        return;
    std::vector<cStoredStrike> strikes = m_project->Strikes();
    for (int64_t id : m_barStrikes[static_cast<std::size_t>(row)]) {
        for (const cStoredStrike& strike : strikes) {
            if (strike.id == id)
                m_strikeChoice->Append(wxString::FromUTF8(strike.time));
        }
    }
    // The latest strike of the bar, shown as it was read.
    m_strikeChoice->SetSelection(static_cast<int>(m_strikeChoice->GetCount()) - 1);
    m_deleteButton->Enable(true);
    // SetSelection sends no choice event, so OnProjectStrikeChosen does not run and the strike has
    // to be shown from here.
    ShowStoredStrike(m_barStrikes[static_cast<std::size_t>(row)].back());
}

// Returns the id behind the selected row and choice, or 0 for no selection; callers treat 0 as
// "none", so it cannot serve as the id of a strike. The row is used as an index directly, relying
// on RefreshProjectView to keep list and m_barStrikes the same length.
int64_t cMain::SelectedStrike() const
{
    const int row = m_barList->GetSelectedRow();
    const int choice = m_strikeChoice->GetSelection();
    if (row == wxNOT_FOUND || choice == wxNOT_FOUND)
        return 0;
    const std::vector<int64_t>& ids = m_barStrikes[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(choice) < ids.size() ? ids[static_cast<std::size_t>(choice)] : 0;
}

void cMain::OnProjectStrikeChosen(wxCommandEvent&)
{
    if (const int64_t id = SelectedStrike())
        ShowStoredStrike(id);
}

void cMain::OnDeleteStrike(wxCommandEvent&)
{
    const int64_t id = SelectedStrike();
    if (!id)
        return;
    wxMessageDialog question(this, L"Den gewählten Anschlag endgültig aus dem Projekt löschen?",
                             "Anschlag löschen", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (question.ShowModal() != wxID_YES)
        return;
    std::string error;
    if (!m_project->Delete(id, error))
        ShowError(error);
    // Runs after a failed Delete as well, so the list shows what the project really holds. m_shown
    // is not touched: the deleted strike stays on display and can be stored again.
    RefreshProjectView();
}
