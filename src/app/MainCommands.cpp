// The commands of the menus: each changes m_settings, hands it to the units and remembers it.
#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/CommandLine.h"
#include "app/DlgGuide.h"
#include "app/DlgReferencePitch.h"
#include "app/DlgStoreStrike.h"
#include "app/DlgTargetRatios.h"
#include "app/LiveInput.h"
#include "app/MenuId.h"
#include "dsp/TuningTarget.h"
#include "app/ProjectPanel.h"
#include "app/DlgInputDevice.h"
#include "audio/SoundFile.h"
#include "dsp/BarHint.h"
#include "project/Project.h"

#include <algorithm>
#include <cmath>

#include <wx/aboutdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>

namespace {

const char* const kProjectFiles = "Zelomar-Projekte (*.zelomar)|*.zelomar";
const char* const kSoundFiles =
    "Tondateien (*.wav;*.flac;*.ogg;*.aiff;*.aif)|*.wav;*.WAV;*.flac;*.FLAC;*.ogg;*.OGG;*.aiff;*.aif"
    "|Alle Dateien|*";

} // namespace

void cMain::ApplyReading(bool newEngine)
{
    const cReadingSettings& before = m_reader.m_settings;
    const bool engineChanges = newEngine || before.sampleRate != m_sampleRate || before.fftSize != m_fftSize ||
                               before.window != m_settings.reading.window;
    // Made anew from the settings, whatever the transform holds now.
    if (newEngine)
        m_reader.m_fft.reset();
    m_reader.Apply(ReadingInUse());
    // A provisional reading was read under the settings before.
    DropProvisional();
    ShowDetectorRange();
    m_bench->ShowTube(ReadingInUse());
    m_live->Tick();
    if (engineChanges) {
        // As before: a new size or window reads the next capture; the strike shown stays.
        // The level line is not touched here; the measurement cycle moves its end to the new
        // capture duration with the next capture.
        m_enginePending = m_shown.valid;
        ShowStatus();
    } else {
        ReadShownAgain();
    }
    SaveSettings();
}

void cMain::OnMenuExit(wxCommandEvent&)
{
    m_timer->Stop();
    Close(true);
}

void cMain::OnMenuInputDevice(wxCommandEvent& event)
{
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    auto* dialog = new cDlgInputDevice(devices, m_recorder->getDevice(), static_cast<int32_t>(m_sampleRate));
    if (dialog->ShowModal() == wxID_OK) {
        const uint32_t before = m_sampleRate;
        const auto rate = static_cast<uint32_t>(dialog->m_sampleRate);
        m_sampleRate = rate;
        bool refused = false;
        if (!m_live->Restart(dialog->m_selectedDevice, rate, m_fftSize) && rate != before) {
            // Where the rate before works, the device refuses this one: the rate before stays,
            // and the settings keep it. Where neither works there is no device to ask, and the
            // choice waits for one.
            refused = m_live->Restart("", before, m_fftSize);
            if (refused)
                m_sampleRate = before;
            else
                m_session.m_input.m_sampleRate = rate;
        }
        m_live->SetHoldOff(m_settings.retriggerAfterTail);
        m_settings.reading.clockPpm = m_settings.ClockOf(m_recorder->getDevice());
        ApplyReading();
        // With nothing shown, the line spans a capture at the new rate at once.
        if (!m_shown.valid)
            UpdateLevelLine();
        if (refused)
            ShowError("Das Eingabeger\u00e4t nimmt die Abtastrate " + std::to_string(rate) +
                      " Hz nicht an; es bleibt bei " + std::to_string(before) + " Hz.");
    }
    dialog->Destroy();
    event.Skip();
}

void cMain::OnMenuFftSize(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < MenuFftSizeFirst || id > MenuFftSizeLast)
        return;
    m_timer->Stop();
    m_fftSize = FftSizeOfItem(id);
    m_live->Restart("", m_sampleRate, m_fftSize);
    ShowSettings();
    // The size in use again goes the same way as a new one: the engine is made anew with the
    // window checked, and the next capture is read with it.
    ApplyReading(true);
    m_timer->Start(kTimerInterval, wxTIMER_CONTINUOUS);
}

void cMain::OnMenuFftWindow(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id < MenuWindowRectangular || id > MenuWindowHamming)
        return;
    m_settings.reading.window = id - MenuWindowRectangular;
    ShowSettings();
    ApplyReading();
}

void cMain::OnMenuFineFrequency(wxCommandEvent&)
{
    m_settings.reading.fineFrequency = m_menuBar->IsChecked(MenuFineFrequency);
    ShowSettings();
    ApplyReading();
}

void cMain::OnMenuShowDecay(wxCommandEvent&)
{
    // Only what is shown changes: the decay times are in the reading already.
    m_settings.showDecay = m_menuBar->IsChecked(MenuShowDecay);
    m_reading->m_showDecay = m_settings.showDecay;
    if (m_shown.valid)
        m_reading->Show(m_shown.settings, m_shown.partials, m_shown.overdriven);
    else
        m_reading->Show(ReadingInUse(), {});
    SaveSettings();
}

void cMain::OnMenuProvisional(wxCommandEvent&)
{
    m_settings.provisional = m_menuBar->IsChecked(MenuProvisional);
    if (!m_settings.provisional)
        DropProvisional();
    SaveSettings();
}

void cMain::OnMenuLevelFloor(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == MenuFloorOff)
        m_settings.reading.levelFloor = cReadingSettings::kNoLevelFloor;
    else if (id >= MenuFloor60 && id <= MenuFloor20)
        m_settings.reading.levelFloor = cReadingSettings::kLevelFloors[static_cast<std::size_t>(id - MenuFloor60)];
    else
        return;
    ShowSettings();
    ApplyReading();
}

void cMain::OnMenuReferencePitch(wxCommandEvent&)
{
    cDlgReferencePitch dialog(m_referencePitch);
    if (dialog.ShowModal() == wxID_OK)
        SetReferencePitch(dialog.m_pitch);
}

void cMain::OnMenuTolerance(wxCommandEvent&)
{
    wxArrayString choices;
    int chosen = 0;
    for (std::size_t k = 0; k < cBarHint::kTolerances.size(); ++k) {
        choices.Add(wxString::Format(L"\u00b1%s Cent", cBarHint::kTolerances[k] == 0.5 ? wxString("0,5")
                                     : wxString::Format("%.0f", cBarHint::kTolerances[k])));
        if (cBarHint::kTolerances[k] == ToleranceInUse())
            chosen = static_cast<int>(k);
    }
    wxSingleChoiceDialog dialog(this, L"\u201eStimmung erreicht\u201c, wenn jeder Teilton so nah an seinem Ziel liegt:",
                                "Toleranz", choices);
    dialog.SetSelection(chosen);
    if (dialog.ShowModal() == wxID_OK)
        SetTolerance(cBarHint::kTolerances[static_cast<std::size_t>(dialog.GetSelection())]);
}

void cMain::SetReferencePitch(double hz)
{
    if (!cReadingSettings::IsReferencePitch(hz))
        return;
    m_referencePitch = hz;
    ApplyReading();
}

void cMain::OnMenuTarget(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case MenuTargetNone: SetTargetRatios({}); break;
    case MenuTargetMarimba: SetTargetRatios(cTuningTarget::kMarimba); break;
    case MenuTargetXylophone: SetTargetRatios(cTuningTarget::kXylophone); break;
    case MenuTargetCustom: {
        cDlgTargetRatios dialog(m_settings.customRatios);
        // Cancelled, the target in use stays, and so does its mark in the menu.
        SetTargetRatios(dialog.ShowModal() == wxID_OK ? dialog.m_ratios : m_settings.reading.targetRatios);
        break;
    }
    default: break;
    }
}

void cMain::SetTargetRatios(const std::vector<double>& ratios)
{
    if (!cReadingSettings::AreTargetRatios(ratios))
        return;
    const bool offered = ratios.empty() || ratios == cTuningTarget::kMarimba || ratios == cTuningTarget::kXylophone;
    if (!offered)
        m_settings.customRatios = ratios;
    m_settings.reading.targetRatios = ratios;
    ShowSettings();
    ApplyReading();
}

void cMain::OnMenuRetriggerAfterTail(wxCommandEvent&)
{
    m_settings.retriggerAfterTail = m_menuBar->IsChecked(MenuRetriggerAfterTail);
    m_live->SetHoldOff(m_settings.retriggerAfterTail);
    SaveSettings();
}

void cMain::OnMenuView(wxCommandEvent& event)
{
    m_settings.viewLiveAudio = m_itemLiveAudio->IsChecked();
    m_settings.viewFft = m_itemFft->IsChecked();
    m_settings.viewWaterfall = m_itemWaterfall->IsChecked();
    m_settings.viewProject = m_itemProject->IsChecked() && m_project;
    m_settings.viewBench = m_itemBench->IsChecked();
    UpdateViews();
    SaveSettings();
    event.Skip();
}

void cMain::OnMenuHelp(wxCommandEvent&)
{
    // Beside the window, not in front of it: the guide may stay open while the user works.
    if (!m_guide)
        m_guide = new cDlgGuide(this);
    m_guide->Show();
    m_guide->Raise();
}

void cMain::OnMenuAbout(wxCommandEvent&)
{
    wxAboutDialogInfo info;
    info.SetName("Zelomar");
    info.SetVersion(wxString(cCommandLine::kVersion) + " Alpha");
    info.SetDescription(
        L"Programm zum Stimmen von Obertönen bei Instrumenten. Entwickelt speziell für das "
        "Stimmen von Malletinstrumenten.\r\n"
        L"Für Fehler im Programm wird keine Haftung übernommen. Auftretende Fehler und Bugs "
        L"können gerne über die unten \r\n"
        "gezeigte Website mitgeteilt werden.");
    info.SetCopyright(L"© 2026 Zelomar-Entwickler");
    info.SetWebSite("https://zelomar.example");
    wxAboutBox(info);
}

// The tuning project.

bool cMain::NewProject(const wxString& path, bool replace)
{
    auto project = std::make_unique<cProject>();
    std::string error;
    const std::string name = wxFileName(path).GetName().utf8_string();
    const bool made = replace && wxFileExists(path) ? project->Replace(path.utf8_string(), name, error)
                                                    : project->Create(path.utf8_string(), name, error);
    if (!made) {
        ShowError(error);
        return false;
    }
    m_project = std::move(project);
    ProjectOpened();
    return true;
}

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

void cMain::ProjectOpened()
{
    // Another project's bar is not on this bench, nor stored to last; this project's bar is
    // there again.
    const std::string bench = m_project->Bench();
    const bool wasOnBench = m_bench->m_onBench;
    if (bench.empty() || !m_session.PutOnBench(bench))
        m_session.ClearBench();
    m_bench->ShowBar();
    // Reading again drops a provisional reading: only where the bench changed.
    if (wasOnBench || m_bench->m_onBench)
        OnBenchChanged(false);
    m_lastBar.clear();
    ShowTitle();
    for (int id : {MenuExport, MenuNewBar, MenuBar})
        m_menuFile->Enable(id, true);
    m_itemProject->Enable(true);
    m_itemProject->Check(true);
    m_settings.viewProject = true;
    m_settings.lastProject = m_project->m_path;
    UpdateViews();
    m_projectPanel->Refresh(m_project.get());
    SaveSettings();
}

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
    if (m_shown.partials.empty()) {
        ShowError("Der gezeigte Anschlag hat keinen Teilton; er wird nicht gespeichert.");
        return false;
    }
    // "C5 " typed after a strike is the bar "C5".
    const wxString bar = wxString(barName).Strip(wxString::both);
    if (bar.empty()) {
        ShowError("Bitte einen Namen für den Stab eingeben.");
        return false;
    }
    // The same strike twice under one bar is a duplicate that would count as two readings.
    if (m_shown.storedId != 0 && cBar::Key(m_shown.storedBar) == cBar::Key(bar.utf8_string())) {
        m_statusBar->SetStatusText("Schon gespeichert", 0);
        return false;
    }
    cStoredStrike strike;
    strike.bar = bar.utf8_string();
    // A strike keeps its bar's note and target whatever "Stimmziel" says: read again under
    // them first, so that what is stored is what is shown.
    cBar known;
    const bool barKnown = m_project->FindBar(strike.bar, known);
    if (barKnown) {
        cReadingSettings settings = m_shown.settings;
        if (!known.ratios.empty())
            settings.targetRatios = known.ratios;
        const cNoteTable notes(settings.referencePitch);
        const cNote* note = notes.Find(known.note);
        if (note) {
            settings.intendedNote = note->frequency;
            if (settings.targetRatios.empty())
                settings.targetRatios = {1.0};
        }
        if (settings != m_shown.settings)
            ShowCapture(settings, m_shown.origin);
    }
    strike.samples.assign(m_capture.begin(), m_capture.end());
    strike.settings = m_shown.settings;
    // Whether it is the bar as it is now, when it is chosen again: a live strike of the bar
    // on the bench knows the steps made before it; any other, those of its bar now.
    const Origin& origin = m_shown.origin;
    if (origin.kind == Origin::Live && !origin.bar.empty() && cBar::Key(origin.bar) == cBar::Key(strike.bar))
        strike.barSteps = static_cast<int64_t>(origin.steps);
    else if (origin.kind == Origin::Live && barKnown)
        strike.barSteps = static_cast<int64_t>(known.history.size());
    strike.rows = cProject::Rows(m_shown.partials);
    std::string error;
    if (!m_project->Store(strike, error)) {
        ShowError(error);
        return false;
    }
    m_shown.storedId = strike.id;
    m_shown.storedBar = strike.bar;
    m_lastBar = bar;
    m_projectPanel->Refresh(m_project.get());
    return true;
}

bool cMain::ShowStoredStrike(int64_t id)
{
    cStoredStrike strike;
    if (!m_project || !m_project->Load(id, strike))
        return false;
    // A file is outside input: only what the program itself can store is analysed.
    if (!strike.settings.Check().empty() || strike.samples.size() < strike.settings.fftSize) {
        ShowError("\u201e" + m_project->m_path + "\u201c: Dieser Anschlag ist beschädigt.");
        return false;
    }
    // Read again exactly as when it was stored: its own engine, pitch, options, note and target.
    m_capture.assign(strike.samples.begin(), strike.samples.end());
    m_enginePending = false;
    Origin origin;
    origin.kind = Origin::Stored;
    origin.bar = strike.bar;
    origin.time = strike.time;
    ShowCapture(StoredReading(strike), origin, id);
    return true;
}

cReadingSettings cMain::StoredReading(const cStoredStrike& strike) const
{
    cReadingSettings settings = strike.settings;
    // Stored before strikes kept their bar's note: its note at the strike's own pitch.
    cBar bar;
    if (settings.intendedNote > 0.0 || !m_project->FindBar(strike.bar, bar))
        return settings;
    const cNoteTable notes(settings.referencePitch);
    const cNote* note = notes.Find(bar.note);
    if (!note)
        return settings;
    settings.intendedNote = note->frequency;
    if (settings.targetRatios.empty())
        settings.targetRatios = bar.ratios.empty() ? std::vector<double>{1.0} : bar.ratios;
    return settings;
}

void cMain::OnDeleteStrike(int64_t id)
{
    wxMessageDialog question(this, L"Den gewählten Anschlag endgültig aus dem Projekt löschen?",
                             "Anschlag löschen", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
    if (question.ShowModal() != wxID_YES)
        return;
    std::string error;
    if (!m_project->Delete(id, error)) {
        ShowError(error);
    } else if (m_shown.valid && m_shown.storedId == id) {
        ClearShown();
    }
    m_projectPanel->Refresh(m_project.get());
}

void cMain::OnMenuNew(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Neues Stimmprojekt", "", "", kProjectFiles, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog has asked about the name as typed; a name the extension was added to is
    // asked about here, once.
    bool replace = wxFileExists(dialog.GetPath());
    wxFileName name(dialog.GetPath());
    if (name.GetExt().empty()) {
        name.SetExt("zelomar");
        if (name.FileExists()) {
            replace = wxMessageBox(L"\u201e" + name.GetFullName() + L"\u201c gibt es schon. Ersetzen?", "Zelomar",
                                   wxYES_NO | wxICON_QUESTION, this) == wxYES;
            if (!replace)
                return;
        }
    }
    NewProject(name.GetFullPath(), replace);
}

void cMain::OnMenuOpen(wxCommandEvent&)
{
    wxFileDialog dialog(this, L"Stimmprojekt öffnen", "", "", kProjectFiles, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenProject(dialog.GetPath());
}

void cMain::OnMenuSave(wxCommandEvent& event)
{
    // What the reading displays show while the capture goes on is not the strike shown: the
    // strike is stored once its capture is whole.
    if (m_provisionalShown) {
        m_storeWhenWhole = true;
        ShowStatus();
        return;
    }
    if (!m_shown.valid)
        return;

    if (!m_project) {
        OnMenuNew(event);
        if (!m_project)
            return;
    }
    // A tuner holds a mallet and a file: the strike goes to the bar on the bench, or to the
    // bar stored to last, without a question. Only the first strike of a bar asks its name.
    if (m_bench->m_onBench) {
        StoreStrike(wxString::FromUTF8(m_bench->m_bar.name));
        return;
    }
    if (!m_lastBar.empty()) {
        StoreStrike(m_lastBar);
        return;
    }
    if (m_shown.storedId != 0) {
        StoreStrike(wxString::FromUTF8(m_shown.storedBar));
        return;
    }
    const wxString proposed =
        m_shown.partials.empty() ? wxString() : wxString::FromUTF8(m_shown.partials.front().noteText);
    cDlgStoreStrike dialog(this, m_projectPanel->m_barNames, proposed);
    if (dialog.ShowModal() == wxID_OK)
        StoreStrike(dialog.Bar());
}

void cMain::OnMenuExport(wxCommandEvent&)
{
    if (!m_project)
        return;
    const wxFileName project(wxString::FromUTF8(m_project->m_path));
    wxFileDialog dialog(this, "Projekt exportieren", project.GetPath(), project.GetName() + ".csv",
                        "CSV-Dateien (*.csv)|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::string error;
    if (!m_project->ExportCsv(dialog.GetPath().utf8_string(), cCsvFormat::ForLocale(), error))
        ShowError(error);
}

// Recordings on disk.

bool cMain::OpenRecording(const wxString& path)
{
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    float level = -1.0f;
    if (cSoundFile::ReadFirstStrike(path.utf8_string(), m_settings.Level(), m_fftSize, capture, rate, message,
                                    &level) != cSoundFile::Caught) {
        ShowError(message);
        return false;
    }
    // The file's own rate; everything else as set in the window.
    cReadingSettings settings = ReadingInUse();
    settings.sampleRate = rate;
    const std::string refused = settings.Check();
    if (!refused.empty()) {
        ShowError("\u201e" + path.utf8_string() + "\u201c: " + refused);
        return false;
    }
    m_capture.swap(capture);
    m_enginePending = false;
    Origin origin;
    origin.kind = Origin::Recording;
    origin.file = wxFileName(path).GetFullName();
    origin.level = level;
    ShowCapture(settings, origin);
    return true;
}

bool cMain::SaveRecording(const wxString& path)
{
    if (!m_shown.valid) {
        ShowError("Es wird kein Anschlag angezeigt, der gespeichert werden könnte.");
        return false;
    }
    // Marked with the level it was caught at, so that it is caught alike when read back; a
    // stored strike, which does not know it, with the level asked for now.
    const float level = m_shown.origin.level >= 0.0f ? m_shown.origin.level : m_settings.Level();
    std::string message;
    if (!cSoundFile::Write(path.utf8_string(), m_capture, m_shown.settings.sampleRate, message, level)) {
        ShowError(message);
        return false;
    }
    return true;
}

void cMain::OnMenuOpenRecording(wxCommandEvent&)
{
    wxFileDialog dialog(this, L"Aufnahme öffnen", "", "", kSoundFiles, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenRecording(dialog.GetPath());
}

void cMain::OnMenuSaveRecording(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Aufnahme speichern", "", "", "WAV-Dateien (*.wav)|*.wav",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    if (name.GetExt().empty())
        name.SetExt("wav");
    SaveRecording(name.GetFullPath());
}
