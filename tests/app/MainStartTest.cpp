// What a start brings, the menus and keys, what the next start keeps, and the exit.
#include "app/App.h"
#include "app/BenchPanel.h"
#include "app/DlgBar.h"
#include "app/DlgGuide.h"
#include "app/DlgInputDevice.h"
#include "app/DlgReferencePitch.h"
#include "app/DlgStoreStrike.h"
#include "app/DlgTargetRatios.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "app/ReadingPanel.h"
#include "app/SettingsStore.h"
#include "audio/AudioRecorder.h"
#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Reader.h"
#include "dsp/Signals.h"
#include "plot/BarView.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"
#include "support/Keys.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"

#include <wx/filename.h>
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/stockitem.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>
#include <sys/wait.h>

namespace {

using namespace zelomar::test;

// The cast is unchecked. It holds because main hands StartToolkit a factory that makes a cApp, so
// this may be called only once the toolkit has been started.
cApp& App()
{
    return *static_cast<cApp*>(wxTheApp);
}

// Calls OnInit by hand, so the window is made by the application's own start and not with new
// cMain as in other tests. The null check before it makes sure that no window is left over from
// elsewhere.
TEST(Main, StartsWithItsSettingsAndStaysResponsive)
{
    cApp& app = App();
    EXPECT_EQ(app.m_mainWindow, nullptr);
    ASSERT_TRUE(app.OnInit());
    cMain* main = app.m_mainWindow;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(main->GetTitle(), "Zelomar");
    EXPECT_EQ(main->GetName(), "frame");
    EXPECT_EQ(main->GetMinSize(), wxSize(800, 600));
    EXPECT_GE(main->GetSize().GetWidth(), 800);
    EXPECT_GE(main->GetSize().GetHeight(), 600);

    // These defaults are also what a damaged setting falls back to in
    // ASettingThatCannotBeReadAloneFallsBackAndIsNamed, so a changed default has to be changed in
    // both tests.
    EXPECT_EQ(main->m_sampleRate, 48000u);
    EXPECT_EQ(main->m_fftSize, 65536u);
    EXPECT_EQ(main->m_noteTable->m_referencePitch, 442.0);
    EXPECT_EQ(main->m_fft->m_sampleRate, 48000);
    EXPECT_EQ(main->m_fft->m_fftSize, 65536u);
    ASSERT_EQ(main->m_fft->m_window.size(), 65536u);
    EXPECT_EQ(main->m_fft->m_window[0], 0.0f);  // Hann
    // A capture is as long as one transform: 65536 samples for an FFT of 65536. The restart test
    // expects the same pairing at 131072.
    EXPECT_EQ(main->m_recorder->m_captureLength, 65536);
    // The threshold is the level slider's value divided by 100: the default of 50 gives 0.5, and
    // 37 gives 0.37 in the restart test.
    EXPECT_EQ(main->m_recorder->m_threshold.load(), 0.5f);
    EXPECT_EQ(main->m_timer->GetId(), cMain::kTimerId);
    EXPECT_EQ(main->m_timer->GetInterval(), 10);
    EXPECT_TRUE(main->m_timer->IsRunning());
    EXPECT_FALSE(main->m_timer->IsOneShot());

    // The timer ticks into the window while the event loop runs.
    int ticks = 0;
    // A handler bound later is asked first, so this one counts the tick and then passes it on with
    // Skip. Without Skip the window's own handler would no longer get its ticks.
    main->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++ticks; event.Skip(); });
    // Five ticks of 10 ms take about 50 ms, so the limit of five seconds leaves a slow machine
    // plenty of room and is reached only if the timer does not arrive at all.
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }, std::chrono::seconds(5)));

    // Close(true) does not let the handler veto. The toolkit only marks the frame for deletion
    // here, and the object itself goes in idle processing.
    main->Close(true);
    // ProcessIdle deletes what is pending. The window leaves wxTopLevelWindows when it is
    // destroyed, so its absence from that list shows that it is really gone. Only the pointer's
    // value is compared, as the object may no longer be used.
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(main) == wxNOT_FOUND;
    }));
    // The window is deleted by now, so the application must not keep a pointer to it. The check at
    // the top of this test also relies on null meaning that there is no window.
    app.m_mainWindow = nullptr;
}

// The identifiers by which other tools reach the menu items.
static_assert(MenuNew == 1001 && MenuOpen == 1002 && MenuSave == 1003 && MenuExit == 1004 &&
              MenuExport == 1005 && MenuViewProject == 1204);

static_assert(MenuOpenRecording == 1006 && MenuSaveRecording == 1007);

// The FFT size ids have to stay consecutive and in order of size, because MenusAtStart works out
// each size from its id.
static_assert(MenuInputDevice == 1101 && MenuFftSizeFirst == 1110 && MenuFftSizeLast == 1119);

static_assert(MenuWindowRectangular == 1120 && MenuWindowHann == 1121 && MenuWindowHamming == 1122);

static_assert(MenuViewLiveAudio == 1201 && MenuViewFft == 1202 && MenuViewWaterfall == 1203);

static_assert(MenuFineFrequency == 1130 && MenuFloorOff == 1131 && MenuFloor60 == 1132 &&
              MenuFloor40 == 1133 && MenuFloor20 == 1134);

static_assert(MenuRetriggerAfterTail == 1136);

static_assert(MenuReferencePitch == 1140 && MenuTargetNone == 1150 && MenuTargetMarimba == 1151 &&
              MenuTargetXylophone == 1152 && MenuTargetCustom == 1153);

TEST_F(MainWindow, MenusAtStart)
{
    wxMenuBar* bar = m_main->m_menuBar;
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Datei");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Einstellungen");
    EXPECT_EQ(bar->GetMenuLabelText(2), "Ansicht");
    EXPECT_EQ(bar->GetMenuLabelText(3), L"Über");

    // The items expected to be disabled need something that is not there at start: a shown capture
    // for saving, an open project for the export and for the project view. The rest must work in
    // an empty window.
    struct Item { int id; const wchar_t* label; const wchar_t* help; bool enabled; };
    const Item items[] = {
        {MenuNew, L"Neu", L"Neues Stimmprojekt starten.", true},
        {MenuOpen, L"Öffnen", L"Stimmprojekt öffnen.", true},
        {MenuSave, L"Speichern", L"Anschlag im Stimmprojekt speichern.", false},  // until a capture is shown
        {MenuExport, L"Exportieren …", L"Alle Anschläge des Projekts als CSV-Datei schreiben.", false},
        {MenuOpenRecording, L"Aufnahme öffnen …", L"Den ersten Anschlag einer Tondatei analysieren.", true},
        {MenuSaveRecording, L"Aufnahme speichern …", L"Den gezeigten Anschlag als WAV-Datei schreiben.", false},
        {MenuExit, L"Beenden", L"Programm beenden.", true},
        {MenuInputDevice, L"Eingabegerät", L"Audio-Eingabegerät auswählen.", true},
        {MenuViewLiveAudio, L"LiveAudio", L"Live-Audio darstellen.", true},
        {MenuViewFft, L"FFT", L"FFT darstellen.", true},
        {MenuViewWaterfall, L"Wasserfall", L"Wasserfall darstellen.", true},
        {MenuViewProject, L"Projekt", L"Das offene Stimmprojekt darstellen.", false},
        {MenuAbout, L"Hilfe", L"Kurze Anleitung zum Stimmen mit Zelomar zeigen.", true},
        {MenuAboutBox, L"\u00dcber Zelomar", L"Version und Herkunft des Programms zeigen.", true},
    };
    for (const Item& item : items) {
        wxMenuItem* menuItem = bar->FindItem(item.id);
        ASSERT_NE(menuItem, nullptr) << item.label;
        EXPECT_EQ(menuItem->GetItemLabelText(), item.label);
        // A row with a null help text stands for the toolkit's own help string for that stock id.
        EXPECT_EQ(menuItem->GetHelp(), item.help ? wxString(item.help) : wxGetStockHelpString(item.id))
            << item.label;
        EXPECT_EQ(menuItem->IsEnabled(), item.enabled) << item.label;
    }
    EXPECT_TRUE(m_main->m_itemLiveAudio->IsChecked());
    EXPECT_TRUE(m_main->m_itemFft->IsChecked());
    EXPECT_FALSE(m_main->m_itemWaterfall->IsChecked());
    EXPECT_EQ(m_main->m_itemWaterfall, bar->FindItem(MenuViewWaterfall));

    for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
        wxMenuItem* item = m_main->m_menuFftSize->FindItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
        // The exponent is the id less 1099: 1110 gives 1 << 11, which is 2048, 1115 gives 65536,
        // and the last, 1119, gives 1048576.
        EXPECT_EQ(item->GetItemLabelText(), wxString::Format("%d", 1 << (id - 1099)));
        EXPECT_EQ(item->IsChecked(), id == MenuFftSize65536) << id;
    }
    // "Einstellungen": the device, the FFT, how partials are read, what they are read against.
    const wxMenuItemList& settingsItems = m_main->m_menuSettings->GetMenuItems();
    // Copied into a vector so that the items can be reached by position. The copy holds only
    // pointers, and the menu keeps the items. The positions are part of what is tested, so an item
    // inserted in the menu shifts all the indices after it.
    std::vector<wxMenuItem*> settings(settingsItems.begin(), settingsItems.end());
    ASSERT_EQ(settings.size(), 12u);
    EXPECT_EQ(settings[1]->GetSubMenu(), m_main->m_menuFft);
    EXPECT_EQ(settings[2]->GetId(), MenuFineFrequency);
    EXPECT_EQ(settings[2]->GetItemLabelText(), "Frequenz verfeinern");
    EXPECT_EQ(settings[2]->GetHelp(), "Frequenz jedes Teiltons zwischen den FFT-Bins bestimmen.");
    EXPECT_TRUE(settings[2]->IsCheckable());
    EXPECT_FALSE(settings[2]->IsChecked());
    // Beside it, whether its decay times are shown.
    EXPECT_EQ(settings[3]->GetId(), MenuShowDecay);
    EXPECT_EQ(settings[3]->GetItemLabelText(), "Abklingzeit anzeigen");
    EXPECT_EQ(settings[3]->GetHelp(), "Abklingzeit jedes Teiltons anzeigen.");
    EXPECT_TRUE(settings[3]->IsCheckable());
    EXPECT_FALSE(settings[3]->IsChecked());
    // After it, the provisional reading, which needs fine frequency.
    EXPECT_EQ(settings[4]->GetId(), MenuProvisional);
    EXPECT_EQ(settings[4]->GetItemLabelText(), "Sofortanzeige");
    EXPECT_EQ(settings[4]->GetHelp(), L"Vorläufige Ablesung schon kurz nach dem Anschlag zeigen.");
    EXPECT_TRUE(settings[4]->IsCheckable());
    EXPECT_FALSE(settings[4]->IsChecked());
    EXPECT_FALSE(settings[4]->IsEnabled());
    // Takes the two items just checked, decay time and provisional reading, out of the copy. Every
    // later index is therefore two less than the place in the menu: the level floor, sixth in the
    // menu at index 5, is settings[3] from here on.
    settings.erase(settings.begin() + 3, settings.begin() + 5);
    EXPECT_EQ(settings[3]->GetItemLabelText(), "Mindestpegel");
    ASSERT_EQ(settings[3]->GetSubMenu(), m_main->m_menuLevelFloor);
    const std::pair<int, const char*> floors[] = {
        {MenuFloorOff, "Aus"}, {MenuFloor60, "-60 dB"}, {MenuFloor40, "-40 dB"}, {MenuFloor20, "-20 dB"}};
    for (const auto& [id, label] : floors) {
        wxMenuItem* item = m_main->m_menuLevelFloor->FindItem(id);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(item->GetItemLabelText(), label);
        EXPECT_TRUE(item->IsRadio());
        EXPECT_EQ(item->IsChecked(), id == MenuFloorOff) << label;
    }
    EXPECT_EQ(settings[4]->GetId(), MenuRetriggerAfterTail);
    EXPECT_EQ(settings[4]->GetItemLabelText(), L"Erst nach Abklingen neu auslösen");
    EXPECT_TRUE(settings[4]->IsCheckable());
    EXPECT_FALSE(settings[4]->IsChecked());
    EXPECT_EQ(settings[5]->GetId(), MenuReferencePitch);
    EXPECT_EQ(settings[5]->GetItemLabelText(), L"Kammerton …");
    EXPECT_EQ(settings[5]->GetHelp(), "Frequenz des Kammertons A4 einstellen.");
    // Beside it, the input device's clock measured against a tone of known frequency.
    EXPECT_EQ(settings[6]->GetId(), MenuCalibrate);
    EXPECT_EQ(settings[6]->GetItemLabelText(), L"Kalibrieren …");
    EXPECT_EQ(settings[6]->GetHelp(), L"Die Uhr des Eingabegeräts an einem Ton bekannter Frequenz nachmessen.");
    EXPECT_EQ(settings[7]->GetItemLabelText(), "Stimmziel");
    ASSERT_EQ(settings[7]->GetSubMenu(), m_main->m_menuTarget);
    const std::pair<int, const wchar_t*> targets[] = {
        {MenuTargetNone, L"Kein Stimmziel"},
        {MenuTargetMarimba, L"Marimba, Vibraphon 1 : 4 : 10"},
        {MenuTargetXylophone, L"Xylophon 1 : 3 : 6"},
        {MenuTargetCustom, L"Eigene Verhältnisse …"}};
    for (const auto& [id, label] : targets) {
        wxMenuItem* item = m_main->m_menuTarget->FindItem(id);
        ASSERT_NE(item, nullptr) << label;
        EXPECT_EQ(item->GetItemLabelText(), label);
        EXPECT_TRUE(item->IsRadio());
        EXPECT_EQ(item->IsChecked(), id == MenuTargetNone);
    }
    // How near its target each partial must come for the hint to say it is done.
    EXPECT_EQ(settings[8]->GetId(), MenuTolerance);
    EXPECT_EQ(settings[8]->GetItemLabelText(), L"Toleranz …");
    // Last, the room's temperature, which readings are converted from.
    EXPECT_EQ(settings[9]->GetId(), MenuTemperature);
    EXPECT_EQ(settings[9]->GetItemLabelText(), L"Temperatur …");
    EXPECT_EQ(settings[9]->GetHelp(), L"Raumtemperatur beim Anschlag, für Ablesungen bei 20 °C.");
    EXPECT_TRUE(settings[9]->IsEnabled());

    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowRectangular)->GetItemLabelText(), "Rechteck");
    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowHann)->GetItemLabelText(), "Hanning");
    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowHamming)->GetItemLabelText(), "Hamming");
    EXPECT_TRUE(m_main->m_menuFftWindow->IsChecked(MenuWindowHann));
    EXPECT_EQ(m_main->m_statusBar->GetName(), "status_line");
    // Field 0 for help texts and warnings, field 1 for the range the detector sees.
    EXPECT_EQ(m_main->m_statusBar->GetFieldsCount(), 2);
}

TEST_F(MainWindow, EveryDayCommandsHaveTheirKeysAndHilfeItsGuide)
{
    struct Key
    {
        int id;
        int flags;
        int code;
    };
    const Key keys[] = {{MenuNew, wxACCEL_CTRL, 'N'},    {MenuOpen, wxACCEL_CTRL, 'O'},
                        {MenuSave, wxACCEL_CTRL, 'S'},   {MenuExport, wxACCEL_CTRL, 'E'},
                        {MenuExit, wxACCEL_CTRL, 'Q'},   {MenuAbout, wxACCEL_NORMAL, WXK_F1}};
    for (const Key& key : keys) {
        // GetAccel returns a new object that the caller has to delete, hence the unique_ptr. It is
        // null when the item's label names no key.
        std::unique_ptr<wxAcceleratorEntry> accel(m_main->m_menuBar->FindItem(key.id)->GetAccel());
        ASSERT_TRUE(accel) << key.id;
        EXPECT_EQ(accel->GetFlags(), key.flags) << key.id;
        EXPECT_EQ(accel->GetKeyCode(), key.code) << key.id;
    }
    // Every item a mnemonic, none twice in one menu.
    for (wxMenu* menu : {m_main->m_menuFile, m_main->m_menuSettings, m_main->m_menuView, m_main->m_menuAbout}) {
        // Starts empty for each menu, as two menus may use the same letter: a mnemonic counts only
        // within the menu that is open.
        std::set<wxChar> taken;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            // GetItemLabel keeps the '&' that marks the mnemonic, whereas GetItemLabelText, used
            // for the labels above, strips it.
            const wxString label = item->GetItemLabel();
            const int amp = label.Find('&');
            ASSERT_NE(amp, wxNOT_FOUND) << label;
            // The letter after '&' is compared in lower case, since a mnemonic ignores case:
            // "&Neu" and "Ö&ffnen" take n and f, and a later "&Farbe" would fail because insert
            // reports f as taken already.
            EXPECT_TRUE(taken.insert(wxTolower(label[static_cast<std::size_t>(amp) + 1])).second) << label;
        }
    }

    Command(MenuAbout);
    ASSERT_NE(m_main->m_guide, nullptr);
    EXPECT_TRUE(m_main->m_guide->IsShown());
    EXPECT_TRUE(m_main->m_guide->m_text->GetValue().Contains(L"Frequenz verfeinern"));
    // Hiding leaves m_guide set, so the second command meets a guide that exists but cannot be
    // seen. Testing the pointer alone would not be enough to bring it back.
    m_main->m_guide->Hide();
    Command(MenuAbout);
    EXPECT_TRUE(m_main->m_guide->IsShown()) << "shown again";
}

// Moves each setting away from its default before the restart, so that a value that was not stored
// shows up as the default afterwards. A setting left at its default would pass even if it were
// lost.
TEST_F(MainWindow, EverySettingIsRememberedAcrossStarts)
{
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");

    const int size = MenuFftSizeFirst + 6;  // 131072
    // Check only sets the mark and sends no event, while Command sends the event. A click by the
    // user does both, so both are done here, the mark first so that the handler finds it in place.
    m_main->m_menuBar->Check(size, true);
    Command(size);
    m_main->m_menuBar->Check(MenuWindowHamming, true);
    Command(MenuWindowHamming);
    ChooseRate(*m_main, "44100");
    MoveSlider(37);
    // Toggles work from the state at start: the FFT view is shown then, so this hides it, while
    // fine frequency is off and gets switched on.
    Toggle(MenuViewFft);
    Toggle(MenuFineFrequency);
    m_main->m_menuBar->Check(MenuFloor40, true);
    Command(MenuFloor40);
    Toggle(MenuRetriggerAfterTail);
    m_main->SetReferencePitch(443.5);
    // These ratios match neither of the built-in targets, 1 : 4 : 10 and 1 : 3 : 6, so after the
    // restart the item for custom ratios has to be the one marked.
    m_main->SetTargetRatios({1.0, 2.5, 7.0});
    m_main->SetSize(wxRect(40, 30, 1000, 700));
    // The place is stored once the toolkit reports the move and the new size.
    ASSERT_TRUE(PumpUntil([] {
        std::vector<wxString> reset;
        // Reads the file afresh at each poll. All four numbers have to match, since the move and
        // the new size may be reported one after the other.
        const cSettings saved = cSettingsStore::Load(cMain::SettingsPath(), reset);
        return saved.x == 40 && saved.y == 30 && saved.width == 1000 && saved.height == 700;
    }));
    // Taken before the restart, while the old window is still there to be asked.
    const std::string device = m_main->m_recorder->getDevice();

    cMain* main = Restart(m_main);
    EXPECT_EQ(main->m_fftSize, 131072u);
    EXPECT_EQ(main->m_recorder->m_captureLength, 131072);
    EXPECT_EQ(main->m_fft->m_fftSize, 131072u);
    EXPECT_TRUE(main->m_menuBar->IsChecked(size));
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuWindowHamming));
    // A Hamming window begins at 0.54 - 0.46 = 0.08, where a Hann window begins at 0, so the first
    // sample tells the two apart. The comparison allows for rounding, as 0.08 has no exact float.
    EXPECT_FLOAT_EQ(main->m_fft->m_window[0], 0.08f);
    EXPECT_EQ(main->m_sampleRate, 44100u);
    EXPECT_EQ(main->m_fft->m_sampleRate, 44100);
    EXPECT_EQ(main->m_recorder->getDevice(), device);
    EXPECT_EQ(main->m_levelSlider->GetValue(), 37);
    EXPECT_EQ(main->m_levelText->GetLabel(), " 0.37");
    EXPECT_EQ(main->m_recorder->m_threshold.load(), 0.37f);
    EXPECT_FALSE(main->m_mainSizer->IsShown(main->m_fftSizer));
    EXPECT_TRUE(main->m_mainSizer->IsShown(main->m_liveAudioSizer));
    EXPECT_TRUE(main->m_analysis.m_fineFrequency);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuFloor40));
    EXPECT_EQ(main->m_analysis.m_levelFloor, 40.0);
    // At 44100 Hz, 4410 samples are a tenth of a second. The value depends on both the retrigger
    // setting and the restored rate, so it also shows that the two were applied together.
    EXPECT_EQ(main->m_recorder->m_quietLength.load(), 4410u);
    EXPECT_EQ(main->m_referencePitch, 443.5);
    EXPECT_EQ(main->m_pitchText->GetLabel(), "A4 = 443.5 Hz");
    EXPECT_EQ(main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 2.5, 7.0}));
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuTargetCustom));
    EXPECT_EQ(main->m_peakList->GetColumnCount(), 6u);
    EXPECT_EQ(main->GetSize(), wxSize(1000, 700));
    EXPECT_EQ(main->m_statusBar->GetStatusText(0), "");

    // The input-device dialog opens with the rate in use: "Ok" keeps it.
    int32_t offered = 0;
    // The answer has to be in place before the command is sent, because a modal dialog holds the
    // call until it is closed. If no dialog opens, offered stays 0 and the check after the command
    // fails.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgInputDevice&>(shown);
        offered = dialog.m_sampleRate;
        EXPECT_EQ(dialog.m_sampleRateBox->GetStringSelection(), "44100");
        // The highest frequency a rate can carry is half of it: 44100 / 2 = 22050.
        EXPECT_EQ(dialog.m_maxFrequencyLabel->GetLabel(), "22050");
        Press(dialog.m_okButton);
    });
    zelomar::test::SendMenu(*main, MenuInputDevice);
    EXPECT_EQ(offered, 44100);
    EXPECT_EQ(main->m_sampleRate, 44100u);
}

// The window started on a settings file of these lines, written while no window is open:
// a window writes its own settings when it closes or has stayed put a moment, and its folder
// only then.
cMain* StartWith(cMain*& main, const wxString& lines)
{
    // The old window has to be gone before the file is written, or its closing write would replace
    // the lines under test.
    EXPECT_TRUE(DestroyAndWait(main));
    // With wxPATH_MKDIR_FULL parent folders are made as well, and a folder that already exists is
    // no error, so this can run again for every damaged line.
    wxFileName::Mkdir(wxPathOnly(cMain::SettingsPath()), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    {
        // Opening for writing empties an existing file. The inner block ends the wxFile's life,
        // which closes the file before the new window reads it.
        wxFile file(cMain::SettingsPath(), wxFile::write);
        file.Write(lines);
    }
    // main is a reference to the caller's pointer, so the fixture's m_main follows to the new
    // window and does not keep the address of the deleted one.
    main = new cMain();
    main->Show();
    EXPECT_TRUE(zelomar::test::PumpUntilDrawn(*main));
    return main;
}

TEST_F(MainWindow, ASettingThatCannotBeReadAloneFallsBackAndIsNamed)
{
    struct Damage
    {
        const char* line;
        const wchar_t* named;
    };
    // fftSize comes twice because it can fail in two ways: 3000 is a number but no power of two,
    // and "many" is no number at all.
    const Damage damages[] = {
        {"fftSize=3000", L"FFT Größe"},
        {"fftSize=many", L"FFT Größe"},
        {"window=blackman", L"FFT Fenster"},
        {"sampleRate=500000", L"Abtastrate"},
        {"device=A microphone unplugged long ago", L"Eingabegerät"},
        {"level=250", L"Level"},
        {"referencePitch=500.0", L"Kammerton"},
        {"target=1 : 4 : 3", L"Stimmziel"},
        {"levelFloor=30", L"Mindestpegel"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.line);
        // Every other setting valid and away from its default; the damaged one last, so it
        // replaces its valid line.
        cMain* main = StartWith(m_main, "fftSize=16384\nwindow=hamming\nsampleRate=44100\nlevel=20\n"
                                        "referencePitch=440.0\ntarget=1 : 3 : 6\nlevelFloor=60\n"
                                        "fineFrequency=1\n" + wxString(damage.line) + "\n");
        const wxString message = main->m_statusBar->GetStatusText(0);
        // The whole message is compared, so it also shows that no second setting was reset along
        // with the damaged one.
        EXPECT_EQ(message, wxString(L"Einstellung zurückgesetzt: ") + damage.named);
        const wxString key = wxString(damage.line).BeforeFirst('=');
        // The checks from here on expect the default for the damaged key and the file's value for
        // the others. For "window=blackman" the size stays 16384 and the window falls back to
        // Hann. A damaged device matches none of these keys, so then every value must be the
        // file's, and the message alone tells of the device.
        EXPECT_EQ(main->m_fftSize, key == "fftSize" ? 65536u : 16384u);
        EXPECT_TRUE(main->m_menuBar->IsChecked(key == "window" ? MenuWindowHann : MenuWindowHamming));
        EXPECT_EQ(main->m_sampleRate, key == "sampleRate" ? 48000u : 44100u);
        EXPECT_EQ(main->m_levelSlider->GetValue(), key == "level" ? 50 : 20);
        EXPECT_EQ(main->m_referencePitch, key == "referencePitch" ? 442.0 : 440.0);
        const std::vector<double> target =
            key == "target" ? std::vector<double>() : std::vector<double>({1.0, 3.0, 6.0});
        EXPECT_EQ(main->m_analysis.m_targetRatios, target);
        EXPECT_EQ(main->m_analysis.m_levelFloor, key == "levelFloor" ? cAnalysis::kNoLevelFloor : 60.0);
        EXPECT_TRUE(main->m_analysis.m_fineFrequency);
        wxRemoveFile(cMain::SettingsPath());
    }

    // Not a settings file at all: each line that does not parse is left out, the rest stays.
    cMain* main = StartWith(m_main, wxString("\x01\x02[[[\nfftSize=8192\n\xff\xfe garbage\n", wxConvISO8859_1));
    // The broken first line must not open a group either: fftSize would then lie inside that group
    // and not be found at the top level, and the size would be the default 65536.
    EXPECT_EQ(main->m_fftSize, 8192u);
    EXPECT_TRUE(main->IsShown());
}

TEST_F(MainWindow, AboutBoxDoesNotHoldTheWindowUp)
{
    // No answer is prepared for a modal dialog here, so a box that waited to be closed would keep
    // this call from returning.
    Command(wxID_ABOUT);
    int ticks = 0;
    m_main->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++ticks; event.Skip(); });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, std::chrono::seconds(5)));
}

TEST_F(MainWindow, ViewsAndTheLastProjectComeBackAtTheNextStart)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Vibraphon.zelomar"));
    // The waterfall is hidden at start and the FFT shown, so the two toggles swap them, and both
    // states differ from the defaults after the restart.
    Toggle(MenuViewWaterfall);
    Toggle(MenuViewFft);
    cMain* main = Restart(m_main);
    EXPECT_EQ(main->GetTitle(), L"Zelomar \u2013 Vibraphon");
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuViewWaterfall));
    EXPECT_TRUE(main->m_mainSizer->IsShown(main->m_waterfallSizer));
    EXPECT_FALSE(main->m_mainSizer->IsShown(main->m_fftSizer));
    EXPECT_TRUE(main->m_itemProject->IsChecked());
    EXPECT_TRUE(main->m_lowerSizer->IsShown(main->m_projectSizer));
    EXPECT_TRUE(main->m_menuBar->IsEnabled(MenuExport));

    // The project view unchecked stays so; a project that is gone is not opened.
    Toggle(MenuViewProject);
    // The project still opens although its view is unchecked: the title names it, so which project
    // is open and whether its view is shown are remembered separately.
    main = Restart(m_main);
    EXPECT_FALSE(main->m_itemProject->IsChecked());
    EXPECT_EQ(main->GetTitle(), L"Zelomar \u2013 Vibraphon");
    // The folder goes while the window still has the project open, so the next start finds a
    // remembered path with nothing behind it and has to come up as if there were no project.
    std::filesystem::remove_all(folder);
    main = Restart(m_main);
    EXPECT_EQ(main->GetTitle(), "Zelomar");
    EXPECT_FALSE(main->m_itemProject->IsEnabled());
}

// Run as a child process by the test below: stores settings as fast as it can until killed.
void WriteSettingsUntilKilled()
{
    // The window is not shown and the loop does not return to the event loop, so the stores come
    // directly from the calls below. Nothing deletes the window, as the process ends only by being
    // killed.
    auto* main = new cMain();
    for (long i = 0;; ++i) {
        // The values alternate so that each call is a real change: even rounds give 440.0 and 1 :
        // 3 : 6, odd ones 441.0 and 1 : 4 : 10. Between the two calls the file rightly holds a
        // mixed pair, such as 441.0 with 1 : 3 : 6.
        main->SetReferencePitch(i % 2 ? 441.0 : 440.0);  // each change is written at once
        main->SetTargetRatios(i % 2 ? std::vector<double>{1.0, 4.0, 10.0} : std::vector<double>{1.0, 3.0, 6.0});
    }
}

TEST(Settings, AKillWhileWritingLeavesTheLastWholeFile)
{
    // The test runs its own program again, and this variable tells the child that it is the
    // writer. Without this branch the child would start children of its own.
    if (std::getenv("ZELOMAR_SETTINGS_WRITER")) {
        WriteSettingsUntilKilled();
        return;
    }
    // The link leads to the running program whatever the working directory and however it was
    // called, so execl gets a full path.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The forked copy shares the parent's connection to the X server, so it must not touch the
        // toolkit. It goes straight on to execl, and the fresh program opens a connection of its
        // own.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("ZELOMAR_SETTINGS_WRITER", "1", 1);
            // Both variables are set after the fork and so reach only the child. Parent and child
            // have to agree on the settings path, since the parent waits for the file that the
            // child writes and then reads it.
            setenv("ZELOMAR_KEEP_CONFIG_HOME", "1", 1);
            // The filter has to name this very test. If the test is renamed and the filter is not,
            // the child runs no test and writes no file, and the wait below times out.
            execl(self.c_str(), self.c_str(), "--gtest_filter=Settings.AKillWhileWritingLeavesTheLastWholeFile",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves at once, without the exit handlers and
            // buffered output that the copy has taken over from the parent.
            _exit(127);
        }
        // Once the file is there, kill at some moment of the writing.
        ASSERT_TRUE(PumpUntil([] { return wxFileExists(cMain::SettingsPath()); }, std::chrono::seconds(20)));
        // The pause grows from 150 ms to 699 ms over the ten rounds, so the kill falls at a
        // different point of the writing each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 61 * round));
        // SIGKILL cannot be caught, so the writer gets no chance to finish or tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Once waitpid returns the child is dead, so the file no longer changes while it is read.
        // It also clears the ended process away.
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        // Read as a plain configuration file and not through cSettingsStore::Load, which replaces
        // unreadable settings by defaults and would so hide a damaged file.
        wxFileConfig config(wxEmptyString, wxEmptyString, cMain::SettingsPath(), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        wxString pitch, target;
        // Read returns false when the key is missing, so an empty target passes only if its entry
        // was written.
        ASSERT_TRUE(config.Read("referencePitch", &pitch));
        ASSERT_TRUE(config.Read("target", &target));
        // The values of one of the writer's stores (its first, at start, has the defaults).
        EXPECT_TRUE(pitch == "440.0" || pitch == "441.0" || pitch == "442.0") << pitch;
        // Pitch and target are checked separately and not as a pair, because a kill between the
        // writer's two calls leaves one value of each round.
        EXPECT_TRUE(target == "1 : 3 : 6" || target == "1 : 4 : 10" || target.empty()) << target;
        // The writer does not change these settings, but each store must contain them, so a
        // missing one would mean that the file is incomplete.
        for (const char* key : {"fftSize", "sampleRate", "window", "level", "height", "customRatios"})
            EXPECT_TRUE(config.HasEntry(key)) << key;
        // The next round waits for the file to exist and would otherwise take this one for the
        // work of its own child.
        wxRemoveFile(cMain::SettingsPath());
    }
}

TEST(MainExit, BeendenStopsTheTimerAndClosesTheWindow)
{
    auto* main = new cMain();
    main->Show();
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*main));
    bool timerStoppedFirst = false;
    // Bound last and therefore asked first, so it sees the timer as the menu command left it,
    // before the window's own close handler runs. Skip then lets that handler close the window.
    main->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        timerStoppedFirst = !main->m_timer->IsRunning();
        event.Skip();
    });
    wxCommandEvent event(wxEVT_MENU, MenuExit);
    main->ProcessWindowEvent(event);
    // Can be checked without running the event loop, because both the menu command and the close
    // event are handled within ProcessWindowEvent. If no close event comes, the flag is still
    // false.
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(main) == wxNOT_FOUND;
    }));
}

// Enter in a dialog's text field presses its "Ok", as in every other program: each dialog
// answered with a real key press, through the X server.
TEST_F(MainWindow, EnterInATextFieldPressesOkInEveryDialog)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Enter.zelomar"));
    // "Speichern" is disabled until a capture is shown, so a strike has to be taken before the
    // first case.
    ASSERT_TRUE(Strike(BarCapture()));
    // Filled by FindBar in the last two cases, whose lambdas hold it by reference.
    cBar bar;
    struct Case
    {
        const char* dialog;
        int command;
        // Types into a single-line field of the dialog and gives it back.
        std::function<wxWindow*(wxDialog&)> type;
        // Asked after the dialog has closed: whether the typed value has arrived in the window or
        // its project, and not merely in the field.
        std::function<bool()> taken;
    };
    // "Speichern" asks for the bar's name only while no bar is on the bench: first.
    const Case cases[] = {
        {"Anschlag speichern", MenuSave,
         [](wxDialog& d) {
             // The casts in these cases are unchecked, so the command in a row must open exactly
             // the dialog its lambda expects.
             auto& dialog = static_cast<cDlgStoreStrike&>(d);
             dialog.SetValue("A4");
             return static_cast<wxWindow*>(dialog.m_nameField);
         },
         [&] { return m_main->m_projectPanel->m_barNames == std::vector<std::string>{"A4"}; }},
        {"Kammerton", MenuReferencePitch,
         [](wxDialog& d) {
             auto& dialog = static_cast<cDlgReferencePitch&>(d);
             // Typed with a decimal comma, as is usual in German, and expected to arrive as 441.5.
             TypePitch(dialog, "441,5", false);
             return static_cast<wxWindow*>(dialog.m_pitchField);
         },
         [&] { return m_main->m_referencePitch == 441.5; }},
        {"Eigene Verhältnisse", MenuTargetCustom,
         [](wxDialog& d) {
             auto& dialog = static_cast<cDlgTargetRatios&>(d);
             dialog.m_ratioField->SetValue("1 : 3 : 7");
             return static_cast<wxWindow*>(dialog.m_ratioField);
         },
         [&] { return m_main->m_analysis.m_targetRatios == std::vector<double>{1.0, 3.0, 7.0}; }},
        {"Neuer Stab", MenuNewBar,
         [](wxDialog& d) {
             auto& dialog = static_cast<cDlgBar&>(d);
             dialog.m_nameField->SetValue("G4");
             return static_cast<wxWindow*>(dialog.m_nameField);
         },
         [&] { return m_main->m_project->FindBar("G4", bar); }},
        {"Stab", MenuBar,
         [](wxDialog& d) {
             // Depends on the case before it: the dialog opens for the new bar G4, and its width
             // is what changes. In the check below, FindBar has to come first, as it fills bar
             // before the width is read.
             auto& dialog = static_cast<cDlgBar&>(d);
             dialog.m_widthField->SetValue("61");
             return static_cast<wxWindow*>(dialog.m_widthField);
         },
         [&] { return m_main->m_project->FindBar("G4", bar) && bar.width == 61.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        bool pressed = false;
        bool closed = false;
        AnswerNextModal([&](wxDialog& dialog) {
            wxWindow* field = c.type(dialog);
            // The key goes to whichever window has the focus, so it is pressed only if the field
            // really got it.
            pressed = zelomar::test::Focus(field) && zelomar::test::PressKey(WXK_RETURN);
            // The key press comes back as an event from the X server, so events have to be handled
            // here, inside the dialog's modal loop, before it can close.
            closed = PumpUntil([&] { return !dialog.IsModal(); }, std::chrono::seconds(5));
            // If Enter did nothing, the dialog is cancelled so that Command returns, and the test
            // fails on closed instead of hanging.
            if (!closed)
                dialog.EndModal(wxID_CANCEL);
        });
        // Applies to the custom target, a radio item, whose mark a real click would have set
        // before the command arrives.
        if (m_main->m_menuBar->FindItem(c.command)->IsCheckable())
            m_main->m_menuBar->Check(c.command, true);
        Command(c.command);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(c.taken());
    }
    std::filesystem::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the toolkit does not get to
    // see them. The toolkit has to be running before the tests start, since they create windows.
    zelomar::test::StartToolkit(argc, argv, [] { return new cApp; });
    return RUN_ALL_TESTS();
}
