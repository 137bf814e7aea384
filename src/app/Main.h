#pragma once

#include "dsp/Analysis.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class cAudioRecorder;
class cFFT;
class cInstrumentChart;
class cProject;
class wxFileConfig;
class cLevelMeter;
class cNoteTable;
class cPlot;
class cPlotSeries;
class cWaterfall;

// The main window. It holds the capture settings, owns the recorder, the spectrum engine,
// the note table, the plot series and the timer whose ticks run the measurement cycle.
// Construction and destruction are in Main.cpp, the layout in MainLayout.cpp, the command
// handlers in MainCommands.cpp and the measurement cycle in MainCycle.cpp.
class cMain : public wxFrame
{
public:
    static constexpr int kTimerId = 8128;
    static constexpr int kTimerInterval = 10;  // milliseconds
    static constexpr float kDefaultLevel = 0.5f;
    // Each group's share of the window's height at the smallest window, where the note
    // display has its 52 points.
    static constexpr int kPeaksReferenceShare = 184;

    cMain();
    ~cMain() override;

    // Layout (MainLayout.cpp).
    void BuildLayout();
    void SetUpPlots();
    void UpdateViews();
    void UpdateLevelLine(float level);

    // Commands (MainCommands.cpp).
    void OnMenuExit(wxCommandEvent& event);
    void OnMenuInputDevice(wxCommandEvent& event);
    void OnMenuFftSize(wxCommandEvent& event);
    void OnMenuFftWindow(wxCommandEvent& event);
    void OnMenuFineFrequency(wxCommandEvent& event);
    void OnMenuLevelFloor(wxCommandEvent& event);
    void OnMenuReferencePitch(wxCommandEvent& event);
    void OnMenuTarget(wxCommandEvent& event);
    void OnMenuRetriggerAfterTail(wxCommandEvent& event);
    void OnMenuView(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnLevelSlider(wxCommandEvent& event);
    void RebuildEngine();
    // The slider's position as the trigger level: its text, the recorder, meter and line.
    void ApplyLevel();
    static wxString LevelText(float level);
    // What "Kammerton" and "Stimmziel" lead to; each applies from the next capture on.
    void SetReferencePitch(double hz);
    // An empty list: no tuning target.
    void SetTargetRatios(const std::vector<double>& ratios);
    // The peak table's columns: three, or six with a tuning target. Empties the table.
    void SetUpPeakColumns(bool withTarget);
    void ShowTargets();
    // The sonogram of the capture shown, into the waterfall.
    void ShowWaterfall();

    // The tuning project (MainProject.cpp). Each returns false and shows why when it fails;
    // the project open before stays open then.
    bool NewProject(const wxString& path);
    bool OpenProject(const wxString& path);
    bool StoreStrike(const wxString& barName);
    bool ShowStoredStrike(int64_t id);
    void ProjectOpened();
    void RefreshProjectView();
    int64_t SelectedStrike() const;
    void OnMenuNew(wxCommandEvent& event);
    void OnMenuOpen(wxCommandEvent& event);
    void OnMenuSave(wxCommandEvent& event);
    void OnMenuExport(wxCommandEvent& event);
    void OnProjectBarSelected(wxDataViewEvent& event);
    void OnProjectStrikeChosen(wxCommandEvent& event);
    void OnDeleteStrike(wxCommandEvent& event);

    // Recordings on disk (MainRecording.cpp). Opening shows the file's first strike as if it
    // had been captured; saving writes the capture shown. Each returns false and shows why
    // when it fails; the window keeps what it showed then.
    bool OpenRecording(const wxString& path);
    bool SaveRecording(const wxString& path);
    void OnMenuOpenRecording(wxCommandEvent& event);
    void OnMenuSaveRecording(wxCommandEvent& event);

    // A failure the user has to know of, in a message box.
    void ShowError(const std::string& message);

    // Settings remembered across runs (MainSettings.cpp).
    static wxString SettingsPath();
    void LoadSettings();
    void SaveSettings();

    // Measurement cycle (MainCycle.cpp).
    void OnTimer(wxTimerEvent& event);
    // Draws m_capture, analyses it with the given engine, notes and options, and fills the
    // table and the displays: for a live capture and for a stored strike alike.
    void ShowCapture(uint32_t rate, cFFT& fft, const cNoteTable& notes, cAnalysis& analysis);
    // The input meter, the capture's progress and what the detector can see, every tick.
    void UpdateLiveFeedback();
    void ShowDetectorRange();
    // The note and cent displays (and the target deviations) follow the group's height.
    void OnPeaksResized(wxSizeEvent& event);

    wxMenuBar* m_menuBar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenu* m_menuSettings = nullptr;
    wxMenu* m_menuFft = nullptr;
    wxMenu* m_menuFftSize = nullptr;
    wxMenu* m_menuFftWindow = nullptr;
    wxMenu* m_menuLevelFloor = nullptr;
    wxMenu* m_menuTarget = nullptr;
    wxMenu* m_menuView = nullptr;
    wxMenu* m_menuAbout = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxMenuItem* m_itemLiveAudio = nullptr;
    wxMenuItem* m_itemFft = nullptr;
    wxMenuItem* m_itemWaterfall = nullptr;
    wxMenuItem* m_itemProject = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticBoxSizer* m_liveAudioSizer = nullptr;
    wxSlider* m_levelSlider = nullptr;
    wxStaticText* m_levelText = nullptr;
    cLevelMeter* m_inputMeter = nullptr;
    wxGauge* m_captureProgress = nullptr;
    wxStaticText* m_progressText = nullptr;
    cPlot* m_liveAudioPlot = nullptr;
    std::unique_ptr<cPlotSeries> m_liveAudioSeries;
    std::unique_ptr<cPlotSeries> m_levelSeries;
    wxStaticBoxSizer* m_fftSizer = nullptr;
    cPlot* m_fftPlot = nullptr;
    std::unique_ptr<cPlotSeries> m_fftSeries;
    std::unique_ptr<cPlotSeries> m_fftSecondSeries;
    wxStaticBoxSizer* m_waterfallSizer = nullptr;
    cWaterfall* m_waterfall = nullptr;
    // The waterfall does not show the capture shown yet: it was hidden when that came.
    bool m_waterfallStale = false;
    wxStaticBoxSizer* m_peaksSizer = nullptr;
    wxStaticBoxSizer* m_projectSizer = nullptr;
    wxDataViewListCtrl* m_barList = nullptr;
    wxChoice* m_strikeChoice = nullptr;
    wxButton* m_deleteButton = nullptr;
    cInstrumentChart* m_chart = nullptr;
    std::unique_ptr<cProject> m_project;
    // The ids of each bar's strikes, oldest first, in the order of the bar list.
    std::vector<std::vector<int64_t>> m_barStrikes;
    wxStaticText* m_noteText = nullptr;
    wxStaticText* m_centText = nullptr;
    wxStaticText* m_pitchText = nullptr;
    // The deviations of the target partials at a glance, one text per ratio after the first.
    wxSizer* m_targetSizer = nullptr;
    std::vector<wxStaticText*> m_targetTexts;
    wxDataViewListCtrl* m_peakList = nullptr;
    std::unique_ptr<cAudioRecorder> m_recorder;
    std::unique_ptr<cFFT> m_fft;
    std::unique_ptr<cNoteTable> m_noteTable;
    std::unique_ptr<wxTimer> m_timer;
    std::vector<int> m_boundMenuIds;
    std::unique_ptr<wxFileConfig> m_config;
    // The settings that could not be read at start and were reset to their defaults.
    std::vector<wxString> m_settingsReset;
    uint32_t m_sampleRate = 0;
    double m_referencePitch = 442.0;
    // The last list given through "Eigene Verhältnisse", offered again there.
    std::vector<double> m_customRatios = {1.0, 4.0, 10.0};
    uint32_t m_fftSize = 0;

    // Storage the measurement cycle reuses from tick to tick, so that a capture costs no
    // allocation once the first one of its size has been analysed (the plot series are
    // refilled in place too). m_capture holds the samples shown until the next capture is
    // shown; storing and saving read them there.
    std::vector<double> m_capture;
    // Where the recorder hands a capture over; swapped into m_capture once it is shown.
    std::vector<double> m_incoming;
    cAnalysis m_analysis;
    // What the window shows now (its samples are m_capture), and how it was read.
    struct Shown
    {
        bool valid = false;
        uint32_t rate = 0;
        uint32_t fftSize = 0;
        int32_t window = 0;
        double referencePitch = 0.0;
        std::vector<double> targetRatios;
        bool fineFrequency = false;
        double levelFloor = 0.0;
        std::vector<cPartial> partials;
    };
    Shown m_shown;
    std::chrono::steady_clock::time_point m_lastTick = std::chrono::steady_clock::now();

    wxDECLARE_EVENT_TABLE();
};
