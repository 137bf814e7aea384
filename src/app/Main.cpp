#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/LiveInput.h"
#include "app/MenuId.h"
#include "dsp/TuningTarget.h"
#include "app/ProjectPanel.h"
#include "audio/AudioRecorder.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <functional>

wxBEGIN_EVENT_TABLE(cMain, wxFrame)
    EVT_TIMER(cMain::kTimerId, cMain::OnTimer)
wxEND_EVENT_TABLE()

namespace {

// A menu's items, in the order the menu shows them. An entry with a submenu appends that
// submenu, filled by the entries before it.
struct MenuEntry
{
    wxMenu* cMain::*menu;
    int id;
    const wchar_t* label;
    const wchar_t* help;
    wxItemKind kind;
    void (cMain::*handler)(wxCommandEvent&);
    wxMenu* cMain::*submenu = nullptr;
    // A check or radio item: whether the settings the window shows mark it.
    std::function<bool(const cMain&)> marked = nullptr;
};

// The bar on the bench reads against its own target: the menu shows that one.
bool BenchTarget(const cMain& main)
{
    return main.m_bench && main.m_bench->m_onBench && !main.m_bench->m_bar.ratios.empty();
}

const std::vector<double>& TargetShown(const cMain& main)
{
    return BenchTarget(main) ? main.m_bench->m_bar.ratios : main.m_settings.reading.targetRatios;
}

std::vector<MenuEntry> MenuTable()
{
    using M = cMain;
    std::vector<MenuEntry> table = {
        {&M::m_menuFile, MenuNew, L"&Neu\tCtrl+N", L"Neues Stimmprojekt starten.", wxITEM_NORMAL, &M::OnMenuNew},
        {&M::m_menuFile, MenuOpen, L"Ö&ffnen\tCtrl+O", L"Stimmprojekt öffnen.", wxITEM_NORMAL, &M::OnMenuOpen},
        {&M::m_menuFile, MenuSave, L"&Speichern\tCtrl+S", L"Anschlag im Stimmprojekt speichern.", wxITEM_NORMAL, &M::OnMenuSave},
        {&M::m_menuFile, MenuExport, L"&Exportieren …\tCtrl+E", L"Alle Anschläge des Projekts als CSV-Datei schreiben.",
         wxITEM_NORMAL, &M::OnMenuExport},
        {&M::m_menuFile, 0, L"", L"", wxITEM_SEPARATOR, nullptr},
        {&M::m_menuFile, MenuNewBar, L"Neue&r Stab …", L"Einen Stab anlegen, bevor er angeschlagen wird.",
         wxITEM_NORMAL, &M::OnMenuNewBar},
        {&M::m_menuFile, MenuBar, L"S&tab …", L"Sollton, Maße, Profil und Material des gewählten Stabs bearbeiten.",
         wxITEM_NORMAL, &M::OnMenuBar},
        {&M::m_menuFile, 0, L"", L"", wxITEM_SEPARATOR, nullptr},
        {&M::m_menuFile, MenuOpenRecording, L"&Aufnahme öffnen …", L"Den ersten Anschlag einer Tondatei analysieren.",
         wxITEM_NORMAL, &M::OnMenuOpenRecording},
        {&M::m_menuFile, MenuSaveRecording, L"Aufnahme s&peichern …", L"Den gezeigten Anschlag als WAV-Datei schreiben.",
         wxITEM_NORMAL, &M::OnMenuSaveRecording},
        {&M::m_menuFile, 0, L"", L"", wxITEM_SEPARATOR, nullptr},
        {&M::m_menuFile, MenuExit, L"&Beenden\tCtrl+Q", L"Programm beenden.", wxITEM_NORMAL, &M::OnMenuExit},
    };
    // The labels of the allowed values, from the one list of each; kept for the program's life,
    // as the table's other labels are.
    static const std::vector<std::wstring> labels = [] {
        std::vector<std::wstring> made;
        for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id)
            made.push_back(std::to_wstring(FftSizeOfItem(id)));
        for (double floor : cReadingSettings::kLevelFloors)
            made.push_back(L"-" + std::to_wstring(static_cast<int>(floor)) + L" dB");
        auto target = [](const wchar_t* name, const std::vector<double>& ratios) {
            return name + wxString::FromUTF8(cTuningTarget::Format(ratios)).ToStdWstring();
        };
        made.push_back(target(L"Marimba, Vibraphon ", cTuningTarget::kMarimba));
        made.push_back(target(L"Xylophon ", cTuningTarget::kXylophone));
        return made;
    }();
    for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
        table.push_back({&M::m_menuFftSize, id, labels[static_cast<std::size_t>(id - MenuFftSizeFirst)].c_str(), L"",
                         wxITEM_RADIO, &M::OnMenuFftSize, nullptr,
                         [id](const M& m) { return m.m_settings.reading.fftSize == FftSizeOfItem(id); }});
    }
    auto window = [](int type) { return [type](const M& m) { return m.m_settings.reading.window == type; }; };
    auto floor = [](double db) { return [db](const M& m) { return m.m_settings.reading.levelFloor == db; }; };
    // Of the presets, which live as long as the program.
    auto target = [](const std::vector<double>& ratios) {
        return [&ratios](const M& m) { return TargetShown(m) == ratios; };
    };
    auto customTarget = [](const M& m) {
        const std::vector<double>& shown = TargetShown(m);
        return !shown.empty() && shown != cTuningTarget::kMarimba && shown != cTuningTarget::kXylophone;
    };
    auto setting = [](bool cSettings::*flag) { return [flag](const M& m) { return m.m_settings.*flag; }; };
    const auto& floors = cReadingSettings::kLevelFloors;
    static_assert(MenuFloor20 - MenuFloor60 + 1 == cReadingSettings::kLevelFloors.size());
    const std::size_t floorLabels = MenuFftSizeLast - MenuFftSizeFirst + 1;
    const std::size_t targetLabels = floorLabels + cReadingSettings::kLevelFloors.size();
    const MenuEntry settings[] = {
        {&M::m_menuFftWindow, MenuWindowRectangular, L"Rechteck", L"", wxITEM_RADIO, &M::OnMenuFftWindow, nullptr,
         window(cFFT::Rectangular)},
        {&M::m_menuFftWindow, MenuWindowHann, L"Hanning", L"", wxITEM_RADIO, &M::OnMenuFftWindow, nullptr,
         window(cFFT::Hann)},
        {&M::m_menuFftWindow, MenuWindowHamming, L"Hamming", L"", wxITEM_RADIO, &M::OnMenuFftWindow, nullptr,
         window(cFFT::Hamming)},
        {&M::m_menuFft, 0, L"FFT Größe", L"", wxITEM_NORMAL, nullptr, &M::m_menuFftSize},
        {&M::m_menuFft, 0, L"FFT Fenster", L"", wxITEM_NORMAL, nullptr, &M::m_menuFftWindow},
        {&M::m_menuLevelFloor, MenuFloorOff, L"Aus", L"", wxITEM_RADIO, &M::OnMenuLevelFloor, nullptr,
         floor(cReadingSettings::kNoLevelFloor)},
        {&M::m_menuLevelFloor, MenuFloor60, labels[floorLabels].c_str(), L"", wxITEM_RADIO, &M::OnMenuLevelFloor,
         nullptr, floor(floors[0])},
        {&M::m_menuLevelFloor, MenuFloor40, labels[floorLabels + 1].c_str(), L"", wxITEM_RADIO, &M::OnMenuLevelFloor,
         nullptr, floor(floors[1])},
        {&M::m_menuLevelFloor, MenuFloor20, labels[floorLabels + 2].c_str(), L"", wxITEM_RADIO, &M::OnMenuLevelFloor,
         nullptr, floor(floors[2])},
        {&M::m_menuTarget, MenuTargetNone, L"Kein Stimmziel", L"", wxITEM_RADIO, &M::OnMenuTarget, nullptr,
         [](const M& m) { return TargetShown(m).empty(); }},
        {&M::m_menuTarget, MenuTargetMarimba, labels[targetLabels].c_str(), L"", wxITEM_RADIO, &M::OnMenuTarget,
         nullptr, target(cTuningTarget::kMarimba)},
        {&M::m_menuTarget, MenuTargetXylophone, labels[targetLabels + 1].c_str(), L"", wxITEM_RADIO, &M::OnMenuTarget,
         nullptr, target(cTuningTarget::kXylophone)},
        {&M::m_menuTarget, MenuTargetCustom, L"Eigene Verhältnisse …", L"", wxITEM_RADIO, &M::OnMenuTarget, nullptr,
         customTarget},
        {&M::m_menuSettings, MenuInputDevice, L"&Eingabegerät", L"Audio-Eingabegerät auswählen.", wxITEM_NORMAL,
         &M::OnMenuInputDevice},
        {&M::m_menuSettings, 0, L"&FFT", L"", wxITEM_NORMAL, nullptr, &M::m_menuFft},
        {&M::m_menuSettings, MenuFineFrequency, L"Frequenz &verfeinern",
         L"Frequenz jedes Teiltons zwischen den FFT-Bins bestimmen.", wxITEM_CHECK, &M::OnMenuFineFrequency, nullptr,
         [](const M& m) { return m.m_settings.reading.fineFrequency; }},
        {&M::m_menuSettings, MenuShowDecay, L"Abklingzeit an&zeigen", L"Abklingzeit jedes Teiltons anzeigen.",
         wxITEM_CHECK, &M::OnMenuShowDecay, nullptr, setting(&cSettings::showDecay)},
        {&M::m_menuSettings, MenuProvisional, L"S&ofortanzeige",
         L"Vorläufige Ablesung schon kurz nach dem Anschlag zeigen.", wxITEM_CHECK, &M::OnMenuProvisional, nullptr,
         setting(&cSettings::provisional)},
        {&M::m_menuSettings, 0, L"&Mindestpegel", L"", wxITEM_NORMAL, nullptr, &M::m_menuLevelFloor},
        {&M::m_menuSettings, MenuRetriggerAfterTail, L"Erst nach &Abklingen neu auslösen",
         L"Nach einer Aufnahme erst wieder auslösen, wenn das Signal 100 ms unter dem Pegel lag.", wxITEM_CHECK,
         &M::OnMenuRetriggerAfterTail, nullptr, setting(&cSettings::retriggerAfterTail)},
        {&M::m_menuSettings, MenuReferencePitch, L"&Kammerton …", L"Frequenz des Kammertons A4 einstellen.",
         wxITEM_NORMAL, &M::OnMenuReferencePitch},
        {&M::m_menuSettings, MenuCalibrate, L"Ka&librieren …",
         L"Die Uhr des Eingabegeräts an einem Ton bekannter Frequenz nachmessen.", wxITEM_NORMAL,
         &M::OnMenuCalibrate},
        {&M::m_menuSettings, 0, L"&Stimmziel", L"", wxITEM_NORMAL, nullptr, &M::m_menuTarget},
        {&M::m_menuSettings, MenuTolerance, L"&Toleranz …",
         L"Wie nah jeder Teilton seinem Ziel kommen muss, bis die Stimmhilfe \u201eStimmung erreicht\u201c sagt.",
         wxITEM_NORMAL, &M::OnMenuTolerance},
        {&M::m_menuSettings, MenuTemperature, L"Tem&peratur …", L"Raumtemperatur beim Anschlag, für Ablesungen bei 20 °C.",
         wxITEM_NORMAL, &M::OnMenuTemperature},
        {&M::m_menuView, MenuViewLiveAudio, L"&LiveAudio", L"Live-Audio darstellen.", wxITEM_CHECK, &M::OnMenuView,
         nullptr, setting(&cSettings::viewLiveAudio)},
        {&M::m_menuView, MenuViewFft, L"&FFT", L"FFT darstellen.", wxITEM_CHECK, &M::OnMenuView, nullptr,
         setting(&cSettings::viewFft)},
        {&M::m_menuView, MenuViewWaterfall, L"&Wasserfall", L"Wasserfall darstellen.", wxITEM_CHECK, &M::OnMenuView,
         nullptr, setting(&cSettings::viewWaterfall)},
        {&M::m_menuView, MenuViewProject, L"&Projekt", L"Das offene Stimmprojekt darstellen.", wxITEM_CHECK,
         &M::OnMenuView, nullptr, setting(&cSettings::viewProject)},
        {&M::m_menuView, MenuViewBench, L"&Stimmhilfe", L"Den nächsten Schritt am Stab auf der Werkbank darstellen.",
         wxITEM_CHECK, &M::OnMenuView, nullptr, setting(&cSettings::viewBench)},
        {&M::m_menuAbout, MenuAbout, L"&Hilfe\tF1", L"Kurze Anleitung zum Stimmen mit Zelomar zeigen.",
         wxITEM_NORMAL, &M::OnMenuHelp},
        {&M::m_menuAbout, MenuAboutBox, L"Ü&ber Zelomar", L"Version und Herkunft des Programms zeigen.",
         wxITEM_NORMAL, &M::OnMenuAbout},
    };
    table.insert(table.end(), std::begin(settings), std::end(settings));
    return table;
}

} // namespace

cMain::cMain()
    : wxFrame(nullptr, wxID_ANY, "Zelomar", wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame")
{
    SetSizeHints(800, 600);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    m_settings = cSettingsStore::Load(SettingsPath(), m_settingsReset);
    m_reader.Apply(m_settings.reading);
    BuildMenus();
    BuildLayout();
    SetUpPlots();

    // A remembered device that is not there any more is named; it is kept for the next run.
    // Without any device listed (no sound server) there is nothing to tell.
    const auto devices = sf::SoundRecorder::getAvailableDevices();
    std::string device = m_settings.device;
    if (!device.empty() && !devices.empty() && std::find(devices.begin(), devices.end(), device) == devices.end()) {
        m_settingsReset.push_back(L"Eingabegerät");
        device.clear();
    }
    m_live->SetLevel(m_settings.level);
    m_live->SetHoldOff(m_settings.retriggerAfterTail);
    ShowSettings();
    m_reading->Show(m_settings.reading, {});
    ShowDetectorRange();
    UpdateLevelLine();
    if (m_settings.width > 0)
        SetSize(m_settings.x, m_settings.y, m_settings.width, m_settings.height);
    else
        Centre(wxBOTH);

    // The last project again, when it is still there and opens; quietly otherwise. Its view
    // as it was left.
    const bool viewProject = m_settings.viewProject;
    if (!m_settings.lastProject.empty() && wxFileExists(wxString::FromUTF8(m_settings.lastProject))) {
        auto project = std::make_unique<cProject>();
        std::string error;
        if (project->Open(m_settings.lastProject, error)) {
            m_project = std::move(project);
            ProjectOpened();
        }
    }
    m_settings.viewProject = viewProject && m_project;
    m_itemProject->Check(m_settings.viewProject);
    UpdateViews();

    // The recorder starts only once the whole window exists, and the timer last, so the
    // first tick finds every member in place.
    if (!m_live->Restart(device, m_sampleRate, m_fftSize) && m_sampleRate != cAudioRecorder::kDefaultSampleRate) {
        // A remembered rate the device refuses; where the default works, that is what it was.
        if (m_live->Restart("", cAudioRecorder::kDefaultSampleRate, m_fftSize)) {
            m_sampleRate = cAudioRecorder::kDefaultSampleRate;
            m_reader.Apply(m_settings.reading);
            m_live->SetHoldOff(m_settings.retriggerAfterTail);
            ShowDetectorRange();
            UpdateLevelLine();
            m_settingsReset.push_back("Abtastrate");
        } else {
            m_session.m_input.m_sampleRate = m_sampleRate;
        }
    }
    // The remembered device is still the one asked for, and stays in the settings until the
    // user picks another; the default one stands in for it.
    if (device != m_settings.device)
        m_session.m_input.m_device = m_settings.device;
    FollowDeviceClock();
    if (!m_settingsReset.empty()) {
        wxString names;
        for (const wxString& name : m_settingsReset)
            names += (names.empty() ? "" : ", ") + name;
        m_statusBar->SetStatusText(L"Einstellung zurückgesetzt: " + names, 0);
    }

    m_timer = std::make_unique<wxTimer>(this, kTimerId);
    m_timer->Start(kTimerInterval, wxTIMER_CONTINUOUS);
    m_saving = true;
    // The window's place goes to the file once it has stayed put for a moment, with the next
    // setting saved or when the window closes: written and synced at every step of a drag,
    // it held up the window. Its own handler: the window's timer events are the cycle's.
    m_placeTimer.SetOwner(&m_placeTimer);
    m_placeTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!wxTheApp->IsScheduledForDestruction(this))
            SaveSettings();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { m_placeTimer.StartOnce(kPlaceDelay); event.Skip(); });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) { m_placeTimer.StartOnce(kPlaceDelay); event.Skip(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (m_placeTimer.IsRunning())
            SaveSettings();
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &cMain::OnCharHook, this);
}

cMain::~cMain()
{
    m_saving = false;
    m_timer->Stop();
    // The timer goes before the recorder, and the recorder stops its capture thread before
    // anything it could reach is gone.
    m_timer.reset();
    m_live.reset();
    m_recorder->stop();
    // The controls outlive the units, inside the frame being taken down.
    m_peaksSizer->GetStaticBox()->Unbind(wxEVT_SIZE, &cMain::OnPeaksResized, this);
    m_projectPanel.reset();
    m_bench.reset();
}

void cMain::BuildMenus()
{
    m_menuBar = new wxMenuBar();
    for (wxMenu* cMain::*menu : {&cMain::m_menuFile, &cMain::m_menuSettings, &cMain::m_menuFft,
                                 &cMain::m_menuFftSize, &cMain::m_menuFftWindow, &cMain::m_menuLevelFloor,
                                 &cMain::m_menuTarget, &cMain::m_menuView, &cMain::m_menuAbout})
        this->*menu = new wxMenu();
    for (const MenuEntry& entry : MenuTable()) {
        wxMenu* menu = this->*entry.menu;
        if (entry.submenu) {
            menu->AppendSubMenu(this->*entry.submenu, entry.label);
        } else if (entry.kind == wxITEM_SEPARATOR) {
            menu->AppendSeparator();
        } else {
            menu->Append(entry.id, entry.label, entry.help, entry.kind);
            Bind(wxEVT_MENU, entry.handler, this, entry.id);
        }
    }
    m_menuBar->Append(m_menuFile, "&Datei");
    m_menuBar->Append(m_menuSettings, "&Einstellungen");
    m_menuBar->Append(m_menuView, "&Ansicht");
    m_menuBar->Append(m_menuAbout, L"Ü&ber");
    SetMenuBar(m_menuBar);
    m_itemLiveAudio = m_menuBar->FindItem(MenuViewLiveAudio);
    m_itemFft = m_menuBar->FindItem(MenuViewFft);
    m_itemWaterfall = m_menuBar->FindItem(MenuViewWaterfall);
    m_itemProject = m_menuBar->FindItem(MenuViewProject);
    m_itemBench = m_menuBar->FindItem(MenuViewBench);
    // Enabled once there is something to act on.
    for (int id : {MenuSave, MenuExport, MenuSaveRecording, MenuNewBar, MenuBar})
        m_menuFile->Enable(id, false);
    m_itemProject->Enable(false);
}

void cMain::ShowSettings()
{
    // A radio item is marked by marking another of its group.
    for (const MenuEntry& entry : MenuTable()) {
        if (!entry.marked)
            continue;
        const bool marked = entry.marked(*this);
        if (entry.kind == wxITEM_CHECK || marked)
            m_menuBar->Check(entry.id, marked);
        // The bar on the bench reads against its own target: the menu offers that one alone.
        if (entry.menu == &cMain::m_menuTarget)
            m_menuBar->Enable(entry.id, !BenchTarget(*this) || marked);
    }
    m_reading->m_showDecay = m_settings.showDecay;
    // A provisional reading is a fit of decaying tones: fine frequency makes it.
    m_menuBar->Enable(MenuProvisional, m_settings.reading.fineFrequency);
}

void cMain::SaveSettings()
{
    if (!m_saving)
        return;
    m_placeTimer.Stop();
    if (!IsMaximized() && !IsIconized()) {
        const wxRect rect = GetRect();
        m_settings.x = rect.x;
        m_settings.y = rect.y;
        m_settings.width = rect.width;
        m_settings.height = rect.height;
    }
    m_settings.device = m_session.m_input.m_device;
    const bool saved = cSettingsStore::Save(SettingsPath(), m_settings);
    // Said once, outside the event that saved (a move or a resize may be under way), and
    // again only after a save has worked in between.
    if (!saved && !m_settingsUnsaved)
        CallAfter([this] {
            ShowError("Die Einstellungen lassen sich nicht speichern (\u201e" + SettingsPath().utf8_string() +
                      "\u201c). Sie gelten bis zum Beenden.");
        });
    m_settingsUnsaved = !saved;
}

void cMain::BuildLayout()
{
    m_mainSizer = new wxBoxSizer(wxVERTICAL);

    // Waveform with the trigger level; the plots are the frame's children, the controls
    // their group box's.
    auto* liveAudioBox = new wxStaticBox(this, wxID_ANY, "LiveAudio", wxDefaultPosition, wxDefaultSize, 0,
                                         "groupBox");
    m_liveAudioSizer = new wxStaticBoxSizer(liveAudioBox, wxHORIZONTAL);
    m_liveAudioPlot = new cPlot(this);
    // A plot lower than this shows its labels over each other.
    const wxSize plotMinimum(-1, FromDIP(120));
    m_liveAudioPlot->SetMinSize(plotMinimum);
    m_live = std::make_unique<cLiveInput>(liveAudioBox, m_session.m_input);
    auto* waveColumn = new wxBoxSizer(wxVERTICAL);
    waveColumn->Add(m_liveAudioPlot, 1, wxEXPAND, 0);
    waveColumn->Add(m_live->m_progressRow, 0, wxEXPAND | wxTOP, 2);
    m_liveAudioSizer->Add(waveColumn, 1, wxEXPAND, 0);
    m_liveAudioSizer->Add(m_live->m_levelColumn, 0, wxEXPAND | wxALL, 5);
    m_mainSizer->Add(m_liveAudioSizer, 1, wxEXPAND, 5);
    m_live->m_onLevelMoved = [this](int percent) {
        m_settings.level = percent;
        m_live->SetLevel(percent);
        UpdateLevelLine();
        SaveSettings();
    };
    m_session.m_onStatus = [this](const std::string&) { ShowStatus(); };
    m_session.m_onStrike = [this](const cSession::cStrike& strike) { OnStrike(strike); };
    m_session.m_onProvisionalGone = [this] { DropProvisional(); };
    m_session.m_onCapture = [this](const std::vector<double>& capture) { return OnCapture(capture); };
    m_recorder = m_session.m_input.m_recorder.get();
    m_levelSlider = m_live->m_levelSlider;
    m_levelText = m_live->m_levelText;
    m_inputMeter = m_live->m_inputMeter;
    m_captureProgress = m_live->m_captureProgress;
    m_progressText = m_live->m_progressText;

    auto* fftBox = new wxStaticBox(this, wxID_ANY, "FFT", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    m_fftSizer = new wxStaticBoxSizer(fftBox, wxVERTICAL);
    m_fftPlot = new cPlot(this);
    m_fftPlot->SetMinSize(plotMinimum);
    m_fftSizer->Add(m_fftPlot, 1, wxEXPAND, 0);
    m_mainSizer->Add(m_fftSizer, 1, wxEXPAND, 5);

    auto* waterfallBox = new wxStaticBox(this, wxID_ANY, "Waterfall", wxDefaultPosition, wxDefaultSize, 0,
                                         "groupBox");
    m_waterfallSizer = new wxStaticBoxSizer(waterfallBox, wxVERTICAL);
    m_waterfall = new cWaterfall(this);
    m_waterfall->SetMinSize(plotMinimum);
    m_waterfall->m_alignedWith = m_fftPlot;
    m_fftPlot->m_alignedWith = m_waterfall;
    m_waterfallSizer->Add(m_waterfall, 1, wxEXPAND, 0);
    m_mainSizer->Add(m_waterfallSizer, 1, wxEXPAND, 5);

    m_peaksSizer = m_reading->m_sizer;
    m_noteText = m_reading->m_noteText;
    m_centText = m_reading->m_centText;
    m_pitchText = m_reading->m_pitchText;
    m_peakList = m_reading->m_peakList;
    m_mainSizer->Add(m_peaksSizer, 1, wxEXPAND, 5);
    // In the smallest window a line more would be cut off unless the window grows by it.
    m_reading->m_onGlanceResized = [this] { UpdateViews(); };

    m_lowerPanes = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL, "lowerPanes");
    m_lowerPanes->SetScrollRate(0, FromDIP(10));
    m_lowerSizer = new wxBoxSizer(wxVERTICAL);
    m_projectPanel = std::make_unique<cProjectPanel>(m_lowerPanes);
    m_projectSizer = m_projectPanel->m_sizer;
    m_barList = m_projectPanel->m_barList;
    m_strikeChoice = m_projectPanel->m_strikeChoice;
    m_deleteButton = m_projectPanel->m_deleteButton;
    m_chart = m_projectPanel->m_chart;
    m_projectPanel->m_onStrikeChosen = [this](int64_t id) { ShowStoredStrike(id); };
    m_projectPanel->m_onDeleteStrike = [this](int64_t id) { OnDeleteStrike(id); };
    m_lowerSizer->Add(m_projectSizer, 1, wxEXPAND, 5);

    m_bench = std::make_unique<cBenchPanel>(m_lowerPanes, m_session);
    m_benchSizer = m_bench->m_sizer;
    m_bench->m_onStepMade = [this](const cBarStep&) { StepMade(); };
    m_bench->m_onUndo = [this] {
        wxMessageDialog question(this, L"Den letzten Schnitt zurücknehmen? Profil und Länge des Stabs werden wie davor.",
                                 L"Letzten Schnitt zurücknehmen", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        if (question.ShowModal() == wxID_YES)
            UndoStep();
    };
    m_projectPanel->m_onBarChosen = [this](const std::string& name) {
        if (!PutOnBench(name))
            ClearBench();
    };
    m_lowerSizer->Add(m_benchSizer, 1, wxEXPAND, 5);
    m_lowerPanes->SetSizer(m_lowerSizer);
    m_mainSizer->Add(m_lowerPanes, 1, wxEXPAND, 5);

    m_mainSizer->Show(m_waterfallSizer, false);
    m_lowerSizer->Show(m_projectSizer, false);
    m_lowerSizer->Show(m_benchSizer, false);
    m_mainSizer->Show(m_lowerPanes, false);
    SetSizer(m_mainSizer);
    Layout();
    // Field 0: help texts and warnings; field 1: what the detector can see.
    m_statusBar = CreateStatusBar(2, wxSTB_SIZEGRIP, wxID_ANY, "status_line");
    const int widths[] = {-1, FromDIP(200)};
    m_statusBar->SetStatusWidths(2, widths);

    m_peaksSizer->GetStaticBox()->Bind(wxEVT_SIZE, &cMain::OnPeaksResized, this);
}

void cMain::SetUpPlots()
{
    const double duration = 1.0 / m_sampleRate * m_fftSize;

    // The flat waveform and the level line, both across one capture on -1 .. 1.
    auto liveAudioSeries = [duration](const wxColour& colour, double y) {
        auto series = std::make_unique<cPlotSeries>();
        series->m_pen = wxPen(colour, 1, wxPENSTYLE_SOLID);
        series->m_yMin = -1.0;
        series->m_yMax = 1.0;
        series->AppendPoint(0.0, y);
        series->AppendPoint(duration, y);
        return series;
    };
    m_liveAudioSeries = liveAudioSeries(wxColour(255, 0, 0), 0.0);
    m_levelSeries = liveAudioSeries(wxColour(120, 120, 120), kDefaultLevel);

    m_liveAudioPlot->AddSeries(*m_liveAudioSeries);
    m_liveAudioPlot->AddSeries(*m_levelSeries);
    m_liveAudioPlot->m_yTickCount = 3;
    m_liveAudioPlot->BuildYLabels();
    m_liveAudioPlot->m_backgroundColour = *wxWHITE;
    m_liveAudioPlot->m_axisColour = *wxBLACK;
    m_liveAudioPlot->m_xMinorTicks = false;
    m_liveAudioPlot->m_yMinorTicks = false;
    m_liveAudioPlot->ReplaceSeries(0, *m_liveAudioSeries);

    // The second spectrum series never gets points: its bounds keep the axes at least
    // 24 .. 24000 Hz by 0.001 .. 100.
    auto spectrumSeries = [](const wxColour& colour) {
        auto series = std::make_unique<cPlotSeries>();
        series->m_pen = wxPen(colour, 1, wxPENSTYLE_SOLID);
        series->m_xMin = 24.0;
        series->m_xMax = 24000.0;
        series->m_yMin = 0.001;
        series->m_yMax = 100.0;
        return series;
    };
    m_fftSeries = spectrumSeries(wxColour(255, 0, 0));
    m_fftSecondSeries = spectrumSeries(wxColour(0, 0, 255));

    m_fftPlot->AddSeries(*m_fftSeries);
    m_fftPlot->AddSeries(*m_fftSecondSeries);
    m_fftPlot->m_backgroundColour = *wxWHITE;
    m_fftPlot->m_axisColour = *wxBLACK;
    m_fftPlot->m_yMinorTicks = false;
    m_fftPlot->m_xMinorTicks = true;
    m_fftPlot->SetLogY();
    m_fftPlot->SetLogX();
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);
    m_fftPlot->ReplaceSeries(1, *m_fftSecondSeries);
}

void cMain::UpdateViews()
{
    m_mainSizer->Show(m_liveAudioSizer, m_settings.viewLiveAudio);
    m_mainSizer->Show(m_fftSizer, m_settings.viewFft);
    m_mainSizer->Show(m_waterfallSizer, m_settings.viewWaterfall);
    m_lowerSizer->Show(m_projectSizer, m_settings.viewProject);
    m_lowerSizer->Show(m_benchSizer, m_settings.viewBench);
    const int lower = (m_settings.viewProject ? 1 : 0) + (m_settings.viewBench ? 1 : 0);
    m_mainSizer->Show(m_lowerPanes, lower > 0);
    // The large texts first at their size for the groups now shown: at the size they had for
    // fewer groups, they would make the window's minimum needlessly high.
    FitReading();
    // The lower panes take a group's share each, and need room for the taller of them.
    int tallest = 0;
    for (wxSizerItem* pane : m_lowerSizer->GetChildren())
        tallest = std::max(tallest, pane->IsShown() ? pane->CalcMin().y : 0);
    m_mainSizer->GetItem(m_lowerPanes)->SetProportion(lower);
    m_lowerPanes->SetMinSize(wxSize(-1, tallest));
    m_lowerPanes->FitInside();
    // wxGTK builds the focus chain from the windows shown when it first lays them out, and
    // again only when the order is touched: the panes below, shown later, would stay out of
    // reach of Tab.
    m_lowerPanes->MoveAfterInTabOrder(m_peakList->GetParent());
    m_barList->MoveBeforeInTabOrder(m_strikeChoice);
    m_barList->GetParent()->MoveBeforeInTabOrder(m_bench->m_sizer->GetStaticBox());
    // Never lower than the shown groups at their smallest: squeezed below it, the toolkit
    // gives the groups negative heights and they vanish. The window grows to fit them.
    // Across, the table and the list scroll by themselves. The sum of the groups' own
    // minimums, not the sizer's: with equal shares, that is the largest one's times their
    // number. Menu and status bar as the window has them now: ClientToWindowSize leaves
    // out a part. Grown, the window gives the reading a larger share, whose texts then ask
    // for a few pixels more: again, until the window holds them.
    for (int pass = 0; pass < 4; ++pass) {
        int least = GetSize().y - GetClientSize().y;
        for (wxSizerItem* group : m_mainSizer->GetChildren())
            least += group->IsShown() ? group->CalcMin().y : 0;
        SetMinSize(wxSize(800, std::max(least, 600)));
        if (GetSize().y >= GetMinSize().y)
            break;
        SetSize(wxSize(GetSize().x, GetMinSize().y));
        FitReading();
    }
    // Grown past the bottom of its screen, the window moves up: a long step in the Stimmhilfe
    // would otherwise put its button where no one can reach it.
    const int display = wxDisplay::GetFromWindow(this);
    if (display != wxNOT_FOUND) {
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        const wxRect rect = GetRect();
        if (rect.GetBottom() > area.GetBottom())
            Move(rect.x, std::max(area.y, area.GetBottom() + 1 - rect.height));
    }
    Layout();
    // The spectrum's columns follow the waterfall's margins while it is shown.
    m_fftPlot->Refresh(false);
    if (m_settings.viewWaterfall && m_waterfallStale)
        ShowWaterfall();
}

void cMain::UpdateLevelLine()
{
    // Across the capture shown, or one capture at the rate and length in use.
    const double duration = m_shown.valid
                                ? static_cast<double>(m_capture.size()) * (1.0 / m_shown.settings.sampleRate)
                                : 1.0 / m_sampleRate * m_fftSize;
    const double level = m_settings.Level();
    m_levelSeries->ScrollPoint(0.0, level);
    m_levelSeries->ScrollPoint(duration, level);
    if (m_liveAudioPlot->m_series.size() >= 2)
        m_liveAudioPlot->ReplaceSeries(1, *m_levelSeries);
}

void cMain::FitReading()
{
    int groups = 1;
    for (bool shown : {m_settings.viewLiveAudio, m_settings.viewFft, m_settings.viewWaterfall, m_settings.viewProject,
                       m_settings.viewBench})
        groups += shown ? 1 : 0;
    const wxSize client = GetClientSize();
    m_reading->FitTo(client.GetHeight() / static_cast<double>(groups), client.GetWidth());
}

void cMain::OnPeaksResized(wxSizeEvent& event)
{
    event.Skip();
    FitReading();
    // Always laid out again: texts set at another size would stay clipped until the next strike.
    CallAfter([this] { m_peaksSizer->Layout(); });
}

void cMain::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && m_calibration.Calibrating()) {
        CancelCalibration();
        return;
    }
    // The space bar stores the strike shown, as "Speichern" does, unless a text is being typed.
    const bool typing = dynamic_cast<wxTextEntry*>(FindFocus()) != nullptr;
    if (event.GetKeyCode() != WXK_SPACE || event.GetModifiers() != wxMOD_NONE || typing ||
        !m_menuFile->IsEnabled(MenuSave)) {
        event.Skip();
        return;
    }
    wxCommandEvent save(wxEVT_MENU, MenuSave);
    save.SetEventObject(this);
    ProcessWindowEvent(save);
}

void cMain::ShowError(const std::string& message)
{
    wxMessageBox(wxString::FromUTF8(message), "Zelomar", wxOK | wxICON_ERROR, this);
}
