#pragma once

#include "app/ReadingPanel.h"
#include "app/SettingsStore.h"
#include "dsp/ClockCalibration.h"
#include "dsp/Reader.h"
#include "session/Session.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <vector>

class cAudioRecorder;
class cBenchPanel;
struct cBar;
struct cBarStepMade;
struct cStoredStrike;
class cDlgGuide;
class cInstrumentChart;
class cLevelMeter;
class cLiveInput;
class cPlot;
class cPlotSeries;
class cProject;
class cProjectPanel;
class cWaterfall;

// The main window. It builds the plots and the units that own their parts of the window
// (the live input, the reading panel, the project panel) and routes between them: the
// settings, changed through the menus and the slider, go to the units and to the settings
// store; each completed capture goes through the reader to the strike shown, from which
// every display is drawn.
class cMain : public wxFrame
{
public:
    static constexpr int kTimerId = 8128;
    static constexpr int kTimerInterval = 10;  // milliseconds
    static constexpr float kDefaultLevel = 0.5f;
    // How long the window stays put before its new place is written, milliseconds.
    static constexpr int kPlaceDelay = 1000;

    cMain();
    ~cMain() override;

    // Commands (MainCommands.cpp).
    void OnMenuExit(wxCommandEvent& event);
    void OnMenuInputDevice(wxCommandEvent& event);
    void OnMenuFftSize(wxCommandEvent& event);
    void OnMenuFftWindow(wxCommandEvent& event);
    void OnMenuFineFrequency(wxCommandEvent& event);
    void OnMenuShowDecay(wxCommandEvent& event);
    void OnMenuProvisional(wxCommandEvent& event);
    void OnMenuLevelFloor(wxCommandEvent& event);
    void OnMenuReferencePitch(wxCommandEvent& event);
    void OnMenuTolerance(wxCommandEvent& event);
    // "Temperatur …": the room's temperature and the reference, every reading converted to
    // the latter by the coefficient of the bar on the bench's material (MainTemperature.cpp).
    void OnMenuTemperature(wxCommandEvent& event);
    // kNoTemperature for none; false, and nothing changed, for one out of range.
    bool SetTemperature(double measured, double reference);
    // "Kalibrieren …": asks for the reference, then the next strike is measured (MainClock.cpp).
    void OnMenuCalibrate(wxCommandEvent& event);
    void CancelCalibration();
    void OnMenuTarget(wxCommandEvent& event);
    void OnMenuRetriggerAfterTail(wxCommandEvent& event);
    void OnMenuView(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuHelp(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMenuNew(wxCommandEvent& event);
    void OnMenuOpen(wxCommandEvent& event);
    void OnMenuSave(wxCommandEvent& event);
    void OnMenuExport(wxCommandEvent& event);
    void OnMenuOpenRecording(wxCommandEvent& event);
    void OnMenuSaveRecording(wxCommandEvent& event);
    void OnMenuBar(wxCommandEvent& event);
    void OnMenuNewBar(wxCommandEvent& event);
    // What "Kammerton" and "Stimmziel" lead to; the strike shown is read again at once.
    void SetReferencePitch(double hz);
    // An empty list: no tuning target.
    void SetTargetRatios(const std::vector<double>& ratios);

    // The tuning project. Each returns false and shows why when it fails; the project open
    // before stays open then.
    // With `replace`, an existing file at `path` is replaced (the user has agreed).
    bool NewProject(const wxString& path, bool replace = false);
    bool OpenProject(const wxString& path);
    bool StoreStrike(const wxString& barName);
    bool ShowStoredStrike(int64_t id);

    // The bar on the bench (MainBench.cpp). A bar stored through "Stab …" or "Neuer Stab …"
    // goes on the bench; one chosen in the project view does when the project knows it.
    // While one is there, strikes are read against its intended note and target, and each
    // is followed by its next step. Each returns false and shows why when it fails.
    bool StoreBar(const cBar& bar);
    bool PutOnBench(const std::string& name);
    void ClearBench();
    // "Schnitt ausgeführt": the step shown, as the maker says it was cut (the dialog opened
    // with the step proposed), recorded into the bar's profile and history.
    bool StepMade();
    bool RecordStep(const cBarStepMade& made);
    // "Letzten Schnitt zurücknehmen": the bar's profile and length as before its last step.
    bool UndoStep();
    // The tolerance of "Stimmung erreicht", cents: the bar on the bench's, or the setting's.
    double ToleranceInUse() const;
    void SetTolerance(double cents);
    // The live reading settings with the bar on the bench's note and target over them.
    cReadingSettings ReadingInUse() const;

    // Recordings on disk. Opening shows the file's first strike as if it had been captured;
    // saving writes the capture shown. Each returns false and shows why when it fails; the
    // window keeps what it showed then.
    bool OpenRecording(const wxString& path);
    bool SaveRecording(const wxString& path);

    // A failure the user has to know of, in a message box.
    void ShowError(const std::string& message);
    static wxString SettingsPath() { return cSettingsStore::Path(); }

    // Measurement cycle (MainCycle.cpp).
    void OnTimer(wxTimerEvent& event);

    // Everything the user has chosen; the menus, the slider and the units show it.
    cSettings m_settings;
    // The tuning session: the live input, the reading of each capture, the open project and
    // the bar on the bench are its; the window shows what it tells.
    cSession m_session;
    // While it waits for the reference tone, the next capture measures the device's clock
    // instead of being shown.
    cClockCalibration m_calibration;
    // The engine of live captures, made from m_settings.reading.
    cReader& m_reader = m_session.m_reader;
    std::unique_ptr<cFFT>& m_fft = m_reader.m_fft;
    std::unique_ptr<cNoteTable>& m_noteTable = m_reader.m_noteTable;
    cAnalysis& m_analysis = m_reader.m_analysis;
    uint32_t& m_sampleRate = m_settings.reading.sampleRate;
    uint32_t& m_fftSize = m_settings.reading.fftSize;
    double& m_referencePitch = m_settings.reading.referencePitch;

    // The strike shown: its samples (kept for storing, saving and reading again), the
    // settings it was read with and its reading. Every display is drawn from it.
    std::vector<double> m_capture;
    // Where a strike shown comes from: a step is proposed only for the newest strike of the
    // bar on the bench as it is now.
    struct Origin
    {
        enum Kind { Live, Recording, Stored };
        Kind kind = Live;
        // Stored: the bar it was stored under. Live: the bar on the bench when it was caught
        // (empty: none), with the number of steps that bar had then.
        std::string bar;
        std::size_t steps = 0;
        // Stored: the strike's time (UTC); Recording: the file's name.
        std::string time;
        wxString file;
        // Live and Recording: the trigger level it was caught at (0 to 1); a stored strike
        // does not know it (negative).
        float level = -1.0f;
    };
    struct Shown
    {
        bool valid = false;
        cReadingSettings settings;
        std::vector<cPartial> partials;
        // Under the strike: what the user should know of it ("Stärkster Teilton unter …").
        wxString warning;
        // The warning is that the strongest partial lies below the detector's range: it says
        // what to do, also where the strike has no partial at all.
        bool belowRange = false;
        // The stored strike it is, 0 for a live capture or a recording, and its bar.
        int64_t storedId = 0;
        std::string storedBar;
        // Samples at the end of the scale: its partials may be distortion products.
        bool overdriven = false;
        Origin origin;
        // What the reading says against a step (cAnalysis::m_warnings).
        std::vector<cWarning> warnings;
    };
    Shown m_shown;
    // Captures the cycle showed, and those it took and dropped (too short for a spectrum).
    uint64_t m_capturesShown = 0;
    uint64_t& m_capturesDropped = m_session.m_capturesDropped;
    // The reading displays show the provisional reading ("Sofortanzeige") of the capture
    // under way. It is never the strike shown: nothing stores or saves it.
    bool m_provisionalShown = false;
    // "Speichern" asked for while the reading was provisional: the strike is stored once
    // its capture is whole and read.
    bool m_storeWhenWhole = false;

    std::unique_ptr<cLiveInput> m_live;
    // The guide under "Hilfe", made when first asked for; a child window, gone with this one.
    cDlgGuide* m_guide = nullptr;
    // Made first: the names below point into it.
    std::unique_ptr<cReadingPanel> m_reading = std::make_unique<cReadingPanel>(this);
    std::unique_ptr<cProjectPanel> m_projectPanel;
    std::unique_ptr<cBenchPanel> m_bench;
    // The bar the last strike was stored to, in this project: the next one goes there too.
    wxString m_lastBar;
    // The open project is the session's.
    std::unique_ptr<cProject>& m_project = m_session.m_project;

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
    wxMenuItem* m_itemBench = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxStaticBoxSizer* m_liveAudioSizer = nullptr;
    wxStaticBoxSizer* m_fftSizer = nullptr;
    wxStaticBoxSizer* m_waterfallSizer = nullptr;
    wxStaticBoxSizer* m_peaksSizer = nullptr;
    // Project and bench below the reading: short of room, they keep their heights and
    // scroll, and the window grows by no more than the taller of them.
    wxScrolledWindow* m_lowerPanes = nullptr;
    wxBoxSizer* m_lowerSizer = nullptr;
    wxStaticBoxSizer* m_projectSizer = nullptr;
    wxStaticBoxSizer* m_benchSizer = nullptr;
    cPlot* m_liveAudioPlot = nullptr;
    std::unique_ptr<cPlotSeries> m_liveAudioSeries;
    std::unique_ptr<cPlotSeries> m_levelSeries;
    cPlot* m_fftPlot = nullptr;
    std::unique_ptr<cPlotSeries> m_fftSeries;
    std::unique_ptr<cPlotSeries> m_fftSecondSeries;
    cWaterfall* m_waterfall = nullptr;
    // The waterfall does not show the capture shown yet: it was hidden when that came.
    bool m_waterfallStale = false;
    // A new FFT size or window waits for the next capture.
    bool m_enginePending = false;
    // The status line tells of something passing: the input device's trouble, or that the
    // reading is provisional.
    bool m_passingStatusShown = false;

    // The units' controls, by the names the window has always had.
    cAudioRecorder* m_recorder = nullptr;
    wxSlider* m_levelSlider = nullptr;
    wxStaticText* m_levelText = nullptr;
    cLevelMeter* m_inputMeter = nullptr;
    wxGauge* m_captureProgress = nullptr;
    wxStaticText* m_progressText = nullptr;
    wxStaticText* m_noteText = nullptr;
    wxStaticText* m_centText = nullptr;
    wxStaticText* m_pitchText = nullptr;
    std::vector<wxStaticText*>& m_targetTexts = m_reading->m_targetTexts;
    wxDataViewListCtrl* m_peakList = nullptr;
    wxDataViewListCtrl* m_barList = nullptr;
    wxChoice* m_strikeChoice = nullptr;
    wxButton* m_deleteButton = nullptr;
    cInstrumentChart* m_chart = nullptr;

    std::unique_ptr<wxTimer> m_timer;

private:
    void BuildMenus();
    void BuildLayout();
    void SetUpPlots();
    // The menus' marks from m_settings.
    void ShowSettings();
    void SaveSettings();
    // The live engine and what depends on it, after a change of m_settings.reading;
    // `newEngine`: the transform is made anew even where the settings ask for the one it is.
    void ApplyReading(bool newEngine = false);
    void UpdateViews();
    void UpdateLevelLine();
    void ShowDetectorRange();
    void ShowStatus();
    // The large texts of the reading to the share of the window its group has.
    void FitReading();
    void OnPeaksResized(wxSizeEvent& event);
    void ProjectOpened();
    void OnDeleteStrike(int64_t id);
    // "Zelomar – file – bar on the bench".
    void ShowTitle();
    // `showView`: the user put a bar there, and the "Stimmhilfe" view comes with it.
    void OnBenchChanged(bool showView = true);
    // The bar on the bench into the project, to be there again when it is next opened.
    void RememberBench();

    // What the session tells: a strike read, whole or its start; a whole capture before it is
    // read, which may be the reference tone to calibrate with.
    void OnStrike(const cSession::cStrike& strike);
    bool OnCapture(const std::vector<double>& capture);
    // The provisional reading of the capture under way in the reading displays; the plots
    // stay with the strike shown.
    void ShowProvisional(const cSession::cStrike& strike);
    // The reading displays back to the strike shown.
    void DropProvisional();
    // "Speichern" and "Aufnahme speichern" as the strike shown and the reading displays allow.
    void EnableSaving();
    // Reads m_capture under `settings` and draws every display from it.
    void ShowCapture(const cReadingSettings& settings, const Origin& origin, int64_t storedId = 0);
    // Every display drawn from m_capture as `reader` has just read it; `step` is its step
    // where the session has worked it out already.
    void ShowReading(const cReader& reader, const cReadingSettings& settings, const Origin& origin, int64_t storedId,
                     const cBarStep* step = nullptr);
    // Why the strike shown gets no step from the hint; empty when it may.
    wxString NoStepReason() const;
    // The hint for the strike shown (`step` where it is known, else worked out), or its
    // deviations and why there is no step.
    void ShowBench(const cBarStep* step = nullptr);
    // The settings a stored strike is read with: its own, with its bar's note and target
    // at its own concert pitch where it was stored without them.
    cReadingSettings StoredReading(const cStoredStrike& strike) const;
    // The strike shown, read again with the live pitch, target, fine frequency and floor.
    void ReadShownAgain();
    // Nothing shown any more: the displays as at start.
    void ClearShown();
    void ShowWaterfall();
    // The correction of the device the recorder uses into the live reading, and into the
    // status line; nothing happens while it stays the same.
    void FollowDeviceClock();
    // The capture just taken measures the device's clock.
    void Calibrate(const std::vector<double>& capture);

    // What the status line says while calibrating: what to strike, or why the last strike
    // was no reference.
    wxString m_calibrationStatus;
    // The settings that could not be read at start and were reset to their defaults.
    std::vector<wxString> m_settingsReset;
    // Nothing is saved while the window is built or taken down.
    bool m_saving = false;
    // Runs from a move or resize of the window until its place is written.
    wxTimer m_placeTimer;
    // The last save of the settings failed, and the user has been told.
    bool m_settingsUnsaved = false;

    wxDECLARE_EVENT_TABLE();
};
