/*
 * Drives the real main window through the toolkit's event loop and checks what its menus, dialogs,
 * plots, tables, recorder and project files then hold. The fixture opens a window without stored
 * settings for its tests. Strikes reach that window as finished captures handed to the recorder,
 * as sound files, or as audio played from a second thread. After each action the tests pump events
 * until a condition holds, because drawing, layout and analysis come later than the call that
 * causes them, and then read the window's own members. The warnings of GTK gather in one list for
 * the process, which the fixture empties before a window and compares with nothing after it. The
 * toolkit must be running before the first test, which `main` at the end sees to.
 */
#include "app/App.h"
#include "app/BenchPanel.h"
#include "app/CommandLine.h"
#include "app/DlgBar.h"
#include "app/DlgGuide.h"
#include "app/DlgReferencePitch.h"
#include "app/DlgStepMade.h"
#include "app/DlgStoreStrike.h"
#include "app/DlgTargetRatios.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "app/ReadingPanel.h"
#include "app/SettingsStore.h"
#include "dsp/Reader.h"
#include "audio/AudioRecorder.h"
#include "app/DlgInputDevice.h"
#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Signals.h"
#include "support/Bars.h"
#include "plot/BarView.h"
#include "plot/InstrumentChart.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "project/Project.h"
#include "support/Audio.h"
#include "support/Keys.h"
#include "support/MainDriver.h"
#include "support/Pixels.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sndfile.h>
#include <sqlite3.h>
#include <wx/dcclient.h>
#include <wx/file.h>
#include <wx/fileconf.h>
#include <wx/dcmemory.h>
#include <wx/statbox.h>
#include <wx/stockitem.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zelomar::test::ArchedProfile;
using zelomar::test::MarimbaBar;
using zelomar::test::ShapedBar;


using zelomar::test::AnswerNextModal;
using zelomar::test::DestroyAndWait;
using zelomar::test::Pump;
using zelomar::test::PumpUntil;

// The cast is unchecked: it holds because `main` hands the toolkit a factory that makes a `cApp`,
// so `wxTheApp` is one. Before the toolkit has started there is no such object to refer to.
cApp& App()
{
    return *static_cast<cApp*>(wxTheApp);
}

// Turns plain literals into toolkit strings through the iterator constructor of the vector, one
// conversion for an element, so that axis labels and list entries can be compared as a whole with
// `==`.
std::vector<wxString> Texts(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

// Runs the program's own start, `OnInit`, instead of building the window directly, so this is the
// test that covers the application object as well. The values checked are those of a start that
// finds no stored settings; the window is closed again at the end, since the tests after it make
// their own.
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

    EXPECT_EQ(main->m_sampleRate, 48000u);
    EXPECT_EQ(main->m_fftSize, 65536u);
    EXPECT_EQ(main->m_noteTable->m_referencePitch, 442.0);
    EXPECT_EQ(main->m_fft->m_sampleRate, 48000);
    EXPECT_EQ(main->m_fft->m_fftSize, 65536u);
    // The size is asserted before the element is read, so a window function of the wrong length
    // ends the test here and does not index outside the vector.
    ASSERT_EQ(main->m_fft->m_window.size(), 65536u);
    // The first coefficient tells the window functions apart: Hann begins at 0.5 - 0.5 = 0,
    // Hamming at 0.54 - 0.46 = 0.08 and the rectangle at 1. Later tests recognise the window in
    // use by the same sample.
    EXPECT_EQ(main->m_fft->m_window[0], 0.0f);  // Hann
    EXPECT_EQ(main->m_recorder->m_captureLength, 65536);
    // The threshold is the slider's position divided by 100: 50 gives 0.5. It is read with
    // `load()` because the recorder keeps it as an atomic value.
    EXPECT_EQ(main->m_recorder->m_threshold.load(), 0.5f);
    EXPECT_EQ(main->m_timer->GetId(), cMain::kTimerId);
    EXPECT_EQ(main->m_timer->GetInterval(), 10);
    EXPECT_TRUE(main->m_timer->IsRunning());
    EXPECT_FALSE(main->m_timer->IsOneShot());

    // The timer ticks into the window while the event loop runs.
    int ticks = 0;
    // `Skip()` passes the event on, so the window's own timer handler still runs after the count.
    // The lambda holds a reference to a local variable; the window is therefore closed and gone
    // before this test returns.
    main->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++ticks; event.Skip(); });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }, std::chrono::seconds(5)));

    // A forced close cannot be vetoed, but the toolkit deletes a top-level window only later, in
    // idle time. The loop below therefore runs the idle processing itself and waits until the
    // window has left the toolkit's list of top-level windows.
    main->Close(true);
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(main) == wxNOT_FOUND;
    }));
    // The window has deleted itself by now, so the application's pointer would refer to freed
    // memory; the check for null at the top of this test needs it cleared as well.
    app.m_mainWindow = nullptr;
}

// What GTK and GDK warn of from now on, in this process; the writer can be set only once.
// Others stay out: dconf warns that it cannot store the file dialog's state without a
// session bus, which says nothing of the window.
std::vector<std::string>& GtkWarnings()
{
    // One list for the whole process, handed out by reference: the fixture empties it before a
    // test and reads it afterwards. Being static, it can also be reached from the log writer
    // below, which may capture nothing because GLib takes a plain function pointer.
    static std::vector<std::string> warnings;
    // A static local variable is initialised once, at the first call. That ties the installation
    // of the writer to the first use of this function and keeps later calls from installing it
    // again; the value itself carries no meaning.
    static const bool listening = [] {
        g_log_set_writer_func(
            [](GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
                std::string domain;
                std::string message;
                // A structured log message comes as an array of key and value pairs. Domain and
                // text are collected from the whole array first, because the decision below needs
                // both and the loop assumes no order of the fields.
                for (gsize f = 0; f < count; ++f) {
                    const std::string key = fields[f].key;
                    if (key == "GLIB_DOMAIN")
                        domain = static_cast<const char*>(fields[f].value);
                    else if (key == "MESSAGE")
                        message = static_cast<const char*>(fields[f].value);
                }
                // The level is a set of bits that can hold flags beside the severity, so it is
                // masked and not compared for equality. Critical messages count like warnings;
                // messages below these two levels are left out of the list.
                if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) && (domain == "Gtk" || domain == "Gdk"))
                    warnings.push_back(domain + ": " + message);
                // What was collected is still passed on, so a message appears in the test's output
                // as it would without this writer, including those of other domains.
                return g_log_writer_default(level, fields, count, nullptr);
            },
            nullptr, nullptr);
        return true;
    }();
    (void)listening;
    return warnings;
}

// The base of nearly the whole file: one new window for a test, shown and drawn before the test
// body starts, and destroyed after it. Its helpers split what a user does in one move into what
// the toolkit does, setting a check mark and sending the command. Tests that restart the program
// replace `m_main`, and the teardown then destroys the window that is current.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before the window exists, so that warnings raised while it is built and first laid
        // out count against this test, and those of an earlier test do not.
        GtkWarnings().clear();
        // Every window here starts as on a first run.
        wxRemoveFile(cMain::SettingsPath());
        // The settings file has to be gone by now, because the window takes its start values from
        // it while it is built. The pointer is a plain one: a toolkit window is not deleted by its
        // holder but destroyed, which the teardown does.
        m_main = new cMain();
        m_main->Show();
        // Sizes, fonts and plot areas are final only after the first drawing, so tests that read
        // them right at their start depend on this wait.
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    }

    // The window is destroyed first and the warnings are compared second, which makes a warning
    // raised during the destruction fail the test too.
    void TearDown() override
    {
        EXPECT_TRUE(DestroyAndWait(m_main));
        // At no size and in no state a test tries may GTK warn: it does where the layout
        // gives a widget less than it needs.
        EXPECT_EQ(GtkWarnings(), std::vector<std::string>());
    }

    // True means that the window has taken the capture, not that it shows it: 1000 samples at an
    // FFT size of 65536 are taken as well, and leave the strike shown as it was.
    bool Strike(const std::vector<double>& capture) { return zelomar::test::HandOver(*m_main, capture); }

    // Reads the first three columns only, note, frequency and cents. The result therefore stays
    // comparable when a tuning target, the uncertainty or the decay time adds columns to their
    // right; `AllRows` further down reads the full width.
    std::vector<std::vector<wxString>> Rows() const
    {
        std::vector<std::vector<wxString>> rows;
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
            rows.emplace_back();
            for (unsigned c = 0; c < 3; ++c)
                rows.back().push_back(m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c));
        }
        return rows;
    }

    // Sends the command and nothing else. The check mark of a check or radio item is not moved by
    // it, so tests set the mark with `Check` beforehand where the handler reads it.
    void Command(int id) { zelomar::test::SendMenu(*m_main, id); }

    // What the toolkit does when the user picks a check item.
    void Toggle(int id)
    {
        // The mark is turned over before the command is sent, in the toolkit's own order, so the
        // handler finds the new state in the menu. Sent the other way round, the command would
        // apply the old state.
        m_main->m_menuBar->Check(id, !m_main->m_menuBar->IsChecked(id));
        Command(id);
    }

    void MoveSlider(int value) { zelomar::test::MoveSlider(*m_main, value); }

    // The height of the drawn frame around the group in pixels, which is what the tests of the
    // layout compare; the sizer itself is not what is seen.
    int GroupHeight(wxStaticBoxSizer* group) const
    {
        return group->GetStaticBox()->GetSize().GetHeight();
    }

    cMain* m_main = nullptr;
};

// Decaying partials at the centres of bins b, 4 b and 10 b of 65536, as a bar with the
// partials of a marimba bar gives; with b = 600 at 48 kHz, a bar at A4 - 10 cents.
std::vector<double> BarCapture(std::size_t n = 65536, double bin = 600.0)
{
    // The divisor of the sine stays 65536 whatever `n` is, so `bin` counts bins of a 65536-point
    // FFT and the pitch does not depend on the length: bin 600 is 600 x 48000 / 65536 = 439.453125
    // Hz for a short capture as well. Amplitudes fall as 1, 1/2, 1/3 and the decay rates are 1, 2
    // and 3 per second.
    std::vector<double> x(n);
    const double bins[] = {bin, 4.0 * bin, 10.0 * bin};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        double v = 0.0;
        for (int p = 0; p < 3; ++p)
            v += std::exp(-t * (1.0 + p)) * std::sin(2.0 * M_PI * bins[p] * static_cast<double>(i) / 65536.0) / (p + 1);
        // Rounded to steps of 1/32768, the samples are values a 16-bit file can hold, so storing
        // or saving loses nothing and captures can be compared for equality. The sum stays below
        // full scale: 0.5 x (1 + 1/2 + 1/3) is about 0.92.
        x[i] = std::round(0.5 * v * 32768.0) / 32768.0;
    }
    return x;
}

// The picture is read from the root window at the place of `window`, so it shows whatever lies
// there on the screen. The caller has to pump until the window is drawn, and a window reaching
// past the screen's edge gives no whole picture. A missing picture ends only this helper, not the
// test that called it.
void SaveScreenshot(wxWindow* window, const char* name)
{
    // The pixels as the X server has them now: a blit from a screen DC came from a copy of
    // the screen kept since the process's first picture.
    const wxRect rect = window->GetScreenRect();
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    ASSERT_NE(pixels, nullptr);
    const wxString path = wxString(ZELOMAR_SCREENSHOT_DIR "/") + name;
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.utf8_str(), "png", nullptr, nullptr)) << path;
    // The pixel buffer comes with a reference that belongs to the caller, so it is given back here
    // after the file is written.
    g_object_unref(pixels);
}

// The identifiers by which other tools reach the menu items.
static_assert(MenuNew == 1001 && MenuOpen == 1002 && MenuSave == 1003 && MenuExit == 1004 &&
              MenuExport == 1005 && MenuViewProject == 1204);
static_assert(MenuOpenRecording == 1006 && MenuSaveRecording == 1007);
// Ten items for ten sizes. The exponent of the size is the identifier less 1099: 1110 stands for
// 2^11 = 2048 points, 1115 for 2^16 = 65536 and 1119 for 2^20 = 1048576. Tests below write
// `MenuFftSizeFirst + 6` for 1116, that is 131072 points, so the identifiers must stay
// consecutive.
static_assert(MenuInputDevice == 1101 && MenuFftSizeFirst == 1110 && MenuFftSizeLast == 1119);
static_assert(MenuWindowRectangular == 1120 && MenuWindowHann == 1121 && MenuWindowHamming == 1122);
static_assert(MenuViewLiveAudio == 1201 && MenuViewFft == 1202 && MenuViewWaterfall == 1203);
static_assert(MenuFineFrequency == 1130 && MenuFloorOff == 1131 && MenuFloor60 == 1132 &&
              MenuFloor40 == 1133 && MenuFloor20 == 1134);
static_assert(MenuRetriggerAfterTail == 1136);
static_assert(MenuReferencePitch == 1140 && MenuTargetNone == 1150 && MenuTargetMarimba == 1151 &&
              MenuTargetXylophone == 1152 && MenuTargetCustom == 1153);

// Pins the menus of a window without project or strike: labels, help texts, marks and which items
// are off. Items that need something to work on, a capture or an open project, are disabled here
// and are checked again in the tests that supply it.
TEST_F(MainWindow, MenusAtStart)
{
    wxMenuBar* bar = m_main->m_menuBar;
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Datei");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Einstellungen");
    EXPECT_EQ(bar->GetMenuLabelText(2), "Ansicht");
    EXPECT_EQ(bar->GetMenuLabelText(3), L"Über");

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
        // A row without a help text would be compared with the toolkit's stock text for that
        // identifier. A label with its ampersand and key is not compared: the item's label text
        // comes without both.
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
        // The label is the number of points worked out from the identifier, so a gap or a swap in
        // the ten items shows as a wrong label here.
        EXPECT_EQ(item->GetItemLabelText(), wxString::Format("%d", 1 << (id - 1099)));
        EXPECT_EQ(item->IsChecked(), id == MenuFftSize65536) << id;
    }
    // "Einstellungen": the device, the FFT, how partials are read, what they are read against.
    const wxMenuItemList& settingsItems = m_main->m_menuSettings->GetMenuItems();
    // The toolkit's list has no index access of the kind used below, so the pointers are copied
    // into a vector. The items still belong to the menu.
    std::vector<wxMenuItem*> settings(settingsItems.begin(), settingsItems.end());
    ASSERT_EQ(settings.size(), 11u);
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
    // The two items just checked are taken out of the copied vector, not out of the menu. What
    // follows moves up by two: "Mindestpegel" goes from index 5 to 3 and "Toleranz" from 10 to 8,
    // which are the indices used from here on.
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

    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowRectangular)->GetItemLabelText(), "Rechteck");
    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowHann)->GetItemLabelText(), "Hanning");
    EXPECT_EQ(m_main->m_menuFftWindow->FindItem(MenuWindowHamming)->GetItemLabelText(), "Hamming");
    EXPECT_TRUE(m_main->m_menuFftWindow->IsChecked(MenuWindowHann));
    EXPECT_EQ(m_main->m_statusBar->GetName(), "status_line");
    // Field 0 for help texts and warnings, field 1 for the range the detector sees.
    EXPECT_EQ(m_main->m_statusBar->GetFieldsCount(), 2);
}

// Records the window before the first strike: which groups are shown and how they share the
// height, the texts that stand for no reading, and the axes of both plots. Later tests compare
// against these start values, for instance the label "-" after the strike shown has been deleted.
TEST_F(MainWindow, GroupsTextsAndPlotsAtStart)
{
    SaveScreenshot(m_main, "screenshot-start.png");

    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_waterfallSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_peaksSizer));
    EXPECT_FALSE(m_main->m_waterfallSizer->GetStaticBox()->IsShown());
    // The three visible groups share the height equally; two pixels are allowed because a height
    // that does not divide by three leaves a remainder.
    const int live = GroupHeight(m_main->m_liveAudioSizer);
    EXPECT_NEAR(GroupHeight(m_main->m_fftSizer), live, 2);
    EXPECT_NEAR(GroupHeight(m_main->m_peaksSizer), live, 2);

    EXPECT_EQ(m_main->m_levelText->GetLabel(), " 0.50");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "-");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "- cent");
    EXPECT_EQ(m_main->m_noteText->GetFont().GetPointSize(), 52);
    EXPECT_EQ(m_main->m_noteText->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(m_main->m_centText->GetFont().GetPointSize(), 20);
    EXPECT_EQ(m_main->m_levelSlider->GetValue(), 50);
    EXPECT_EQ(m_main->m_levelSlider->GetMin(), 0);
    EXPECT_EQ(m_main->m_levelSlider->GetMax(), 100);
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 3u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(0)->GetTitle(), "Note");
    EXPECT_EQ(m_main->m_peakList->GetColumn(1)->GetTitle(), "Frequenz");
    EXPECT_EQ(m_main->m_peakList->GetColumn(2)->GetTitle(), "Cent");
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);
    // The plots belong to the frame, the controls to their group boxes.
    EXPECT_EQ(m_main->m_liveAudioPlot->GetParent(), m_main);
    EXPECT_EQ(m_main->m_fftPlot->GetParent(), m_main);
    EXPECT_EQ(m_main->m_levelSlider->GetParent(), m_main->m_liveAudioSizer->GetStaticBox());
    EXPECT_EQ(m_main->m_peakList->GetParent(), m_main->m_peaksSizer->GetStaticBox());

    const cPlot& live_ = *m_main->m_liveAudioPlot;
    ASSERT_EQ(live_.m_series.size(), 2u);
    // Without a capture the waveform is a flat line over the time one would last: 65536 samples at
    // 48 kHz are 1.365 s. The second series is the trigger level, two points at 0.5 from edge to
    // edge.
    EXPECT_EQ(live_.m_series[0].m_points, (std::vector<std::pair<double, double>>{{0.0, 0.0}, {65536 / 48000.0, 0.0}}));
    EXPECT_EQ(live_.m_series[1].m_points, (std::vector<std::pair<double, double>>{{0.0, 0.5}, {65536 / 48000.0, 0.5}}));
    EXPECT_EQ(live_.m_series[1].m_pen.GetColour(), wxColour(120, 120, 120));
    EXPECT_DOUBLE_EQ(live_.m_xMax, 1.3653333333333333);
    EXPECT_EQ(live_.m_yMin, -1.0);
    EXPECT_EQ(live_.m_yMax, 1.0);
    EXPECT_EQ(live_.m_yLabels, Texts({"-1.00", "0.00", "1.00"}));
    EXPECT_EQ(live_.m_backgroundColour, *wxWHITE);

    const cPlot& fft = *m_main->m_fftPlot;
    ASSERT_EQ(fft.m_series.size(), 2u);
    EXPECT_TRUE(fft.m_series[0].m_points.empty());
    EXPECT_EQ(fft.m_series[1].m_pen.GetColour(), wxColour(0, 0, 255));
    EXPECT_TRUE(fft.m_logX);
    EXPECT_TRUE(fft.m_logY);
    EXPECT_EQ(fft.m_xMin, 24.0);
    EXPECT_EQ(fft.m_xMax, 24000.0);
    EXPECT_EQ(fft.m_yLabels, Texts({"+1e-03", "+1e-02", "+1e-01", "+1e+00", "+1e+01", "+1e+02"}));
    // Six labels at equal steps on a logarithmic axis of three decades, so one step is a factor of
    // 10^0.6, about 3.98: 24, 96, 380, 1514, 6028 and 24000 Hz, each printed with one digit.
    EXPECT_EQ(fft.m_xLabels, Texts({"+2e+01", "+1e+02", "+4e+02", "+2e+03", "+6e+03", "+2e+04"}));
}

// Follows one capture through the whole chain: table, large note, waveform, spectrum and level
// line. The input lies exactly on bin centres, so the reading without fine frequency is exact and
// its texts can be given in full.
TEST_F(MainWindow, AStrikeBecomesNamedPartials)
{
    MoveSlider(73);
    ASSERT_TRUE(Strike(BarCapture()));

    // Bin 600 is 439.45 Hz, 10.00 cents below A4 at 442 Hz, and four times that lies as far below
    // A6. The third partial, 4394.53 Hz, is nearer to the semitone above C8, but names end at C8
    // without a tuning target, so it reads C8 and 76.31 cents.
    EXPECT_EQ(Rows(), (std::vector<std::vector<wxString>>{
                          {"A4", "439.45 Hz", "-10.00 Cent"},
                          {"A6", "1757.81 Hz", "-10.00 Cent"},
                          {"C8", "4394.53 Hz", "+76.31 Cent"},
                      }));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    // Red, because 10 cents is outside the 5 cents within which a note counts as in tune.
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(m_main->m_centText->GetLabel(), "-10.00 Cent");

    const cPlotSeries& wave = *m_main->m_liveAudioSeries;
    EXPECT_EQ(wave.m_pointCount, 65536);
    EXPECT_EQ(wave.m_xMin, 0.0);
    // Compared for equality, so the arithmetic is the number of samples times the sample period;
    // the quotient 65536 / 48000 could differ from it in the last bit.
    EXPECT_EQ(wave.m_xMax, 65536 * (1.0 / 48000.0));
    EXPECT_EQ(wave.m_yMin, -1.0);
    EXPECT_EQ(wave.m_yMax, 1.0);
    EXPECT_EQ(m_main->m_liveAudioPlot->m_series[0].m_pointCount, 65536);

    const cPlotSeries& spectrum = *m_main->m_fftSeries;
    EXPECT_EQ(spectrum.m_pointCount, 32768);
    // Bin 600 times the bin width of 48000 / 65536 Hz. The width is a number of few binary digits,
    // so the product is exact and equality may be asked for.
    EXPECT_EQ(spectrum.m_points[600].first, 439.453125);
    EXPECT_EQ(spectrum.m_xMin, 1.0);
    // With data the axis widens to whole decades, 1 to 100000 Hz, where the empty plot had 24 to
    // 24000 Hz. The labels below therefore fall on powers of ten.
    EXPECT_EQ(spectrum.m_xMax, 100000.0);
    EXPECT_GT(spectrum.m_yMax, 1000.0);
    EXPECT_EQ(m_main->m_fftPlot->m_xLabels,
              Texts({"+1e+00", "+1e+01", "+1e+02", "+1e+03", "+1e+04", "+1e+05"}));

    // The level line follows the slider's position with every capture.
    EXPECT_EQ(m_main->m_levelSeries->m_points,
              (std::vector<std::pair<double, double>>{{0.0, 0.73f}, {65536 / 48000.0, 0.73f}}));
    EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, m_main->m_levelSeries->m_points);
}

// Counts paints, since a capture changes several series at once and could ask for a repaint with
// each of them. Afterwards the border pixels of both plots are read from the screen: a label that
// reached the edge would have been cut there.
TEST_F(MainWindow, ACaptureRepaintsEachVisiblePlotOnceWithEveryLabelWhole)
{
    std::map<cPlot*, int> paints;
    // The plot is captured by value, the map by reference: each handler counts for its own plot.
    // `Skip()` lets the plot's paint handler run, without which nothing would be drawn.
    for (cPlot* plot : {m_main->m_liveAudioPlot, m_main->m_fftPlot})
        plot->Bind(wxEVT_PAINT, [&paints, plot](wxPaintEvent& event) { ++paints[plot]; event.Skip(); });
    // Whatever a paint is asked for, it comes within the ticks that follow: drawn once, and
    // then five more ticks without a paint.
    auto settle = [&] {
        // An assertion inside the lambda leaves only the lambda, so a failed wait is reported but
        // the test goes on.
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    };
    settle();
    // Paints still owed from the start of the window are over by now and are struck from the
    // count, so that exactly one paint per plot can be asked for after the strike.
    paints.clear();
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(PumpUntil([&] { return paints[m_main->m_liveAudioPlot] > 0 && paints[m_main->m_fftPlot] > 0; }));
    // The first paint has come; five more ticks give a second one the time to show itself before
    // the counts are compared with 1.
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(paints[m_main->m_liveAudioPlot], 1);
    EXPECT_EQ(paints[m_main->m_fftPlot], 1);

    // What the screen shows: no label's ink on the outermost pixels of either plot.
    for (cPlot* plot : {m_main->m_liveAudioPlot, m_main->m_fftPlot}) {
        const wxSize size = plot->GetClientSize();
        // Copies the plot's pixels from the screen into an image instead of drawing it anew, so
        // the check sees what the user sees.
        const wxImage image = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) {
            wxClientDC client(plot);
            dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
        });
        for (int x = 0; x < size.x; ++x) {
            // The background is white, so anything other than 255 in the first or last row is ink
            // of a label or line. The loop after this one does the same for the first and last
            // column.
            ASSERT_TRUE(zelomar::test::IsGrey(image, x, 0, 255, 255)) << x;
            ASSERT_TRUE(zelomar::test::IsGrey(image, x, size.y - 1, 255, 255)) << x;
        }
        for (int y = 0; y < size.y; ++y) {
            ASSERT_TRUE(zelomar::test::IsGrey(image, 0, y, 255, 255)) << y;
            ASSERT_TRUE(zelomar::test::IsGrey(image, size.x - 1, y, 255, 255)) << y;
        }
    }

    // A hidden plot is not painted; shown again, it is.
    Toggle(MenuViewFft);
    settle();
    paints.clear();
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(PumpUntil([&] { return paints[m_main->m_liveAudioPlot] > 0; }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(paints[m_main->m_liveAudioPlot], 1);
    // Hidden, the plot has taken no paint although the same capture reached the window; switching
    // it on again must bring a paint of its own, without a further strike.
    EXPECT_EQ(paints[m_main->m_fftPlot], 0);
    Toggle(MenuViewFft);
    EXPECT_TRUE(PumpUntil([&] { return paints[m_main->m_fftPlot] > 0; }));
}

// The plot area of a plot drawn at its size on screen.
cPlot::Area AreaOnScreen(cPlot* plot)
{
    // The margins of a plot depend on how wide its labels are in the font of the device it is
    // drawn on, so the area is measured on a bitmap of the plot's real size. The bitmap is
    // declared before the device context and so outlives it.
    const wxSize size = plot->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    return plot->PlotArea(dc);
}

// Ties the waterfall to the spectrum beside it: same left and right edge, the brightest column of
// a partial under its peak, and a fading that matches the decay the strike was made with. It also
// checks that a hidden waterfall is not computed and is filled from the capture shown once it
// appears.
TEST_F(MainWindow, TheWaterfallShowsEachPartialUnderItsPeakFadingAtItsRate)
{
    // Unchecked and hidden at start; checked, shown and computed from the next capture on.
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuViewWaterfall));
    EXPECT_FALSE(m_main->m_menuBar->IsChecked(MenuViewWaterfall));
    EXPECT_FALSE(m_main->m_waterfall->IsShown());
    const cPlot::Area alone = AreaOnScreen(m_main->m_fftPlot);
    // Index 48 of the note table is A4, so 51 is three semitones higher: C5, 442 x 2^(3/12) =
    // 525.6 Hz.
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    const std::vector<signals::Partial> bar = {
        {c5, 0.5, 1.0}, {4.0 * c5, 0.25, 3.0}, {10.0 * c5, 0.12, 6.0}};
    const std::vector<double> strike = signals::Strike(bar, 131072, 90.0, 2);
    // Item 1116 stands for 2^17 = 131072 points, the length of the strike just made. A capture
    // shorter than the FFT size would be dropped.
    Command(MenuFftSizeFirst + 6);
    ASSERT_TRUE(Strike(strike));
    EXPECT_EQ(m_main->m_waterfall->m_sonogram.m_frames, 0u) << "not computed while hidden";
    EXPECT_EQ(AreaOnScreen(m_main->m_fftPlot).left, alone.left);

    Toggle(MenuViewWaterfall);
    EXPECT_TRUE(m_main->m_waterfall->IsShownOnScreen());
    // Frames of 4096 samples every 2048: (131072 - 4096) / 2048 = 62 steps after the first frame,
    // so 63 frames.
    EXPECT_EQ(m_main->m_waterfall->m_sonogram.m_frames, (131072u - 4096u) / 2048u + 1u)
        << "the capture shown, once it can be seen";
    const cPlot::Area spectrum = AreaOnScreen(m_main->m_fftPlot);
    const cPlot::Area waterfall = AreaOnScreen(m_main->m_waterfall);
    // Both plots take the same margins, which makes one column mean one frequency in both. Without
    // that the comparison of columns further down would have no ground.
    EXPECT_EQ(waterfall.left, spectrum.left);
    EXPECT_EQ(waterfall.right, spectrum.right);

    // Each partial: its brightest column in the waterfall is the column of its peak in the
    // spectrum as drawn.
    const wxSize size = m_main->m_fftPlot->GetClientSize();
    const wxImage drawn = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { m_main->m_fftPlot->Render(dc); });
    const wxImage levels = m_main->m_waterfall->LevelImage(waterfall);
    const cSonogram& s = m_main->m_waterfall->m_sonogram;
    // Turns a pixel back into a level by looking its colour up among the 256 colours of the scale:
    // the last one is 0 dB, the first one `kRangeDb` below. A colour that is not on the scale
    // gives -1000 dB, which fails the comparisons that follow instead of passing by chance.
    auto level = [&](int x, int row) {
        const wxColour pixel(levels.GetRed(x, row), levels.GetGreen(x, row), levels.GetBlue(x, row));
        for (int k = 0; k < 256; ++k) {
            if (cWaterfall::LevelColour(k / 255.0) == pixel)
                return (k / 255.0 - 1.0) * cWaterfall::kRangeDb;
        }
        return -1000.0;
    };
    // A tenth of the capture is 13107 samples, which is 6 whole hops of 2048; two more give row 8,
    // whose frame starts at sample 16384 and so lies behind that tenth. Levels read there are
    // those of the partial at its loudest.
    const std::size_t early = 131072 / 10 / s.m_hop + 2;
    for (const signals::Partial& p : bar) {
        // Pixels per decade of the frequency axis. The column expected for a partial is this times
        // the decades between the axis minimum and its frequency, counted from the left edge of
        // the plot area.
        const double q = (spectrum.right - spectrum.left) /
                         (std::log10(m_main->m_fftPlot->m_xMax) - std::log10(m_main->m_fftPlot->m_xMin));
        const int expected = static_cast<int>(q * (std::log10(p.frequency) - std::log10(m_main->m_fftPlot->m_xMin)));
        int peak = -1, top = size.y;
        // Six columns to either side of the expected one are searched for the highest red pixel;
        // pixel rows count downwards, so the highest is the smallest `y`. That column is where the
        // spectrum as drawn has its peak.
        for (int x = expected - 6; x <= expected + 6; ++x) {
            for (int y = 0; y < size.y; ++y) {
                if (zelomar::test::IsRed(drawn, x + spectrum.left, y) && y < top) {
                    top = y;
                    peak = x;
                }
            }
        }
        int brightest = -1;
        for (int x = expected - 6; x <= expected + 6; ++x) {
            // Only a strictly higher level replaces the column found so far, so among equally
            // bright columns the leftmost one is kept.
            if (brightest < 0 || level(x, static_cast<int>(early)) > level(brightest, static_cast<int>(early)))
                brightest = x;
        }
        EXPECT_EQ(brightest, peak) << p.frequency << " Hz";
        // Fading: over a second, 20 log10(e) dB per unit of decay.
        const auto later = early + static_cast<std::size_t>(48000 / s.m_hop);
        const double seconds = static_cast<double>((later - early) * s.m_hop) / 48000.0;
        const double slope = (level(brightest, static_cast<int>(later)) - level(brightest, static_cast<int>(early))) / seconds;
        // A decay of 3 per second must fall by 26.1 dB in a second. Allowed are 10 percent of that
        // and 0.7 dB more, since levels read back from colours come in steps of 1/255 of the
        // range.
        EXPECT_NEAR(slope, -8.686 * p.decay, 0.1 * 8.686 * p.decay + 0.7) << p.frequency << " Hz";
    }

    // What the screen shows: the image between the labels, time running down.
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    const wxSize wsize = m_main->m_waterfall->GetClientSize();
    const wxImage screen = zelomar::test::RenderToImage(wsize.x, wsize.y, [&](wxDC& dc) {
        wxClientDC client(m_main->m_waterfall);
        dc.Blit(0, 0, wsize.x, wsize.y, &client, 0, 0);
    });
    const auto [imageTop, imageBottom] = m_main->m_waterfall->ImageRows(waterfall);
    EXPECT_GE(imageTop, waterfall.top);
    EXPECT_LE(imageBottom, waterfall.bottom);
    // The labels run from bottom to top, so the first one is the end of the capture, 131072 /
    // 48000 = 2.73 s, and the last one its start.
    EXPECT_EQ(m_main->m_waterfall->m_yLabels.front(), "2.73 s");
    EXPECT_EQ(m_main->m_waterfall->m_yLabels.back(), "0.00 s");
    for (int x = 0; x < wsize.x; ++x)
        ASSERT_TRUE(zelomar::test::IsGrey(screen, x, 0, 255, 255)) << x;
    // For the picture, the waterfall gets the waveform's room.
    Toggle(MenuViewLiveAudio);
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    SaveScreenshot(m_main, "screenshot-waterfall.png");

    // Silence and full scale: drawn without fault; unchecked again, hidden.
    ASSERT_TRUE(Strike(std::vector<double>(131072, 0.0)));
    std::vector<double> loud(131072);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = (i / 5) % 2 ? 1.0 : -1.0;
    ASSERT_TRUE(Strike(loud));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    Toggle(MenuViewWaterfall);
    EXPECT_FALSE(m_main->m_waterfall->IsShown());
    // With the waterfall gone the spectrum falls back to the margin it had alone, which was kept
    // in `alone` before the first strike.
    EXPECT_EQ(AreaOnScreen(m_main->m_fftPlot).left, alone.left);
}

// Both settings of the reading take part when a capture is analysed; they need no new engine and
// no restart of the recorder. The test holds a capture back to show that it survives the change
// and is then read with the new setting.
TEST_F(MainWindow, FineFrequencyAndLevelFloorApplyFromTheNextCapture)
{
    ASSERT_TRUE(Strike(BarCapture()));
    const auto before = Rows();
    // Kept as an address, to compare identity: a rebuilt engine with the same values would not be
    // the same object.
    const cFFT* engine = m_main->m_fft.get();
    // The capture is laid in the recorder, but no event is processed between here and the stop of
    // the timer, so the tick that would fetch it cannot come in between.
    zelomar::test::PutCapture(*m_main, BarCapture(65536, 600.4));
    // Checked while a capture waits: the rows shown stay, the waiting capture is kept and
    // read between the bins, the engine stays.
    m_main->m_timer->Stop();
    Toggle(MenuFineFrequency);
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(m_main->m_recorder->HasCapture());
    EXPECT_EQ(m_main->m_fft.get(), engine);
    // Running again, the timer fetches the waiting capture at a tick; the wait below ends when the
    // recorder has none left.
    m_main->m_timer->Start(cMain::kTimerInterval);
    ASSERT_TRUE(PumpUntil([&] { return !m_main->m_recorder->HasCapture(); }));
    // Bin 600.4 at 48 kHz: 439.746 Hz, -8.85 cents from A4.
    EXPECT_EQ(Rows()[0], (std::vector<wxString>{"A4", "439.75 Hz", "-8.85 Cent"}));

    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Rows(), before);

    // A hum 50 dB below the bar is its lowest peak, until the floor leaves it out.
    std::vector<double> hummed = BarCapture();
    // Amplitude 0.00158 against the bar's 0.5 is 50 dB less, at bin 200, which is 146.5 Hz and
    // reads as D3. Being the lowest peak, it takes the large note display until a floor removes
    // it.
    for (std::size_t i = 0; i < hummed.size(); ++i)
        hummed[i] += 0.5 * 0.00316 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 65536.0);
    ASSERT_TRUE(Strike(hummed));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "D3");
    // At a floor of 60 dB a hum 50 dB down still counts, at 40 dB it does not, and without a floor
    // it is back. The last pass also shows that the floor can be taken off again.
    for (int id : {MenuFloor60, MenuFloor40, MenuFloorOff}) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        ASSERT_TRUE(Strike(hummed));
        EXPECT_EQ(m_main->m_noteText->GetLabel(), id == MenuFloor40 ? "A4" : "D3") << id;
    }
}

// Presses a dialog's button as the user does.
void Press(wxButton* button)
{
    // Processed at once and not queued, so the dialog has reacted when this returns. The event
    // names the button as its source, as a real click does. Callers can therefore look at
    // `IsModal()` right afterwards to see whether the dialog accepted.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Runs the pitch dialog several times in a row and follows the value into the note table, the
// label and the reading. Each answer starts from the pitch the one before it left, so the order of
// the table matters.
TEST_F(MainWindow, ConcertPitch)
{
    EXPECT_EQ(m_main->m_referencePitch, 442.0);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 442.0 Hz");
    ASSERT_TRUE(Strike(BarCapture()));
    const auto at442 = Rows();

    // The dialog shows the pitch in use and offers 400.0 to 480.0 in steps of 0.1.
    struct Answer
    {
        double typed;
        bool ok;
        double expected;
    };
    // Typed values outside the range are taken as the nearest end, 399.9 as 400.0 and 480.1 as
    // 480.0. The 415.3 is cancelled, so the 480.0 of the row before stays. The last row leaves
    // 440.0, on which the strike after the loop relies.
    const Answer answers[] = {{440.0, true, 440.0}, {400.0, true, 400.0}, {480.0, true, 480.0},
                              {399.9, true, 400.0}, {480.1, true, 480.0}, {415.3, false, 480.0},
                              {440.0, true, 440.0}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.typed);
        const double before = m_main->m_referencePitch;
        double shown = 0.0;
        // The answer has to be laid ready before the command is sent, because a modal dialog does
        // not return until it is closed.
        AnswerNextModal([&](wxDialog& shownDialog) {
            auto& dialog = static_cast<cDlgReferencePitch&>(shownDialog);
            shown = dialog.m_pitchField->GetValue();
            EXPECT_EQ(dialog.m_pitchField->GetMin(), 400.0);
            EXPECT_EQ(dialog.m_pitchField->GetMax(), 480.0);
            EXPECT_EQ(dialog.m_pitchField->GetIncrement(), 0.1);
            dialog.m_pitchField->SetValue(answer.typed);
            Press(answer.ok ? dialog.m_okButton : dialog.m_cancelButton);
        });
        Command(MenuReferencePitch);
        EXPECT_DOUBLE_EQ(shown, before);
        EXPECT_EQ(m_main->m_referencePitch, answer.expected);
        EXPECT_EQ(m_main->m_noteTable->m_referencePitch, answer.expected);
        EXPECT_EQ(m_main->m_pitchText->GetLabel(), wxString::Format("A4 = %.1f Hz", answer.expected));
    }

    // A bar tuned to A4 = 440 Hz reads in tune at 440 (bin 600.75), 7 cents flat at 442.
    ASSERT_TRUE(Strike(BarCapture(65536, 600.75)));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "+0.73 Cent");  // bin 601: 440.19 Hz
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(0, 255, 0));

    m_main->SetReferencePitch(442.0);
    ASSERT_TRUE(Strike(BarCapture()));
    // Back at 442 Hz the same capture gives the same rows as at the start, so nothing of the
    // pitches tried in between is left in the note table.
    EXPECT_EQ(Rows(), at442);
}

// Typing into the pitch field as a user does: GTK's own entry text, a key at a time, which
// GTK reads itself when focus leaves the field or Enter is pressed (gtk_spin_button_update).
void TypePitch(cDlgReferencePitch& dialog, const char* text, bool focusLeaves)
{
    GtkWidget* field = dialog.m_pitchField->GetHandle();
    // An end of -1 stands for the end of the text, so the whole entry is emptied. The characters
    // are then inserted singly, and GTK moves `position` on after each one.
    gtk_editable_delete_text(GTK_EDITABLE(field), 0, -1);
    gint position = 0;
    for (const char* key = text; *key; ++key)
        gtk_editable_insert_text(GTK_EDITABLE(field), key, 1, &position);
    if (focusLeaves)
        gtk_spin_button_update(GTK_SPIN_BUTTON(field));
}

// Unlike a value set by the program, typed text must not be pulled to the nearest limit: it is
// taken exactly or refused with a reason. Each text is tried twice, once with the focus still in
// the field when "Ok" is pressed and once after it has left, since GTK rewrites the text in the
// second case.
TEST_F(MainWindow, ThePitchTypedIsReadAsTypedAndRefusedOutsideItsRange)
{
    struct Typed
    {
        const char* text;
        double taken;  // 0: refused with this message
        const wchar_t* message;
    };
    // A comma and a point both serve as decimal sign, and blanks around the number are ignored. A
    // number outside 400 to 480 gets the message about the range, a text that is no plain number
    // the other one; "4,4e2" belongs to the latter, although it could be read as 440.
    const Typed typed[] = {
        {"441,5", 441.5, L""},
        {" 439.9 ", 439.9, L""},
        {"480", 480.0, L""},
        {"400,0", 400.0, L""},
        {"500", 0.0, L"\u201e500\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"39,5", 0.0, L"\u201e39,5\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"480,1", 0.0, L"\u201e480,1\u201c liegt au\u00dferhalb von 400.0 \u2013 480.0 Hz."},
        {"4,4e2", 0.0, L"\u201e4,4e2\u201c ist keine Zahl. Bitte einen Kammerton von 400.0 \u2013 480.0 Hz eingeben."},
        {"", 0.0, L"\u201e\u201c ist keine Zahl. Bitte einen Kammerton von 400.0 \u2013 480.0 Hz eingeben."},
    };
    for (const Typed& t : typed) {
        for (const bool focusLeaves : {false, true}) {
            SCOPED_TRACE(wxString::Format("\"%s\", focus leaves: %d", t.text, focusLeaves).utf8_string());
            // Set anew for each pass, so that a refused text has a known old value it could
            // wrongly fall back to.
            m_main->SetReferencePitch(442.0);
            bool stayedOpen = false;
            wxString left, message, shownText;
            AnswerNextModal([&](wxDialog& shown) {
                auto& dialog = static_cast<cDlgReferencePitch&>(shown);
                TypePitch(dialog, t.text, focusLeaves);
                // Said when the field is left, not while typing: "4" is on its way to "441,5".
                left = dialog.m_message->GetLabel();
                Press(dialog.m_okButton);
                // Accepted texts end here, with the dialog closed. What follows is for refused
                // ones.
                if (!dialog.IsModal())
                    return;
                // Refused: still open, the text as typed beside the reason, and "Ok" again
                // does not take the old value instead.
                stayedOpen = true;
                message = dialog.m_message->GetLabel();
                shownText = dialog.m_pitchField->GetTextValue();
                Press(dialog.m_okButton);
                EXPECT_TRUE(dialog.IsModal());
                TypePitch(dialog, "443,2", focusLeaves);
                EXPECT_EQ(dialog.m_message->GetLabel(), "");
                Press(dialog.m_okButton);
                // Reached only if a good pitch is refused. The dialog is then closed by force,
                // because the test would otherwise hang in the modal loop.
                if (dialog.IsModal()) {
                    ADD_FAILURE() << "a pitch in range refused";
                    dialog.EndModal(wxID_CANCEL);
                }
            });
            Command(MenuReferencePitch);
            EXPECT_EQ(stayedOpen, t.taken == 0.0);
            // The reason appears as soon as the focus leaves the field, but while the text is
            // still being typed there is none; after "Ok" it is there in both cases.
            EXPECT_EQ(left, focusLeaves ? t.message : L"");
            EXPECT_EQ(message, t.message);
            if (stayedOpen) {
                EXPECT_EQ(shownText, t.text);
            }
            // For a refused text the value in use afterwards is 443.2, the one typed next in the
            // same dialog; the 442.0 set before would mean that the second entry was lost.
            EXPECT_EQ(m_main->m_referencePitch, t.taken == 0.0 ? 443.2 : t.taken);
        }
    }
}

std::vector<wxString> ColumnTitles(wxDataViewListCtrl* list)
{
    std::vector<wxString> titles;
    for (unsigned c = 0; c < list->GetColumnCount(); ++c)
        titles.push_back(list->GetColumn(c)->GetTitle());
    return titles;
}

// A target adds three columns to the table and one line per overtone beside the note. The test
// goes through a marimba target, a xylophone target and none, and ends with the rows the window
// gave before there was a target.
TEST_F(MainWindow, TuningTargetColumnsAndGlance)
{
    // Partials at 4 and 10 times the fundamental's bin: with the fundamental at bin 600
    // (A4 - 10 cents), 4 x A4 lies 10 cents above the 4 x 600 bin's frequency.
    m_main->m_menuBar->Check(MenuTargetMarimba, true);
    Command(MenuTargetMarimba);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    EXPECT_EQ(ColumnTitles(m_main->m_peakList),
              (std::vector<wxString>{"Note", "Frequenz", "Cent", "Ziel", "Sollfrequenz", "Abweichung"}));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_EQ(m_main->m_peakList->GetItemCount(), 3);
    auto cell = [&](int row, unsigned column) {
        return m_main->m_peakList->GetTextValue(static_cast<unsigned>(row), column);
    };
    // The fundamental is read as A4, so the targets are 1, 4 and 10 times 442 Hz. The partials are
    // exact multiples of a fundamental 10 cents flat, so each is 10 cents off its own target,
    // although the third was 76 cents off its nearest named note.
    const wchar_t* expected[3][3] = {{L"1\u00d7", L"442.00 Hz", L"-10.00 Cent"},
                                     {L"4\u00d7", L"1768.00 Hz", L"-10.00 Cent"},
                                     {L"10\u00d7", L"4420.00 Hz", L"-10.00 Cent"}};
    for (int r = 0; r < 3; ++r) {
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(cell(r, 3 + c), expected[r][c]) << r << " " << c;
    }
    // Three ratios, two lines: the fundamental has the large note display to itself.
    ASSERT_EQ(m_main->m_targetTexts.size(), 2u);
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"4\u00d7  -10.00 Cent");
    EXPECT_EQ(m_main->m_targetTexts[1]->GetLabel(), L"10\u00d7  -10.00 Cent");
    EXPECT_EQ(m_main->m_targetTexts[0]->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(m_main->m_targetTexts[0]->IsShownOnScreen());

    // What a tuner sees: a C5 bar read between the bins, its fundamental in tune, the first
    // overtone 2 cents sharp, the second 12 cents flat.
    m_main->m_menuBar->Check(MenuFineFrequency, true);
    Command(MenuFineFrequency);
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // A factor of 2^(c / 1200) moves a frequency by c cents. The deviations are smaller than a
    // bin, so fine frequency was switched on just before.
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    ASSERT_TRUE(Strike(signals::Strike(bar, 65536, 70.0, 1)));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "C5");
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"4\u00d7  +2.00 Cent");
    // A target met is shown in a darker green than the note's (0, 255, 0); 2 cents count as met,
    // the 12 cents of the second overtone do not.
    EXPECT_EQ(m_main->m_targetTexts[0]->GetForegroundColour(), wxColour(0, 160, 0));
    EXPECT_EQ(m_main->m_targetTexts[1]->GetLabel(), L"10\u00d7  -12.00 Cent");
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    SaveScreenshot(m_main, "screenshot-target.png");
    Toggle(MenuFineFrequency);

    // A xylophone target: 3 : 1 and 6 : 1 have no partial here.
    m_main->m_menuBar->Check(MenuTargetXylophone, true);
    Command(MenuTargetXylophone);
    ASSERT_TRUE(Strike(BarCapture()));
    // The strike has partials at 1, 4 and 10, the target asks for 1, 3 and 6. The rows at 4 and 10
    // answer to no ratio and keep their target cells empty, and in the glance a ratio without a
    // partial gets a dash.
    EXPECT_EQ(cell(0, 3), L"1\u00d7");
    EXPECT_EQ(cell(1, 3), "");
    EXPECT_EQ(cell(2, 5), "");
    EXPECT_EQ(m_main->m_targetTexts[0]->GetLabel(), L"3\u00d7  \u2013");

    // "Kein Stimmziel": the three columns of old, and the rows of old.
    m_main->m_menuBar->Check(MenuTargetNone, true);
    Command(MenuTargetNone);
    EXPECT_EQ(ColumnTitles(m_main->m_peakList), (std::vector<wxString>{"Note", "Frequenz", "Cent"}));
    EXPECT_TRUE(m_main->m_targetTexts.empty());
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Rows(), (std::vector<std::vector<wxString>>{{"A4", "439.45 Hz", "-10.00 Cent"},
                                                          {"A6", "1757.81 Hz", "-10.00 Cent"},
                                                          {"C8", "4394.53 Hz", "+76.31 Cent"}}));
}

// The dialog for own ratios has to say why it refuses a text, stay open meanwhile, and on cancel
// leave both the target in use and its menu mark. A xylophone target is set first to have
// something that could be lost.
TEST_F(MainWindow, CustomRatiosRefusedUntilTheyAreARatioList)
{
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    // One text for each kind of mistake: nothing typed, a ratio not above 0, falling order, a
    // first ratio other than 1, more than eight ratios, a letter, and commas used to separate. The
    // comma gets its own message, as it is the decimal sign in this program's number fields.
    const std::pair<const char*, const wchar_t*> refused[] = {
        {"", L"Bitte Verhältnisse eingeben"}, {"0", L"größer als 0"},
        {"1 : 4 : 3", L"aufsteigen"}, {"2 : 4", L"erste Verhältnis muss 1"},
        {"1 : 2 : 3 : 4 : 5 : 6 : 7 : 8 : 9", L"Höchstens 8"},
        {"1 : a : 4", L"keine Zahl"}, {"1,4,10", L"Komma"}};
    // Gathered over all texts and checked after the dialog has closed: one text that slipped
    // through would turn it false for good.
    bool stayedOpen = true;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgTargetRatios&>(shown);
        EXPECT_EQ(dialog.m_ratioField->GetValue(), "1 : 4 : 10");
        for (const auto& [text, message] : refused) {
            dialog.m_ratioField->SetValue(text);
            Press(dialog.m_okButton);
            stayedOpen = stayedOpen && dialog.IsModal();
            EXPECT_TRUE(dialog.m_message->GetLabel().Contains(message)) << text;
        }
        Press(dialog.m_cancelButton);
    });
    // Picking a radio item moves the mark before the dialog opens. That is why the cancel has to
    // put it back to the xylophone, which is checked below.
    m_main->m_menuBar->Check(MenuTargetCustom, true);
    Command(MenuTargetCustom);
    EXPECT_TRUE(stayedOpen);
    // Cancelled: the xylophone target stays, and its mark.
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetXylophone));

    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgTargetRatios&>(shown);
        dialog.m_ratioField->SetValue("1 : 2.5 : 4.75 : 20");
        Press(dialog.m_okButton);
    });
    m_main->m_menuBar->Check(MenuTargetCustom, true);
    Command(MenuTargetCustom);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 2.5, 4.75, 20.0}));
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetCustom));
    // Four ratios give three lines beside the note, while the table keeps its six columns: the
    // number of ratios changes the rows that are filled, not the columns.
    EXPECT_EQ(m_main->m_targetTexts.size(), 3u);
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
}

// Picks a sample rate in the input-device dialog and presses "Ok".
void ChooseRate(cMain& main, const wxString& rate)
{
    // The dialog acts on the event of its combo box, and setting the selection from code sends
    // none, so it is sent by hand before "Ok" is pressed.
    AnswerNextModal([rate](wxDialog& shown) {
        auto& dialog = static_cast<cDlgInputDevice&>(shown);
        dialog.m_sampleRateBox->SetStringSelection(rate);
        wxCommandEvent choose(wxEVT_COMBOBOX, dialog.m_sampleRateBox->GetId());
        choose.SetEventObject(dialog.m_sampleRateBox);
        dialog.m_sampleRateBox->ProcessWindowEvent(choose);
        Press(dialog.m_okButton);
    });
    zelomar::test::SendMenu(main, MenuInputDevice);
}

// The status line names the range of frequencies in which partials can be found, for each FFT size
// at two sample rates. The second part checks the warning given when the strongest partial lies
// below it.
TEST_F(MainWindow, TheStatusLineSaysWhatTheDetectorCanSee)
{
    struct Range
    {
        unsigned rate;
        uint32_t size;
        const wchar_t* text;
    };
    // The figures fit a lower limit of 127 bins and an upper one 129 bins below half the sample
    // rate. For 2048 points at 48 kHz a bin is 23.4375 Hz: 127 of them are 2977 Hz and 1024 - 129
    // = 895 of them 20977 Hz. Doubling the size halves the lower limit.
    const Range ranges[] = {
        {48000, 2048, L"Teilt\u00f6ne 2977 \u2013 20977 Hz"},
        {48000, 4096, L"Teilt\u00f6ne 1488 \u2013 22488 Hz"},
        {48000, 8192, L"Teilt\u00f6ne 744 \u2013 23244 Hz"},
        {48000, 16384, L"Teilt\u00f6ne 372 \u2013 23622 Hz"},
        {48000, 32768, L"Teilt\u00f6ne 186 \u2013 23811 Hz"},
        {48000, 65536, L"Teilt\u00f6ne 93 \u2013 23906 Hz"},
        {48000, 131072, L"Teilt\u00f6ne 47 \u2013 23953 Hz"},
        {48000, 262144, L"Teilt\u00f6ne 23 \u2013 23976 Hz"},
        {48000, 524288, L"Teilt\u00f6ne 12 \u2013 23988 Hz"},
        {48000, 1048576, L"Teilt\u00f6ne 6 \u2013 23994 Hz"},
        {44100, 2048, L"Teilt\u00f6ne 2735 \u2013 19272 Hz"},
        {44100, 4096, L"Teilt\u00f6ne 1367 \u2013 20661 Hz"},
        {44100, 8192, L"Teilt\u00f6ne 684 \u2013 21356 Hz"},
        {44100, 16384, L"Teilt\u00f6ne 342 \u2013 21703 Hz"},
        {44100, 32768, L"Teilt\u00f6ne 171 \u2013 21876 Hz"},
        {44100, 65536, L"Teilt\u00f6ne 85 \u2013 21963 Hz"},
        {44100, 131072, L"Teilt\u00f6ne 43 \u2013 22007 Hz"},
        {44100, 262144, L"Teilt\u00f6ne 21 \u2013 22028 Hz"},
        {44100, 524288, L"Teilt\u00f6ne 11 \u2013 22039 Hz"},
        {44100, 1048576, L"Teilt\u00f6ne 5 \u2013 22045 Hz"},
    };
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(1), L"Teilt\u00f6ne 93 \u2013 23906 Hz");
    for (const Range& range : ranges) {
        // The rate is chosen through the dialog only when it changes, which is once in the table;
        // the rows are sorted by rate for that reason.
        if (m_main->m_sampleRate != range.rate)
            ChooseRate(*m_main, wxString::Format("%u", range.rate));
        int id = MenuFftSizeFirst;
        // Looks for the item by its size. The loop has no upper end of its own: it stops because
        // each size in the table belongs to one of the ten items.
        while (FftSizeOfItem(id) != range.size)
            ++id;
        m_main->m_menuBar->Check(id, true);
        Command(id);
        EXPECT_EQ(m_main->m_statusBar->GetStatusText(1), range.text) << range.rate << " " << range.size;
    }

    // A bar whose strongest partial lies below what the detector tests, and one that does not.
    ChooseRate(*m_main, "48000");
    m_main->m_menuBar->Check(MenuFftSize65536, true);
    Command(MenuFftSize65536);
    // The loudest partial lies at 70 Hz, under the 93 Hz of the size in use, and a weak one at
    // 1100 Hz within the range. The reading alone would show the weak one without a hint that
    // something is missing.
    ASSERT_TRUE(Strike(signals::Strike({{70.0, 0.6, 2.0}, {1100.0, 0.05, 4.0}}, 65536, 70.0, 2)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    ASSERT_TRUE(Strike(signals::Strike({{440.0, 0.6, 2.0}, {1760.0, 0.2, 4.0}}, 65536, 70.0, 3)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// Checks the shortcut keys of frequent commands, a letter to press for each menu item, and that
// the guide can be opened a second time after it was hidden.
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
        // The toolkit hands out a new accelerator object that the caller has to delete, so it goes
        // straight into a smart pointer.
        std::unique_ptr<wxAcceleratorEntry> accel(m_main->m_menuBar->FindItem(key.id)->GetAccel());
        ASSERT_TRUE(accel) << key.id;
        EXPECT_EQ(accel->GetFlags(), key.flags) << key.id;
        EXPECT_EQ(accel->GetKeyCode(), key.code) << key.id;
    }
    // Every item a mnemonic, none twice in one menu.
    for (wxMenu* menu : {m_main->m_menuFile, m_main->m_menuSettings, m_main->m_menuView, m_main->m_menuAbout}) {
        std::set<wxChar> taken;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            const wxString label = item->GetItemLabel();
            // The mnemonic is the character after the ampersand. It is compared in lower case, and
            // inserting it reports false when another item of the same menu already has it.
            const int amp = label.Find('&');
            ASSERT_NE(amp, wxNOT_FOUND) << label;
            EXPECT_TRUE(taken.insert(wxTolower(label[static_cast<std::size_t>(amp) + 1])).second) << label;
        }
    }

    Command(MenuAbout);
    ASSERT_NE(m_main->m_guide, nullptr);
    EXPECT_TRUE(m_main->m_guide->IsShown());
    EXPECT_TRUE(m_main->m_guide->m_text->GetValue().Contains(L"Frequenz verfeinern"));
    m_main->m_guide->Hide();
    Command(MenuAbout);
    EXPECT_TRUE(m_main->m_guide->IsShown()) << "shown again";
}

// A clipped strike is still read, but its numbers are marked as doubtful. The same strike is given
// twice, first as it is and then cut, so that the mark can come from nothing but the clipping.
TEST_F(MainWindow, AnOverdrivenStrikeIsToldAndItsDeviationsMarked)
{
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    std::vector<double> capture = signals::Strike({{c5, 0.6, 1.5}, {4.0 * c5, 0.3, 3.0}, {10.0 * c5, 0.15, 5.0}},
                                                  65536, 70.0, 4);
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
    const wxString clean = m_main->m_targetTexts[0]->GetLabel();
    EXPECT_FALSE(clean.Contains(cReadingPanel::kDoubtMark));

    // The same strike with its first peaks cut at the ends of the 16-bit scale.
    for (double& x : capture)
        x = std::clamp(x * 3.0, -1.0, 32767.0 / 32768.0);
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"\u00dcbersteuert \u2013 Eingangspegel verringern");
    ASSERT_GT(m_main->m_peakList->GetItemCount(), 0);  // still read
    EXPECT_TRUE(m_main->m_targetTexts[0]->GetLabel().EndsWith(cReadingPanel::kDoubtMark));
    for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
        const wxString deviation = m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), 5);
        // Column 5 holds the deviation from the target. The mark has to stand exactly where there
        // is a deviation; an empty cell must stay empty.
        EXPECT_EQ(deviation.EndsWith(cReadingPanel::kDoubtMark), !deviation.empty()) << r;
    }
}

// The quiet time is kept as a number of samples, so it has to follow the sample rate: a tenth of a
// second is 4800 samples at 48 kHz and 4410 at 44.1 kHz. Zero means that the detector does not
// wait.
TEST_F(MainWindow, RetriggerAfterTheTailWaitsAHundredMilliseconds)
{
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 0u);
    Toggle(MenuRetriggerAfterTail);
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 4800u);
    ChooseRate(*m_main, "44100");
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 4410u);
    Toggle(MenuRetriggerAfterTail);
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 0u);
}

// The large texts scale with the window in both directions. Coming back to the first size must
// give exactly the first fonts, so nothing may add up from one change of size to the next.
TEST_F(MainWindow, TheNoteDisplayGrowsAndShrinksWithTheWindow)
{
    const int note = m_main->m_noteText->GetFont().GetPointSize();
    const int cent = m_main->m_centText->GetFont().GetPointSize();
    // The toolkit lays the window out again once the server has answered the new size.
    m_main->SetSize(1400, 1000);
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_noteText->GetFont().GetPointSize() > note * 3 / 2; }));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    EXPECT_GT(m_main->m_noteText->GetFont().GetPointSize(), note * 3 / 2);
    EXPECT_GT(m_main->m_centText->GetFont().GetPointSize(), cent * 3 / 2);
    // Readable whole: the note's text lies inside its group.
    const wxRect group = m_main->m_peaksSizer->GetStaticBox()->GetRect();
    const wxRect text = m_main->m_noteText->GetRect();
    // The text's rectangle is relative to its group box, so its lower edge is compared with the
    // height of the box and not with the box's position in the window.
    EXPECT_LE(text.GetBottom(), group.GetHeight());
    m_main->SetSize(800, 600);
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_noteText->GetFont().GetPointSize() == note; }));
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    EXPECT_EQ(m_main->m_noteText->GetFont().GetPointSize(), note);
    EXPECT_EQ(m_main->m_centText->GetFont().GetPointSize(), cent);
}

// Plays real audio while the event loop runs and samples the meter and the progress bar from
// outside. A large FFT is chosen because the capture then lasts 262144 / 48000 = 5.5 s, long
// enough to see the bar move.
TEST_F(MainWindow, TheMeterAndTheProgressFollowAPlayedStrike)
{
    using namespace zelomar::test;
    m_main->m_menuBar->Check(MenuFftSizeFirst + 7, true);  // 262144 points, 5.5 s
    Command(MenuFftSizeFirst + 7);
    EXPECT_EQ(m_main->m_captureProgress->GetRange(), 262144);
    // Changing the size restarts the recorder. The sound must not begin before samples arrive
    // again, or its start would be lost; 4800 samples are a tenth of a second.
    ASSERT_TRUE(PumpUntilReceived(*m_main, 4800));  // the restarted recorder listens
    EXPECT_EQ(m_main->m_captureProgress->GetValue(), 0);
    EXPECT_EQ(m_main->m_progressText->GetLabel(), L"Warte auf Anschlag \u2026");

    const int rate = 48000;
    const std::vector<int16_t> played = StruckBar({525.6, 2102.4, 5256.0}, 0.9, rate, rate / 2, 6 * rate);
    const std::string path = TempPath("long-bar.wav");
    WriteWav(path, played, rate);
    // Playing blocks until the sound is over, and the window needs its event loop meanwhile, so
    // the two run in separate threads. Everything that touches the window stays in this one.
    std::thread player([&] { PlayWav(path); });
    std::vector<int> progress;
    float meter = 0.0f;
    bool screenshot = false;
    const bool analysed = PumpUntil([&] {
        const int value = m_main->m_captureProgress->GetValue();
        // The bar stands at 0 before the strike and drops back to 0 after it. Zeros are left out,
        // so the list holds the rise alone and can be checked for order.
        if (value != 0 && (progress.empty() || value != progress.back()))
            progress.push_back(value);
        meter = std::max(meter, m_main->m_inputMeter->m_hold);
        // One picture is enough, taken when more than half of the capture is there; the flag keeps
        // the later passes from overwriting it.
        if (!screenshot && value > 262144 / 2) {
            SaveScreenshot(m_main, "screenshot-capturing.png");
            screenshot = true;
        }
        return m_main->m_peakList->GetItemCount() > 0;
    }, std::chrono::seconds(20));
    // Joined before the first assertion that can leave the test: destroying a thread object that
    // is still joinable ends the whole program.
    player.join();
    std::remove(path.c_str());
    ASSERT_TRUE(analysed);
    EXPECT_GT(progress.size(), 10u) << "the bar moved while the capture filled";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(meter, 0.5f);
    ASSERT_TRUE(PumpTicks(*m_main, 2));
    EXPECT_EQ(m_main->m_captureProgress->GetValue(), 0);
    EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 0), "C5");
}

// A new main window, as at the next start of the program.
cMain* Restart(cMain*& main)
{
    // The old window has to be gone before the new one is built, as they share the settings file.
    // The parameter is a reference to the caller's pointer, so the fixture's `m_main` names the
    // new window and the teardown destroys that one.
    EXPECT_TRUE(DestroyAndWait(main));
    main = new cMain();
    main->Show();
    EXPECT_TRUE(zelomar::test::PumpUntilDrawn(*main));
    return main;
}

// Changes each setting away from its default, opens a new window and looks for the values where
// they take effect: in the recorder, the engine, the analysis and the menus, not just in the
// settings read back.
TEST_F(MainWindow, EverySettingIsRememberedAcrossStarts)
{
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");

    const int size = MenuFftSizeFirst + 6;  // 131072
    m_main->m_menuBar->Check(size, true);
    Command(size);
    m_main->m_menuBar->Check(MenuWindowHamming, true);
    Command(MenuWindowHamming);
    ChooseRate(*m_main, "44100");
    MoveSlider(37);
    Toggle(MenuViewFft);
    Toggle(MenuFineFrequency);
    m_main->m_menuBar->Check(MenuFloor40, true);
    Command(MenuFloor40);
    Toggle(MenuRetriggerAfterTail);
    m_main->SetReferencePitch(443.5);
    m_main->SetTargetRatios({1.0, 2.5, 7.0});
    m_main->SetSize(wxRect(40, 30, 1000, 700));
    // The place is stored once the toolkit reports the move and the new size.
    ASSERT_TRUE(PumpUntil([] {
        std::vector<wxString> reset;
        // The file itself is read, not the window: a new window can only know what has reached the
        // file. Loading it again at each pass of the wait shows the moment the position and the
        // size are written.
        const cSettings saved = cSettingsStore::Load(cMain::SettingsPath(), reset);
        return saved.x == 40 && saved.y == 30 && saved.width == 1000 && saved.height == 700;
    }));
    const std::string device = m_main->m_recorder->getDevice();

    cMain* main = Restart(m_main);
    EXPECT_EQ(main->m_fftSize, 131072u);
    EXPECT_EQ(main->m_recorder->m_captureLength, 131072);
    EXPECT_EQ(main->m_fft->m_fftSize, 131072u);
    EXPECT_TRUE(main->m_menuBar->IsChecked(size));
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuWindowHamming));
    // 0.08 is the first coefficient of the Hamming window, so the stored choice has reached the
    // engine and not only the menu mark.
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
    // The quiet time is not stored as samples: the switch and the rate come back separately and
    // give 4410, a tenth of a second at 44.1 kHz.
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
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgInputDevice&>(shown);
        // Read while the dialog is open and before "Ok". If the dialog started at its own default
        // rate, confirming it unchanged would overwrite the rate in use.
        offered = dialog.m_sampleRate;
        EXPECT_EQ(dialog.m_sampleRateBox->GetStringSelection(), "44100");
        EXPECT_EQ(dialog.m_maxFrequencyLabel->GetLabel(), "22050");
        Press(dialog.m_okButton);
    });
    zelomar::test::SendMenu(*main, MenuInputDevice);
    EXPECT_EQ(offered, 44100);
    EXPECT_EQ(main->m_sampleRate, 44100u);
}

// One bad line must cost one setting. For each damaged line the file holds valid values other than
// the defaults for the rest, so a setting that wrongly fell back with it would be noticed.
TEST_F(MainWindow, ASettingThatCannotBeReadAloneFallsBackAndIsNamed)
{
    struct Damage
    {
        const char* line;
        const wchar_t* named;
    };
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
        {
            // Every other setting valid and away from its default; the damaged one last, so
            // it replaces its valid line.
            wxFile file(cMain::SettingsPath(), wxFile::write);
            file.Write("fftSize=16384\nwindow=hamming\nsampleRate=44100\nlevel=20\n"
                       "referencePitch=440.0\ntarget=1 : 3 : 6\nlevelFloor=60\n"
                       "fineFrequency=1\n" + wxString(damage.line) + "\n");
        }
        cMain* main = Restart(m_main);
        const wxString message = main->m_statusBar->GetStatusText(0);
        EXPECT_EQ(message, wxString(L"Einstellung zurückgesetzt: ") + damage.named);
        // The name before the equals sign tells which setting is damaged. Each expectation below
        // asks for the default if it is its own setting, and otherwise for the value written in
        // the file.
        const wxString key = wxString(damage.line).BeforeFirst('=');
        EXPECT_EQ(main->m_fftSize, key == "fftSize" ? 65536u : 16384u);
        EXPECT_TRUE(main->m_menuBar->IsChecked(key == "window" ? MenuWindowHann : MenuWindowHamming));
        EXPECT_EQ(main->m_sampleRate, key == "sampleRate" ? 48000u : 44100u);
        EXPECT_EQ(main->m_levelSlider->GetValue(), key == "level" ? 50 : 20);
        EXPECT_EQ(main->m_referencePitch, key == "referencePitch" ? 442.0 : 440.0);
        const std::vector<double> target =
            key == "target" ? std::vector<double>() : std::vector<double>({1.0, 3.0, 6.0});
        EXPECT_EQ(main->m_analysis.m_targetRatios, target);
        // The default is a named constant and not a number of decibels, since it stands for having
        // no floor.
        EXPECT_EQ(main->m_analysis.m_levelFloor, key == "levelFloor" ? cAnalysis::kNoLevelFloor : 60.0);
        EXPECT_TRUE(main->m_analysis.m_fineFrequency);
        wxRemoveFile(cMain::SettingsPath());
    }

    // Not a settings file at all: each line that does not parse is left out, the rest stays.
    {
        wxFile file(cMain::SettingsPath(), wxFile::write);
        // Converting from Latin-1 makes a character of each byte, where a conversion from UTF-8
        // would reject the bytes 0xff and 0xfe and leave nothing to write.
        file.Write(wxString("\x01\x02[[[\nfftSize=8192\n\xff\xfe garbage\n", wxConvISO8859_1));
    }
    cMain* main = Restart(m_main);
    EXPECT_EQ(main->m_fftSize, 8192u);
    EXPECT_TRUE(main->IsShown());
}

// A folder of the test's own for project files.
std::string ProjectFolder()
{
    // `mkdtemp` writes the name it has chosen over the six X in place, so this must be an array
    // that can be written and not a pointer to a literal. On failure the result is an empty
    // string. The caller removes the folder at its end.
    char folder[] = "/tmp/zelomar-window-projects.XXXXXX";
    return mkdtemp(folder) ? folder : "";
}

// The whole table with however many columns it has at the moment, so a comparison of two readings
// also notices a column that came or went.
std::vector<std::vector<wxString>> AllRows(wxDataViewListCtrl* list)
{
    std::vector<std::vector<wxString>> rows;
    for (int r = 0; r < list->GetItemCount(); ++r) {
        rows.emplace_back();
        for (unsigned c = 0; c < list->GetColumnCount(); ++c)
            rows.back().push_back(list->GetTextValue(static_cast<unsigned>(r), c));
    }
    return rows;
}

// Runs the event loop until the window is where the toolkit says it is, on the X server and
// laid out by GTK to its width: the toolkit reports a new size and place at once, the server
// and GTK take them a little later.
bool PumpUntilPlaced(cMain* main, const wxRect& rect)
{
    // Three things have to agree: the origin of the window on the server, its size there, and the
    // width GTK has given the status bar. The status bar spans the window, so its width tells that
    // the contents have been laid out for the new size too.
    return PumpUntil([&] {
        GdkWindow* gdk = gtk_widget_get_window(main->GetHandle());
        int x = -1, y = -1;
        gdk_window_get_origin(gdk, &x, &y);
        return wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk)) == rect &&
               gtk_widget_get_allocated_width(main->m_statusBar->GetHandle()) == rect.width;
    });
}

// Takes strikes all the way through a project: stored, listed by bar, read again in a new window
// under other settings, deleted, drawn in the chart and exported. What a stored strike shows must
// come from its samples and its own settings, not from those of the window.
TEST_F(MainWindow, StrikesStoredInAProjectComeBackAsTheyWereRead)
{
    const std::string folder = ProjectFolder();
    const wxString path = folder + "/Marimba.zelomar";
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    ASSERT_TRUE(m_main->NewProject(path));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");
    EXPECT_TRUE(m_main->m_itemProject->IsChecked());
    EXPECT_TRUE(m_main->m_lowerSizer->IsShown(m_main->m_projectSizer));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuExport));

    // Three bars, one of them twice; the last one read between the bins against a target.
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // Bin 600 is 439.45 Hz; the second strike of the same bar, at bin 601, is 440.19 Hz. The list
    // below shows the latter, which tells the latest strike from the first. Bin 760 is 556.6 Hz,
    // so "C5 alt" sorts behind the C5.
    ASSERT_TRUE(Strike(BarCapture(65536, 600.0)));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSave));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5 alt"));
    ASSERT_TRUE(Strike(BarCapture(65536, 601.0)));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    ASSERT_TRUE(Strike(signals::Strike(bar, 65536, 70.0, 1)));
    // Kept as text with its target columns, to be compared after the restart with what the stored
    // samples give.
    const auto targetRows = AllRows(m_main->m_peakList);
    ASSERT_TRUE(m_main->StoreStrike("C5"));

    // The project view: one row per bar in order of pitch, the latest strike's reading.
    const auto bars = AllRows(m_main->m_barList);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0][0], "A4");
    EXPECT_EQ(bars[0][1], "440.19 Hz");
    EXPECT_EQ(bars[0][4], "2");
    EXPECT_EQ(bars[1][0], "C5");
    // One column sums up the deviations of the overtones, to a tenth of a cent. The bar was struck
    // 2 cents high at the fourfold and 12 cents low at the tenfold.
    EXPECT_EQ(bars[1][3], L"4\u00d7 +2.0  10\u00d7 -12.0");
    EXPECT_EQ(bars[2][0], "C5 alt");

    // The project beside the strike and its spectrum, in the smallest window and in a full HD
    // one, placed at the screen's corner for the pictures of it.
    const wxRect before = m_main->GetRect();
    Toggle(MenuViewLiveAudio);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        const wxRect rect(wxPoint(0, 0), size);
        m_main->SetSize(rect);
        EXPECT_TRUE(PumpUntilPlaced(m_main, rect));
        // Pictures are read from the screen, so the plot, the chart and the frame all have to be
        // painted at the new size first.
        ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, m_main->m_fftPlot, m_main->m_projectPanel->m_chart}));
        EXPECT_TRUE(m_main->m_projectPanel->m_chart->IsShownOnScreen());
        // Only a window whole on the screen is a picture of it (ZELOMAR_SCREEN in test.sh).
        if (wxRect(wxGetDisplaySize()).Contains(rect))
            SaveScreenshot(m_main, wxString::Format("screenshot-project-%dx%d.png", size.x, size.y).c_str());
    }
    Toggle(MenuViewLiveAudio);
    m_main->SetSize(before);

    // Reopened in a new window with other settings: the same texts, from the samples.
    Toggle(MenuFineFrequency);
    // These change the open window and with it the stored settings, so the next window starts with
    // no target and another pitch. A reading that used those would differ from the one kept in
    // `targetRows`.
    m_main->SetTargetRatios({});
    m_main->SetReferencePitch(415.0);
    cMain* main = Restart(m_main);
    ASSERT_TRUE(main->OpenProject(path));
    EXPECT_EQ(main->m_barList->GetItemCount(), 3);
    main->m_barList->SelectRow(1);
    // Selecting a row from code tells the list but not the window, so the event a user's click
    // would cause is sent by hand. The same event object serves for the later selections too.
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, main->m_barList, wxDataViewItem());
    main->m_barList->ProcessWindowEvent(select);
    EXPECT_EQ(AllRows(main->m_peakList), targetRows);
    EXPECT_EQ(main->m_noteText->GetLabel(), "C5");
    EXPECT_EQ(main->m_liveAudioSeries->m_pointCount, 65536);
    EXPECT_EQ(main->m_referencePitch, 415.0) << "the window's own settings stay";

    // The earlier of A4's two strikes can be chosen and deleted after a question.
    main->m_barList->SelectRow(0);
    main->m_barList->ProcessWindowEvent(select);
    ASSERT_EQ(main->m_strikeChoice->GetCount(), 2u);
    // The choice lists the strikes of the bar from the oldest on, so index 0 is the one at bin
    // 600, 439.45 Hz. Like the row, it needs its event sent.
    main->m_strikeChoice->SetSelection(0);
    wxCommandEvent choose(wxEVT_CHOICE, main->m_strikeChoice->GetId());
    main->m_strikeChoice->ProcessWindowEvent(choose);
    EXPECT_EQ(AllRows(main->m_peakList)[0][1], "439.45 Hz");
    wxString question;
    zelomar::test::AnswerNextMessage(wxID_NO, &question);
    // Answered with no, the question leaves both strikes in place; the count in column 4 shows it.
    // The second round answers yes and the count falls to 1.
    Press(main->m_deleteButton);
    EXPECT_TRUE(question.Contains(L"löschen"));
    EXPECT_EQ(AllRows(main->m_barList)[0][4], "2");
    main->m_barList->SelectRow(0);
    main->m_barList->ProcessWindowEvent(select);
    main->m_strikeChoice->SetSelection(0);
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(main->m_deleteButton);
    EXPECT_EQ(AllRows(main->m_barList)[0][4], "1");

    // The chart: a marker per target partial at its deviation, in the bar's column.
    const wxSize size(400, 200);
    const wxImage image = zelomar::test::RenderToImage(size.x, size.y, [&](wxDC& dc) { main->m_chart->Render(dc); });
    ASSERT_EQ(main->m_chart->m_bars.size(), 3u);
    // The bars stand in the order of the list, so index 1 is the C5. Rows are asked from the chart
    // itself, which keeps the check independent of its scale.
    const int column = main->m_chart->Column(1, size.x);
    auto isRed = [&](int x, int y) { return zelomar::test::IsRed(image, x, y); };
    EXPECT_TRUE(isRed(column, main->m_chart->Row(2.0, size.y)));   // 4x, +2 cents: red marker
    EXPECT_FALSE(isRed(column, main->m_chart->Row(-12.0, size.y)));
    EXPECT_GT(image.GetBlue(column, main->m_chart->Row(-12.0, size.y)), 150);  // 10x in blue

    // Exported: a line per row of every strike.
    std::string error;
    ASSERT_TRUE(main->m_project->ExportCsv(folder + "/export.csv", cCsvFormat{',', '.'}, error)) << error;
    std::ifstream csv(folder + "/export.csv");
    int lines = 0;
    for (std::string line; std::getline(csv, line);)
        ++lines;
    // A header and three rows for each of the three strikes left after the deletion: 1 + 3 + 3 + 3
    // = 10 lines. The reading of the deleted strike must not appear.
    EXPECT_EQ(lines, 1 + 3 + 3 + 3);
    std::filesystem::remove_all(folder);
}

// Storing needs a project and the name of a bar, asked for in this order. Cancelling at the first
// question must leave the window without a project, and the second one proposes the note just
// read.
TEST_F(MainWindow, SpeichernAsksForTheBarsNameAndANewProjectFirst)
{
    ASSERT_TRUE(Strike(BarCapture()));
    // No project open: "Speichern" asks for a new one first; cancelled, nothing is stored.
    AnswerNextModal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    Command(MenuSave);
    EXPECT_EQ(m_main->m_project, nullptr);

    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Xylophon.zelomar"));
    wxString proposed;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgStoreStrike&>(shown);
        // Taken before the test overwrites it, so this is the name the program put there itself.
        proposed = dialog.GetValue();
        dialog.SetValue("A4 links");
        dialog.EndModal(wxID_OK);
    });
    Command(MenuSave);
    EXPECT_EQ(proposed, "A4");  // the note of the first row
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "A4 links");
    std::filesystem::remove_all(folder);
}


// GTK wraps a label's lines at the width it last allocated to it, a pass after wx placed it;
// until then the layout is the one of the size before.
bool TextsAllocated(wxWindow* window)
{
    // Goes through the children recursively, because the texts sit inside group boxes and panels.
    // What is hidden gets no allocation from GTK and would keep a caller waiting for ever, so it
    // is skipped with all it contains.
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen())
            continue;
        // The size GTK has allocated is compared with the size the toolkit has set. They differ
        // for as long as GTK's own layout pass is still to come.
        if (dynamic_cast<wxStaticText*>(child) &&
            wxSize(gtk_widget_get_allocated_width(child->GetHandle()),
                   gtk_widget_get_allocated_height(child->GetHandle())) != child->GetSize())
            return false;
        if (!TextsAllocated(child))
            return false;
    }
    return true;
}

// Each shown text whose lines do not fit in it, or that lies outside its parent.
std::vector<std::string> ClippedTexts(wxWindow* window)
{
    std::vector<std::string> clipped;
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShownOnScreen())
            continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child); text && !text->GetLabel().empty()) {
            // As GTK lays it out, wrapped where the label wraps.
            wxSize extent;
            // The layout is the one the label draws from, with its line breaks, so its height
            // counts the lines really shown. A plain measurement of the text would assume a single
            // line.
            pango_layout_get_pixel_size(gtk_label_get_layout(GTK_LABEL(text->GetHandle())), &extent.x, &extent.y);
            const wxRect inside(window->GetClientSize());
            // A text fails if its ink is larger than the label, or if the label reaches out of its
            // parent. The entry carries both sizes and the position, which is what is needed to
            // find the place in the layout.
            if (extent.x > text->GetSize().x || extent.y > text->GetSize().y || !inside.Contains(text->GetRect()))
                clipped.push_back(wxString::Format("\"%s\" %dx%d in %dx%d at %d,%d of %dx%d", text->GetLabel(), extent.x,
                                                   extent.y, text->GetSize().x, text->GetSize().y, text->GetPosition().x,
                                                   text->GetPosition().y, inside.width, inside.height)
                                      .utf8_string());
        }
        const std::vector<std::string> inner = ClippedTexts(child);
        clipped.insert(clipped.end(), inner.begin(), inner.end());
    }
    return clipped;
}

// Goes through the 32 combinations of five views at two window sizes. At each one it asks that
// plots keep a useful height, the table shows its first three columns, project and bench are not
// squeezed, no text is cut and GTK has nothing to warn of.
TEST_F(MainWindow, EveryCombinationOfViewsHoldsFromTheSmallestWindowUp)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_TRUE(Strike(BarCapture()));
    // A bar on the bench: its name above the note, its hint in words.
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    ASSERT_TRUE(m_main->m_reading->m_barText->IsShown());
    const int ids[] = {MenuViewLiveAudio, MenuViewFft, MenuViewWaterfall, MenuViewProject, MenuViewBench};
    const int combinations = 1 << std::size(ids);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        for (int views = 0; views < combinations; ++views) {
            for (std::size_t v = 0; v < std::size(ids); ++v) {
                // Bit `v` of `views` decides on view `v`: for views = 5, binary 101, the live
                // audio and the waterfall are shown and the other three are not. Both states are
                // set for each view, so nothing is left over from the combination before.
                m_main->m_menuBar->Check(ids[v], (views >> v) & 1);
                Command(ids[v]);
            }
            m_main->SetSize(size);
            // The server answers the new size.
            EXPECT_TRUE(PumpUntil([&] { return m_main->GetSize().x == size.x; }));
            ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
            ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
            const wxString combination = wxString::Format("%dx%d, views %d", size.x, size.y, views);
            for (wxWindow* plot : {static_cast<wxWindow*>(m_main->m_liveAudioPlot),
                                   static_cast<wxWindow*>(m_main->m_fftPlot),
                                   static_cast<wxWindow*>(m_main->m_waterfall)}) {
                if (plot->IsShownOnScreen()) {
                    EXPECT_GE(plot->GetSize().y, 120) << combination;
                }
            }
            // The table beside the large texts shows note, frequency and cents whole.
            int firstColumns = 0;
            for (unsigned c = 0; c < 3; ++c)
                firstColumns += m_main->m_peakList->GetColumn(c)->GetWidth();
            // The width inside the table is compared, without its frame. Columns right of these
            // three may need scrolling, these may not.
            EXPECT_GE(m_main->m_peakList->GetClientSize().x, firstColumns) << combination;
            // Project and bench are never squeezed: short of room, they scroll.
            for (wxSizer* pane : {m_main->m_projectSizer, m_main->m_benchSizer}) {
                if (m_main->m_lowerSizer->IsShown(pane)) {
                    EXPECT_GE(pane->GetSize().y, pane->CalcMin().y) << combination;
                }
            }
            EXPECT_TRUE(PumpUntil([&] { return TextsAllocated(m_main); })) << combination;
            EXPECT_EQ(ClippedTexts(m_main), std::vector<std::string>()) << combination;
            // On a full HD screen every combination fits; a smaller window grows to its groups.
            if (size.y >= 1080) {
                EXPECT_EQ(m_main->GetSize().y, size.y) << combination;
            }
            EXPECT_EQ(GtkWarnings(), std::vector<std::string>()) << combination;
            // Emptied after each combination, so one that causes a warning is named once and does
            // not make the next ones or the teardown fail for it.
            GtkWarnings().clear();
        }
    }
    // Table columns as wide as their headers.
    for (unsigned c = 0; c < m_main->m_peakList->GetColumnCount(); ++c) {
        wxDataViewColumn* column = m_main->m_peakList->GetColumn(c);
        EXPECT_GE(column->GetWidth(), m_main->m_peakList->GetTextExtent(column->GetTitle()).x) << column->GetTitle();
    }
    std::filesystem::remove_all(folder);
}

// The uncertainty beneath the cents is a line more in the glance: in the smallest window,
// with every combination of views, the window makes room for it when it comes.
TEST_F(MainWindow, TheUncertaintyBeneathTheCentsHoldsFromTheSmallestWindowUp)
{
    // The strike shown is given to the reading panel twice, without and with an uncertainty, so
    // that the extra line appears in a window that has already settled at its smallest size.
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("A4 rechts", "A4")));
    ASSERT_TRUE(m_main->m_reading->m_barText->IsShown());
    // The strike's rows, each known to a few hundredths of a cent.
    const cReadingSettings settings = m_main->m_shown.settings;
    std::vector<cPartial> plain = m_main->m_shown.partials;
    ASSERT_FALSE(plain.empty());
    for (cPartial& p : plain)
        p.uncertaintyCents = 0.0;
    std::vector<cPartial> read = plain;
    for (cPartial& p : read)
        p.uncertaintyCents = 0.034;
    const int ids[] = {MenuViewLiveAudio, MenuViewFft, MenuViewWaterfall, MenuViewProject, MenuViewBench};
    const int combinations = 1 << std::size(ids);
    for (int views = 0; views < combinations; ++views) {
        for (std::size_t v = 0; v < std::size(ids); ++v) {
            m_main->m_menuBar->Check(ids[v], (views >> v) & 1);
            Command(ids[v]);
        }
        // Back to the rows without uncertainty before the size is set: otherwise the line would be
        // there from the combination before, and the window would not have to grow for it.
        m_main->m_reading->Show(settings, plain);
        ASSERT_FALSE(m_main->m_reading->m_uncertaintyText->IsShown());
        const wxSize size(800, 600);
        m_main->SetSize(size);
        EXPECT_TRUE(PumpUntil([&] { return m_main->GetSize().x == size.x; }));
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        // Comes after the window has taken its size without it.
        m_main->m_reading->Show(settings, read);
        ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
        ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
        const wxString combination = wxString::Format("views %d", views);
        EXPECT_TRUE(m_main->m_reading->m_uncertaintyText->IsShownOnScreen()) << combination;
        // 0.034 is shown with two decimals, so as 0.03.
        EXPECT_EQ(m_main->m_reading->m_uncertaintyText->GetLabel(), L"\u00b1 0.03 Cent") << combination;
        EXPECT_TRUE(PumpUntil([&] { return TextsAllocated(m_main); })) << combination;
        EXPECT_EQ(ClippedTexts(m_main), std::vector<std::string>()) << combination;
        EXPECT_EQ(GtkWarnings(), std::vector<std::string>()) << combination;
        GtkWarnings().clear();
    }
    std::filesystem::remove_all(folder);
}

// The decay time appears only when it is asked for and fine frequency is on, since it comes from
// that reading. The test follows the column through its places in the table, into the stored rows
// and across a restart.
TEST_F(MainWindow, TheDecayColumnComesWithFineFrequencyAndGoesWhereTheRowsGo)
{
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    // Decay rates per second: 60 dB in ln(1000) / rate seconds.
    const std::vector<signals::Partial> bar = {{c5, 0.6, 4.0}, {4.0 * c5, 0.3, 10.0}, {10.0 * c5, 0.15, 16.0}};
    const std::vector<double> capture = signals::Strike(bar, 65536, 60.0, 6);
    Toggle(MenuShowDecay);
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 3u) << "no decay without fine frequency";
    Toggle(MenuFineFrequency);
    // After the uncertainty and the beat, which every fine reading has.
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(3)->GetTitle(), L"\u00b1");
    EXPECT_EQ(m_main->m_peakList->GetColumn(4)->GetTitle(), "Schwebung");
    EXPECT_EQ(m_main->m_peakList->GetColumn(5)->GetTitle(), "Abklingzeit");
    ASSERT_EQ(m_main->m_peakList->GetItemCount(), 3);
    for (unsigned r = 0; r < 3; ++r) {
        double seconds = 0.0;
        // The cell reads as a number and a unit. The part before the blank is converted with a
        // decimal point whatever the locale of the machine is.
        ASSERT_TRUE(m_main->m_peakList->GetTextValue(r, 5).BeforeFirst(' ').ToCDouble(&seconds));
        EXPECT_NEAR(seconds, std::log(1000.0) / bar[r].decay, 0.02 * std::log(1000.0) / bar[r].decay) << r;
        EXPECT_TRUE(m_main->m_peakList->GetTextValue(r, 5).EndsWith(" s"));
    }
    // With a target it stays the last column.
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    // Three columns of the reading, three of the target, then uncertainty, beat and decay: nine,
    // with the decay last at index 8.
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 9u);
    EXPECT_EQ(m_main->m_peakList->GetColumn(8)->GetTitle(), "Abklingzeit");

    // Stored, the rows keep it.
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    ASSERT_TRUE(m_main->StoreStrike("C5"));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].rows.size(), 3u);
    EXPECT_NEAR(stored[0].rows[0].decaySeconds, std::log(1000.0) / 4.0, 0.02 * std::log(1000.0) / 4.0);

    // Unchecked, the table is as it was; the choice comes back at the next start.
    Toggle(MenuShowDecay);
    EXPECT_EQ(m_main->m_peakList->GetColumnCount(), 8u);
    // Switched on once more so that the restart has a choice to remember that differs from the
    // default.
    Toggle(MenuShowDecay);
    cMain* main = Restart(m_main);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuShowDecay));
    std::filesystem::remove_all(folder);
}

// Stored, each row keeps what fine frequency read of its partial, nothing where it read
// nothing.
TEST_F(MainWindow, AStoredStrikeKeepsEachRowsUncertaintyBeatAndGlide)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarCapture()));
    // A reference, not a copy: the values are put into the strike the window shows, and storing
    // takes them from there. This gives known numbers without having to make a sound that beats or
    // glides by just that much.
    std::vector<cPartial>& partials = m_main->m_shown.partials;
    ASSERT_EQ(partials.size(), 3u);
    // One line for each partial with uncertainty, beat and glide. The zeros stand for something
    // that was not read and must come back as zero; the negative glide must keep its sign. The
    // comparison is exact, so no digits may be lost in the file.
    const double read[3][3] = {{0.034, 0.0, -2.5}, {0.0, 1.256, 0.0}, {12.5, 0.75, 3.0}};
    for (std::size_t k = 0; k < 3; ++k) {
        partials[k].uncertaintyCents = read[k][0];
        partials[k].beatHz = read[k][1];
        partials[k].glideCents = read[k][2];
    }
    ASSERT_TRUE(m_main->StoreStrike("A4 links"));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].rows.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(stored[0].rows[k].uncertaintyCents, read[k][0]) << k;
        EXPECT_EQ(stored[0].rows[k].beatHz, read[k][1]) << k;
        EXPECT_EQ(stored[0].rows[k].glideCents, read[k][2]) << k;
    }
    std::filesystem::remove_all(folder);
}

// Collects what the user reads about a project: the title from the file's name with its
// underscore, names trimmed of blanks, strikes that cannot be stored, and times in the clock of
// the place.
TEST_F(MainWindow, TheTitleNamesTheFileAndTheChooserTheLocalTime)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/good_copy.zelomar"));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 good_copy");

    // A strike without partials is not stored, and its command says so by being off.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    wxString message;
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->StoreStrike("C5"));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(m_main->m_barList->GetItemCount(), 0);

    // A name typed with blanks around it is the bar's name; none at all is refused.
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSave));
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->StoreStrike("   "));
    ASSERT_TRUE(m_main->StoreStrike(" C5 "));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "C5");
    m_main->m_barList->SelectRow(0);
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    m_main->m_barList->ProcessWindowEvent(select);
    ASSERT_EQ(m_main->m_strikeChoice->GetCount(), 1u);
    EXPECT_TRUE(m_main->m_strikeChoice->GetString(0).Matches("??.??.20?? ??:??:??"))
        << m_main->m_strikeChoice->GetString(0);

    const char* zone = std::getenv("TZ");
    // The value is copied, because the pointer from `getenv` may no longer hold after the `setenv`
    // that follows. Later the pointer serves only to tell whether the variable was set at all.
    const std::string before = zone ? zone : "";
    // In this notation the sign is reversed: "CET-1" lies one hour ahead of UTC and has no summer
    // time. So 15:19:14 UTC becomes 16:19:14 on every machine. `tzset` is needed for the change to
    // take effect in this process.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(cProjectPanel::LocalTime("2026-12-15T15:19:14Z"), "15.12.2026 16:19:14");
    // A text that is no time in the stored form comes back unchanged, so it is shown as it is and
    // not as a wrong date.
    EXPECT_EQ(cProjectPanel::LocalTime("gestern"), "gestern");
    zone ? setenv("TZ", before.c_str(), 1) : unsetenv("TZ");
    tzset();
    std::filesystem::remove_all(folder);
}

// After the first strike has been given a bar, storing should not interrupt the work again. The
// counter of opened dialogs must stay at one for the key and for the menu command alike.
TEST_F(MainWindow, TheSpaceBarStoresIntoTheBarStoredToLastWithoutAQuestion)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    auto space = [&] {
        // The key event goes to the window directly, without the X server, so the focus plays no
        // part here; the test with real keys is among those of the bench below.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_SPACE;
        m_main->ProcessWindowEvent(key);
    };
    // The first strike asks for its bar's name; the next ones go there at a key.
    ASSERT_TRUE(Strike(BarCapture()));
    int asked = 0;
    AnswerNextModal([&](wxDialog& shown) {
        ++asked;
        static_cast<cDlgStoreStrike&>(shown).SetValue("C5 links");
        shown.EndModal(wxID_OK);
    });
    space();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(Strike(BarCapture()));
    space();
    ASSERT_TRUE(Strike(BarCapture()));
    Command(MenuSave);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1);
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 4), "3");
    // Nothing to store: the key does nothing.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    space();
    EXPECT_EQ(m_main->m_project->Strikes().size(), 3u);
    std::filesystem::remove_all(folder);
}

// Opening must not touch the open project before the new file has proved to be one. Three files
// that are none are tried, then a project whose contents were altered, then the name of a file
// that already exists.
TEST_F(MainWindow, AFileThatIsNoProjectLeavesTheOpenProjectAsItWas)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Vibraphon.zelomar"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before the window tries to open it.
    std::ofstream(folder + "/text.zelomar") << "Nur ein Text.";
    std::ofstream(folder + "/empty.zelomar").close();
    for (const char* name : {"text.zelomar", "empty.zelomar", "missing.zelomar"}) {
        wxString message;
        zelomar::test::AnswerNextMessage(wxID_OK, &message);
        EXPECT_FALSE(m_main->OpenProject(folder + "/" + name)) << name;
        EXPECT_TRUE(message.Contains(name)) << message;
        EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Vibraphon");
        EXPECT_EQ(m_main->m_barList->GetItemCount(), 1);
    }
    // A strike whose stored settings no program of ours writes is refused, not analysed.
    {
        // A second connection to the same file alters the row behind the window's back, while the
        // project stays open. An FFT size of 6 points is none the menu offers.
        sqlite3* db = nullptr;
        sqlite3_open((folder + "/Vibraphon.zelomar").c_str(), &db);
        sqlite3_exec(db, "UPDATE strike SET fft_size = 6", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    wxString message;
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->ShowStoredStrike(m_main->m_projectPanel->m_barStrikes.at(0).at(0)));
    EXPECT_TRUE(message.Contains(L"beschädigt")) << message;

    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->NewProject(folder + "/text.zelomar")) << "an existing file is no new project";
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Vibraphon");
    std::filesystem::remove_all(folder);
}

// The peak table's rows as the command line prints them: cells joined by tabs.
std::vector<std::string> TableLines(wxDataViewListCtrl* list)
{
    // The first cell of a line gets no tab in front of it; an empty cell still leaves its tab, so
    // the columns stay countable.
    std::vector<std::string> lines;
    for (const std::vector<wxString>& row : AllRows(list)) {
        wxString line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += (c ? "\t" : "") + row[c];
        lines.push_back(line.utf8_string());
    }
    return lines;
}

std::vector<std::string> CommandLineLines(const std::vector<std::string>& args)
{
    // The command line is run inside this process with string streams in place of the terminal. A
    // result other than 0 is reported with what was written to the error stream.
    std::ostringstream out, err;
    EXPECT_EQ(cCommandLine::Run(args, out, err), 0) << err.str();
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The window and the command line must read the same file alike, for three formats, three sample
// rates and one and two channels. Then the recording is saved and opened again, which must give
// the same samples and the same rows.
TEST_F(MainWindow, ARecordingShowsWhatTheCommandLinePrints)
{
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    MoveSlider(30);
    struct Case
    {
        const char* name;
        int format;
        int channels;
        int rate;
    };
    const Case cases[] = {{"wav16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000},
                          {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100},
                          {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 96000}};
    for (const Case& c : cases) {
        const std::string path = zelomar::test::TempPath(c.name);
        ASSERT_TRUE(zelomar::test::WriteSoundFile(path, zelomar::test::BarRecording(c.rate, 0.3, 2.0),
                                                  c.channels, c.rate, c.format));
        ASSERT_TRUE(m_main->OpenRecording(path)) << c.name;
        EXPECT_EQ(m_main->m_shown.settings.sampleRate, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(m_main->m_noteText->GetLabel(), "C5");
        const std::vector<std::string> shown = TableLines(m_main->m_peakList);
        ASSERT_EQ(shown.size(), 3u) << c.name;
        // The arguments repeat the settings of the window: fine frequency, the target 1 : 4 : 10,
        // and 0.3 for the slider at 30. The default size and window are the same in both.
        EXPECT_EQ(shown, CommandLineLines({"--analyze", path, "--fine", "--target", "1:4:10", "--level", "0.3"}))
            << c.name;
        EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuSaveRecording));

        // Saved and opened again: the same capture, so the same rows.
        const std::string saved = zelomar::test::TempPath("saved.wav");
        ASSERT_TRUE(m_main->SaveRecording(saved));
        SF_INFO info{};
        SNDFILE* file = sf_open(saved.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16) << "its samples are 16-bit values";
        EXPECT_EQ(info.samplerate, c.rate);
        // The capture is saved, one FFT length of 65536 samples, and not the longer file it was
        // found in.
        EXPECT_EQ(info.frames, 65536);
        const std::vector<double> before = m_main->m_capture;
        // Whatever the level now: its strike peaks at 0.87.
        for (const int level : {30, 50, 90}) {
            MoveSlider(level);
            ASSERT_TRUE(m_main->OpenRecording(saved)) << level;
            // Equality of doubles is possible because the capture consists of 16-bit values, which
            // the file holds without loss. At a slider of 90 the level lies above the strike's
            // peak of 0.87, so a search for a sample reaching it would find none.
            EXPECT_EQ(m_main->m_capture, before) << level;
            EXPECT_EQ(TableLines(m_main->m_peakList), shown) << level;
        }
        // The next file is compared with a command line at level 0.3 again, so the slider goes
        // back after the round at 90.
        MoveSlider(30);
        std::filesystem::remove(path);
        std::filesystem::remove(saved);
    }
}

// A file that cannot be shown must leave rows, samples and settings of the strike before it. The
// message has to name the file and the reason.
TEST_F(MainWindow, ARecordingThatCannotBeShownLeavesTheWindowAsItWas)
{
    wxString message;
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->SaveRecording(zelomar::test::TempPath("nothing.wav")));
    EXPECT_TRUE(message.Contains("kein Anschlag")) << message;

    ASSERT_TRUE(Strike(BarCapture()));
    const auto rows = AllRows(m_main->m_peakList);
    const std::vector<double> capture = m_main->m_capture;
    const std::string quiet = zelomar::test::TempPath("quiet.wav");
    // A constant 0.01 is far below the level of 0.5 in use, so no strike is found in it. The
    // second file has a strike, but ends before a capture of the size then chosen would.
    ASSERT_TRUE(zelomar::test::WriteSoundFile(quiet, std::vector<double>(96000, 0.01), 1, 48000,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string cut = zelomar::test::TempPath("cut.wav");
    ASSERT_TRUE(zelomar::test::WriteSoundFile(cut, zelomar::test::BarRecording(48000, 0.3, 1.0), 1, 48000,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string text = zelomar::test::TempPath("text.wav");
    std::ofstream(text) << "Kein Ton.";
    for (const auto& [path, reason] : {std::pair{quiet, "Auslösepegel"}, std::pair{cut, "endet vor"},
                                       std::pair{text, "Keine lesbare Tondatei"}}) {
        if (path == cut)
            Command(MenuFftSizeFirst + 6);  // 131072 points: more than the file holds after the strike
        // Set anew for each file, because an answer laid ready serves a single message box.
        zelomar::test::AnswerNextMessage(wxID_OK, &message);
        EXPECT_FALSE(m_main->OpenRecording(path));
        EXPECT_TRUE(message.Contains(wxString::FromUTF8(path))) << message;
        EXPECT_TRUE(message.Contains(wxString::FromUTF8(reason))) << message;
        EXPECT_EQ(AllRows(m_main->m_peakList), rows);
        EXPECT_EQ(m_main->m_capture, capture);
        EXPECT_EQ(m_main->m_shown.settings.sampleRate, 48000u);
        std::filesystem::remove(path);
    }
    zelomar::test::AnswerNextMessage(wxID_OK, &message);
    EXPECT_FALSE(m_main->SaveRecording(zelomar::test::TempPath("no-folder") + "/x.wav"));
    EXPECT_TRUE(message.Contains("den Ordner gibt es nicht")) << message;
}

// The note is green only if its deviation is less than 5 cents, judged by the number and not by
// its rounded text: "+5.00 Cent" appears in both colours.
TEST_F(MainWindow, InTuneMeansStrictlyWithinFiveCents)
{
    // The first peak's frequency is bin 600 times the bin width the cycle reads; the width
    // is set so that the deviation from A4 lies next to the border. No frequency lies at
    // exactly +-5 cents in double precision (the deviation moves by hundreds of its rounding
    // steps from one frequency to the next), so the border is checked from both sides with
    // the deviations closest to it.
    const cNote a4 = m_main->m_noteTable->m_notes[48];
    // The deviation of bin 600 for a given bin width. It goes through the window's own note table,
    // so it is rounded exactly as in the reading.
    auto cents = [&](double width) { return m_main->m_noteTable->Cents(600 * width, a4); };
    // The widths whose deviations are the nearest below and at or above `border`.
    auto bracket = [&](double border) {
        // Starts at the width that gives the border by formula, which may miss it by rounding. The
        // first loop climbs in the smallest possible steps until the border is reached, the second
        // descends until it is undercut; the result is two neighbouring widths on either side.
        double above = a4.frequency * std::pow(2.0, border / 1200.0) / 600.0;
        while (cents(above) < border)
            above = std::nextafter(above, 1e9);
        double below = std::nextafter(above, 0.0);
        while (cents(below) >= border)
            below = std::nextafter(below, 0.0);
        return std::make_pair(below, above);
    };
    const auto [belowPlus5, abovePlus5] = bracket(5.0);
    const auto [belowMinus5, aboveMinus5] = bracket(-5.0);
    ASSERT_LT(cents(belowPlus5), 5.0);
    ASSERT_GT(cents(abovePlus5), 5.0);
    ASSERT_LT(cents(belowMinus5), -5.0);
    ASSERT_GT(cents(aboveMinus5), -5.0);

    struct Case { double width; const char* text; wxColour colour; };
    const Case cases[] = {
        {bracket(4.996).second, "+5.00 Cent", wxColour(0, 255, 0)},  // reads +5.00, in tune
        {belowPlus5, "+5.00 Cent", wxColour(0, 255, 0)},
        {abovePlus5, "+5.00 Cent", wxColour(255, 0, 0)},
        {aboveMinus5, "-5.00 Cent", wxColour(0, 255, 0)},
        {belowMinus5, "-5.00 Cent", wxColour(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cents(c.width));
        // The width is set in the engine itself; the peak found stays at bin 600, and its
        // frequency follows the width. No change of sample rate could place it as finely.
        m_main->m_fft->m_binWidth = c.width;
        ASSERT_TRUE(Strike(BarCapture()));
        EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
        EXPECT_EQ(m_main->m_centText->GetLabel(), c.text);
        EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), c.colour);
    }
}

// Goes through captures at the edges: none, one too short, one without partials and one too long.
// Each must change just the displays it has something for.
TEST_F(MainWindow, CapturesThatChangeNothingOrLittle)
{
    ASSERT_TRUE(Strike(BarCapture()));
    const auto wave = m_main->m_liveAudioSeries->m_points;
    const auto level = m_main->m_levelSeries->m_points;

    // Ticks without a capture: nothing changes, not even the level line.
    m_main->m_levelSlider->SetValue(20);
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(m_main->m_levelSeries->m_points, level);
    EXPECT_EQ(m_main->m_liveAudioSeries->m_points, wave);

    // A capture shorter than the FFT size is taken and dropped; the capture shown stays
    // whole, for storing and saving.
    ASSERT_TRUE(Strike(std::vector<double>(1000, 0.25)));
    EXPECT_EQ(m_main->m_liveAudioSeries->m_points, wave);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(m_main->m_capture, BarCapture());

    // A capture without peaks empties the table and leaves the displays.
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    EXPECT_TRUE(Rows().empty());
    // The table is emptied, but note and cents keep showing the strike before, while the waveform
    // already is the new one.
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "-10.00 Cent");
    EXPECT_EQ(m_main->m_liveAudioSeries->m_pointCount, 65536);

    // Longer than the FFT size (a second strike before the hand-over): drawn whole, the
    // spectrum from its beginning.
    std::vector<double> longer = BarCapture();
    // The 300 samples added are loud ones. The rows stay three because the spectrum uses the first
    // 65536 samples only, whereas the waveform shows all 65836.
    longer.resize(65536 + 300, 0.9);
    ASSERT_TRUE(Strike(longer));
    EXPECT_EQ(m_main->m_liveAudioSeries->m_pointCount, 65836);
    EXPECT_EQ(Rows().size(), 3u);
}

// The three lower or upper groups share the window's height, so each one hidden enlarges the rest:
// one gone leaves two equal ones, two gone leave the table with at least twice that.
TEST_F(MainWindow, HiddenGroupsGiveTheirHeightToTheOthers)
{
    Toggle(MenuViewLiveAudio);
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    EXPECT_NEAR(GroupHeight(m_main->m_fftSizer), GroupHeight(m_main->m_peaksSizer), 2);
    const int half = GroupHeight(m_main->m_peaksSizer);
    Toggle(MenuViewFft);
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    // A little less than double is allowed, as a hidden group's borders and gaps do not come out
    // to the same pixel.
    EXPECT_GT(GroupHeight(m_main->m_peaksSizer), 2 * half - 10);
    Toggle(MenuViewLiveAudio);
    Toggle(MenuViewFft);
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_liveAudioSizer));
    EXPECT_TRUE(m_main->m_mainSizer->IsShown(m_main->m_fftSizer));
    EXPECT_FALSE(m_main->m_mainSizer->IsShown(m_main->m_waterfallSizer));
}

// The whole way with sound: a file is played, the recorder triggers on it, and the rows shown are
// compared with an analysis made here from the samples of the file. Agreement means that no sample
// was lost or shifted between the device and the table.
TEST_F(MainWindow, StrikePlayedIntoTheCaptureDeviceIsNamed)
{
    using namespace zelomar::test;
    const int rate = 48000;
    // Partials of a bar at the note C5 (a tuning 442 Hz puts it at 525.6 Hz), 1 : 4 : 10.
    const std::vector<int16_t> played =
        StruckBar({525.6, 2102.4, 5256.0}, 0.9, rate, rate / 2, 2 * rate);
    const std::string path = TempPath("bar.wav");
    WriteWav(path, played, rate);
    // A tenth of the capture, 6553 samples, lies before the trigger, and 4800 more are waited for.
    // The recorder's past is then filled with silence, as the silence ahead of the strike in the
    // file.
    ASSERT_TRUE(PumpUntilReceived(*m_main, 65536 / 10 + 4800));  // silence before the strike
    ASSERT_TRUE(PlayWav(path));
    std::remove(path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_peakList->GetItemCount() > 0; },
                          std::chrono::seconds(10)));

    // What the analysis of the file gives, from the 6553 samples before the trigger on.
    std::size_t trigger = 0;
    // The first sample to reach 0.5 in either direction, the level of the slider at start. This is
    // the trigger the recorder should find in the same sound.
    while (std::abs(played[trigger] / 32768.0) < 0.5)
        ++trigger;
    std::vector<double> capture;
    // Starts at trigger - 6552, so that the trigger is the 6553rd sample of the capture. One
    // sample more or less would shift the window function over the sound and change the digits
    // shown.
    for (std::size_t i = trigger - 6552; i < trigger - 6552 + 65536; ++i)
        capture.push_back(played[i] / 32768.0);
    // Built with the values of the window at its start: the same rate, size, window function and
    // pitch of 442 Hz, so that the texts can be compared as they are.
    cFFT fft(rate, 65536);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    analysis.Run(capture, fft, cNoteTable(442.0));
    std::vector<std::vector<wxString>> expected;
    for (const cPartial& partial : analysis.m_partials)
        expected.push_back({partial.noteText, partial.frequencyText, partial.centText});
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected[0][0], "C5");
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(m_main->m_noteText->GetLabel(), expected[0][0]);
    EXPECT_EQ(m_main->m_centText->GetLabel(), expected[0][2]);

    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*m_main));
    SaveScreenshot(m_main, "screenshot-strike.png");
}

// The size is held in three places, the window, the recorder and the engine, and a capture is read
// rightly only if they agree. The test walks through all ten items and then picks the one in use a
// second time.
TEST_F(MainWindow, FftSizeItemsKeepSizeCaptureLengthAndEngineTogether)
{
    m_main->m_menuBar->Check(MenuWindowHamming, true);
    Command(MenuWindowHamming);  // the rebuilt engines must keep it
    for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
        SCOPED_TRACE(id);
        m_main->m_menuBar->Check(id, true);
        Command(id);
        const uint32_t size = 1u << (id - 1099);
        EXPECT_EQ(m_main->m_fftSize, size);
        EXPECT_EQ(m_main->m_recorder->m_captureLength, static_cast<int32_t>(size));
        EXPECT_EQ(m_main->m_fft->m_fftSize, size);
        EXPECT_EQ(m_main->m_fft->m_sampleRate, 48000);
        EXPECT_EQ(m_main->m_fft->m_binWidth, 48000.0 / size);
        ASSERT_EQ(m_main->m_fft->m_window.size(), size);
        EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], 0.08f);
        EXPECT_TRUE(m_main->m_timer->IsRunning());
    }

    // Identifiers outside the range change nothing.
    for (int id : {MenuFftSizeFirst - 1, MenuFftSizeLast + 1}) {
        wxCommandEvent event(wxEVT_MENU, id);
        // Called directly, because 1120, the number after the last size, is the command of the
        // rectangular window and would go to another handler. The last size of the loop, 1048576,
        // has to stay.
        m_main->OnMenuFftSize(event);
        EXPECT_EQ(m_main->m_fftSize, 1048576u);
    }

    // The size in use again: the engine is rebuilt (with the checked window, not the one
    // set behind the menu's back), and a completed capture waiting for the tick is gone
    // with the recorder's restart.
    m_main->m_menuBar->Check(MenuFftSize65536, true);
    Command(MenuFftSize65536);
    ASSERT_TRUE(Strike(BarCapture()));
    m_main->m_fft->SetWindow(cFFT::Rectangular);
    // A finished capture of silence is put in place, but no tick runs before the command. Had it
    // survived the restart of the recorder, it would empty the table; three rows afterwards show
    // that it was dropped.
    zelomar::test::PutCapture(*m_main, std::vector<double>(65536, 0.0));
    Command(MenuFftSize65536);
    EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], 0.08f);
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(Rows().size(), 3u);  // no silent capture was analysed
}

TEST_F(MainWindow, WindowItemsChooseTheWindowInUse)
{
    const std::pair<int, float> cases[] = {
        {MenuWindowRectangular, 1.0f}, {MenuWindowHamming, 0.08f}, {MenuWindowHann, 0.0f}};
    for (const auto& [id, first] : cases) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        // The first coefficient identifies the window function: 1 for the rectangle, 0.08 for
        // Hamming, 0 for Hann. The size must not change with it.
        EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], first) << id;
        EXPECT_EQ(m_main->m_fftSize, 65536u);
    }
}

// One move of the slider reaches four places: the text, the recorder's threshold, the level line
// and its copy in the plot. Both ends of the scale, 0 and 1, are included.
TEST_F(MainWindow, LevelSlider)
{
    const double duration = 65536 / 48000.0;
    const std::tuple<int, const char*, float> cases[] = {
        {0, " 0.00", 0.0f}, {73, " 0.73", 0.73f}, {100, " 1.00", 1.0f}};
    for (const auto& [value, text, level] : cases) {
        MoveSlider(value);
        EXPECT_EQ(m_main->m_levelText->GetLabel(), text);
        EXPECT_EQ(m_main->m_recorder->m_threshold.load(), level);
        const std::vector<std::pair<double, double>> line = {{0.0, level}, {duration, level}};
        EXPECT_EQ(m_main->m_levelSeries->m_points, line);
        EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, line);
    }
}

// The dialog is cancelled first and confirmed second. Cancelled, even the engine must be the same
// object; confirmed, the rate has to reach the recorder, the engine and the time axis together.
TEST_F(MainWindow, InputDeviceDialogAppliesDeviceAndRate)
{
    const std::string device = m_main->m_recorder->getDevice();

    // Cancelled: nothing changes.
    cFFT* engine = m_main->m_fft.get();
    AnswerNextModal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    Command(MenuInputDevice);
    EXPECT_EQ(m_main->m_sampleRate, 48000u);
    EXPECT_EQ(m_main->m_fft.get(), engine);

    // Confirmed with 44100 Hz.
    wxString preselected;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgInputDevice&>(shown);
        preselected = dialog.m_deviceList->GetStringSelection();
        dialog.m_sampleRateBox->SetStringSelection("44100");
        wxCommandEvent choose(wxEVT_COMBOBOX, dialog.m_sampleRateBox->GetId());
        choose.SetEventObject(dialog.m_sampleRateBox);
        dialog.m_sampleRateBox->ProcessWindowEvent(choose);
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(dialog.m_okButton);
        dialog.m_okButton->ProcessWindowEvent(click);
    });
    Command(MenuInputDevice);
    EXPECT_EQ(preselected, wxString(device));
    EXPECT_EQ(m_main->m_sampleRate, 44100u);
    EXPECT_EQ(m_main->m_recorder->getSampleRate(), 44100u);
    EXPECT_EQ(m_main->m_recorder->getDevice(), device);
    EXPECT_EQ(m_main->m_fft->m_sampleRate, 44100);
    EXPECT_EQ(m_main->m_fft->m_binWidth, 44100.0 / 65536.0);
    EXPECT_EQ(m_main->m_fft->m_window[0], 0.0f);  // still the checked Hann
    // The level line now spans 65536 samples at 44.1 kHz, 1.486 s instead of 1.365 s. The
    // comparison is exact, hence the order of the arithmetic.
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, 1.0 / 44100 * 65536);
    EXPECT_TRUE(m_main->m_timer->IsRunning());
}

TEST_F(MainWindow, AboutBoxDoesNotHoldTheWindowUp)
{
    Command(wxID_ABOUT);
    int ticks = 0;
    // The box is still open while this counts. Ticks arriving in the meantime show that the
    // recorder is still being served, so a strike would not be missed.
    m_main->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++ticks; event.Skip(); });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, std::chrono::seconds(5)));
}

// The texts of the glance beside the note.
std::vector<wxString> Glance(cMain& main)
{
    std::vector<wxString> texts;
    for (wxStaticText* text : main.m_targetTexts)
        texts.push_back(text->GetLabel());
    return texts;
}

// Sets the window's settings apart from those of a stored strike and then switches between stored,
// live and file strikes. Labels, target lines and the time axis must follow the strike shown,
// while the settings for the next live strike stay.
TEST_F(MainWindow, EveryDisplayBelongsToTheStrikeShown)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    // Stored at 16384 points, read between the bins against 1 : 4 : 10 at 442 Hz.
    Command(MenuFftSizeFirst + 3);
    Toggle(MenuFineFrequency);
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    const std::vector<signals::Partial> bar = {{c5 * std::pow(2.0, 0.8 / 1200.0), 0.6, 1.5},
                                               {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                               {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}};
    ASSERT_TRUE(Strike(signals::Strike(bar, 16384, 70.0, 1)));
    const auto storedRows = AllRows(m_main->m_peakList);
    const auto storedGlance = Glance(*m_main);
    ASSERT_EQ(storedGlance.size(), 2u);
    ASSERT_TRUE(m_main->StoreStrike("C5"));

    // The window set otherwise: another size, target and pitch; a live strike read so.
    Command(MenuFftSize65536);
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    m_main->SetReferencePitch(415.0);
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(Glance(*m_main)[0], L"3\u00d7  \u2013");

    m_main->m_barList->SelectRow(0);
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    m_main->m_barList->ProcessWindowEvent(select);
    // The strike was read against 1 : 4 : 10 at 442 Hz, the window is set to 1 : 3 : 6 at 415 Hz.
    // Equal rows mean that the stored settings were used.
    EXPECT_EQ(AllRows(m_main->m_peakList), storedRows);
    EXPECT_EQ(Glance(*m_main), storedGlance);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 442.0 Hz");
    const double stored = 16384 * (1.0 / 48000.0);
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, stored);
    EXPECT_EQ(m_main->m_liveAudioPlot->m_xMax, stored) << "the time axis of the strike shown";
    // The live settings are untouched.
    EXPECT_EQ(m_main->m_referencePitch, 415.0);
    EXPECT_EQ(m_main->m_fftSize, 65536u);
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetXylophone));

    // A recording at 44.1 kHz: its own rate spans the level line.
    const std::string path = zelomar::test::TempPath("other-rate.wav");
    ASSERT_TRUE(zelomar::test::WriteSoundFile(path, zelomar::test::BarRecording(44100, 0.3, 2.0), 1, 44100,
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    MoveSlider(30);
    ASSERT_TRUE(m_main->OpenRecording(path));
    // The same number of samples at the file's 44.1 kHz lasts longer than at the window's 48 kHz,
    // so the end of the line tells which rate was taken.
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, 65536 * (1.0 / 44100.0));
    EXPECT_EQ(m_main->m_shown.settings.sampleRate, 44100u);
    EXPECT_EQ(m_main->m_sampleRate, 48000u);
    std::filesystem::remove(path);

    // Deleting the strike shown clears the displays.
    m_main->m_barList->SelectRow(0);
    m_main->m_barList->ProcessWindowEvent(select);
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(m_main->m_deleteButton);
    // With its strike gone the window goes back to the texts it had at the start, and not to the
    // strike shown before.
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "-");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "- cent");
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuSave));
    EXPECT_EQ(m_main->m_barList->GetItemCount(), 0);
    std::filesystem::remove_all(folder);
}

// A change of pitch, target, refinement or floor applies to the strike on display at once. What is
// expected is worked out by a reader of its own, made with the settings in use, from the same
// samples.
TEST_F(MainWindow, ASettingChangeReadsTheStrikeShownAgain)
{
    const double c5 = m_main->m_noteTable->m_notes[51].frequency;
    std::vector<double> capture = signals::Strike({{c5 * std::pow(2.0, 3.1 / 1200.0), 0.6, 1.5},
                                                   {4.0 * c5 * std::pow(2.0, 2.0 / 1200.0), 0.3, 3.0},
                                                   {10.0 * c5 * std::pow(2.0, -12.0 / 1200.0), 0.15, 5.0}},
                                                  65536, 70.0, 4);
    // A hum 50 dB below, which the floor leaves out.
    for (std::size_t i = 0; i < capture.size(); ++i)
        capture[i] += 0.6 * 0.00316 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(i) / 65536.0);
    ASSERT_TRUE(Strike(capture));
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    // The changes add up: each is made on top of those before it, so the order counts. The pitch
    // is changed first, which is why the label reads 440.0 Hz in every round.
    const Change changes[] = {
        {"pitch", [&] { m_main->SetReferencePitch(440.0); }},
        {"target", [&] { m_main->SetTargetRatios({1.0, 4.0, 10.0}); }},
        {"fine frequency", [&] { Toggle(MenuFineFrequency); }},
        {"floor", [&] { m_main->m_menuBar->Check(MenuFloor40, true); Command(MenuFloor40); }},
        {"no target", [&] { m_main->m_menuBar->Check(MenuTargetNone, true); Command(MenuTargetNone); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        cReader fresh(m_main->m_settings.reading);
        fresh.Read(capture);
        std::vector<std::vector<wxString>> expected;
        for (const cPartial& p : fresh.m_analysis.m_partials) {
            expected.emplace_back();
            for (const std::string* cell : {&p.noteText, &p.frequencyText, &p.centText, &p.targetText,
                                            &p.targetFrequencyText, &p.targetCentText})
                expected.back().push_back(wxString::FromUTF8(*cell));
            // Without a target the three target cells are not shown, so they are cut off before
            // the columns of fine frequency are added behind.
            if (m_main->m_settings.reading.targetRatios.empty())
                expected.back().resize(3);
            if (m_main->m_settings.reading.fineFrequency) {
                expected.back().push_back(wxString::Format("%.2f", p.uncertaintyCents));
                // A beat of 0 means that none was found and leaves the cell blank; the uncertainty
                // is printed in any case.
                expected.back().push_back(p.beatHz > 0.0 ? wxString::Format("%.2f Hz", p.beatHz) : wxString());
            }
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(AllRows(m_main->m_peakList), expected);
        EXPECT_EQ(m_main->m_noteText->GetLabel(), wxString::FromUTF8(fresh.m_analysis.m_partials[0].noteText));
        EXPECT_EQ(m_main->m_centText->GetLabel(), wxString::FromUTF8(fresh.m_analysis.m_partials[0].centText));
        EXPECT_EQ(m_main->m_pitchText->GetLabel(), "A4 = 440.0 Hz");
    }

    // A new size or window leaves the reading shown, and says that it waits for the next strike.
    const auto rows = AllRows(m_main->m_peakList);
    // Size and window function belong to the engine and the recorder, not to the reading of a
    // capture. They therefore leave the rows alone, and the status line says so until the next
    // strike.
    for (int id : std::vector<int>{MenuWindowHamming, MenuFftSizeFirst + 4}) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        EXPECT_EQ(AllRows(m_main->m_peakList), rows);
        EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Neue FFT-Einstellung gilt ab dem nächsten Anschlag");
    }
    // Item 1114 is 32768 points, so the capture has that length. The bin still counts in 65536ths:
    // 300 is 219.7 Hz.
    ASSERT_TRUE(Strike(BarCapture(32768, 300.0)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// The status line speaks of the strike shown: it changes with the next strike and is kept when the
// same strike is read again under another setting.
TEST_F(MainWindow, AWarningGoesWithTheStrikeItBelongsTo)
{
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(Strike(std::vector<double>(65536, 0.0)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Kein Teilton im letzten Anschlag \u2013 Anzeige vom vorigen");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");

    ASSERT_TRUE(Strike(signals::Strike({{70.0, 0.6, 2.0}, {1100.0, 0.05, 4.0}}, 65536, 70.0, 2)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    // Read again at another pitch, it is still that strike's warning.
    m_main->SetReferencePitch(440.0);
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    ASSERT_TRUE(Strike(BarCapture()));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// Three restarts in a row: views and project come back, a view switched off stays off while the
// project is still opened, and a project whose file has vanished is left out without a title or an
// enabled item.
TEST_F(MainWindow, ViewsAndTheLastProjectComeBackAtTheNextStart)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Vibraphon.zelomar"));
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
    main = Restart(m_main);
    EXPECT_FALSE(main->m_itemProject->IsChecked());
    EXPECT_EQ(main->GetTitle(), L"Zelomar \u2013 Vibraphon");
    std::filesystem::remove_all(folder);
    main = Restart(m_main);
    EXPECT_EQ(main->GetTitle(), "Zelomar");
    EXPECT_FALSE(main->m_itemProject->IsEnabled());
}

// The bar on the bench.

static_assert(MenuBar == 1008 && MenuNewBar == 1009 && MenuViewBench == 1205);



// A strike of a bar with these partials: the first one loudest, each dying faster than the last.
std::vector<double> BarStrike(const std::vector<double>& frequencies, uint32_t seed)
{
    // For three frequencies the amplitudes are 0.5, 0.25 and 0.167 and the decay rates 1.5, 3.0
    // and 4.5 per second. The number given as `seed` goes on to the signal generator, and the
    // tests pass a different one for each strike.
    std::vector<signals::Partial> partials;
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        partials.push_back({frequencies[i], 0.5 / static_cast<double>(i + 1), 1.5 * static_cast<double>(i + 1)});
    return signals::Strike(partials, 65536, 70.0, seed);
}

double Cents(double f, double reference)
{
    // Signed: positive when `f` lies above the reference. An octave gives 1200 and a semitone 100.
    return 1200.0 * std::log2(f / reference);
}

// Walks through the dialog for a bar, first with one wrong field at a time, then with good values,
// and at last as an edit of the bar just made. What is stored has to be what was typed, with the
// comma read as decimal sign.
TEST_F(MainWindow, BarDialogsTakeDecimalCommasAndRefuseWhatIsOutOfRange)
{
    struct Item { int id; const wchar_t* label; wxItemKind kind; };
    const Item items[] = {{MenuNewBar, L"Neuer Stab \u2026", wxITEM_NORMAL},
                          {MenuBar, L"Stab \u2026", wxITEM_NORMAL},
                          {MenuViewBench, L"Stimmhilfe", wxITEM_CHECK}};
    for (const Item& item : items) {
        wxMenuItem* menuItem = m_main->m_menuBar->FindItem(item.id);
        ASSERT_NE(menuItem, nullptr) << item.label;
        EXPECT_EQ(menuItem->GetItemLabelText(), item.label);
        EXPECT_EQ(menuItem->GetKind(), item.kind) << item.label;
        EXPECT_FALSE(menuItem->GetHelp().empty()) << item.label;
    }
    // A bar belongs to a project: without one there is nowhere to keep it.
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuNewBar));
    EXPECT_FALSE(m_main->m_menuBar->IsChecked(MenuViewBench));
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Werkbank.zelomar"));
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuNewBar));

    // Each entry spoils one field of a form that is otherwise in order, so the message can only
    // come from that field. Profiles are pairs of position and thickness, which must begin at 0,
    // end at the bar's length and not run backwards.
    const std::pair<std::function<void(cDlgBar&)>, const wchar_t*> refused[] = {
        {[](cDlgBar& d) { d.m_nameField->SetValue("  "); }, L"Namen"},
        {[](cDlgBar& d) { d.m_noteField->SetValue("X4"); }, L"kein Ton"},
        {[](cDlgBar& d) { d.m_ratioField->SetValue("1 : 4 : 3"); }, L"aufsteigen"},
        {[](cDlgBar& d) { d.m_lengthField->SetValue("4600"); }, L"Länge muss zwischen 10 und 3000 mm"},
        {[](cDlgBar& d) { d.m_lengthField->SetValue("4,6,0"); }, L"keine Zahl"},
        {[](cDlgBar& d) { d.m_widthField->SetValue("0,5"); }, L"Breite muss zwischen 5 und 500 mm"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 60; 460 23,5"); }, L"\u201e60\u201c kein Paar"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 450 23,5"); }, L"von 0 bis zur Länge"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 300 8; 200 8; 460 23,5"); }, L"aufsteigen"},
        {[](cDlgBar& d) { d.m_profileField->SetValue("0 23,5; 230 0,2; 460 23,5"); }, L"Dicke muss zwischen 0.5"},
        {[](cDlgBar& d) {
             // Index 4 of the choice stands for own values of the material, for which density and
             // E/G are then read from their fields.
             d.m_materialChoice->SetSelection(4);
             d.m_densityField->SetValue("1082");
             d.m_eOverGField->SetValue("0,5");
         }, L"E/G muss zwischen 1 und 100 liegen"},
    };
    bool stayedOpen = true;
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_EQ(dialog.m_materialChoice->GetStringSelection(), "Palisander") << "a new bar's default";
        // Filled in anew before each attempt, which removes the mistake of the one before. The
        // values hold things a user may type: a blank behind the name, a small letter for the
        // note, commas and points mixed.
        auto fill = [&] {
            dialog.m_nameField->SetValue("F4 ");
            dialog.m_noteField->SetValue("f4");
            dialog.m_ratioField->SetValue("1 : 3,9 : 9,8");
            dialog.m_lengthField->SetValue("460,0");
            dialog.m_widthField->SetValue("60");
            // The position 230 appears twice with 8 and 7.5 mm. Equal positions are allowed and
            // describe a step in the thickness; only falling ones are refused.
            dialog.m_profileField->SetValue("0 23,5; 60 23.5; 230 8; 230 7,5; 400 23,5; 460 23,5");
            dialog.m_materialChoice->SetSelection(0);
        };
        for (const auto& [spoil, message] : refused) {
            fill();
            spoil(dialog);
            Press(dialog.m_okButton);
            stayedOpen = stayedOpen && dialog.IsModal();
            EXPECT_TRUE(dialog.m_message->GetLabel().Contains(message))
                << message << ": " << dialog.m_message->GetLabel();
        }
        fill();
        Press(dialog.m_okButton);
    });
    Command(MenuNewBar);
    EXPECT_TRUE(stayedOpen);

    // Stored as typed, not clamped, and on the bench at once.
    cBar stored;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    EXPECT_EQ(stored.name, "F4");
    EXPECT_EQ(stored.note, "F4");
    EXPECT_EQ(stored.ratios, (std::vector<double>{1.0, 3.9, 9.8}));
    EXPECT_EQ(stored.length, 460.0);
    EXPECT_EQ(stored.width, 60.0);
    ASSERT_EQ(stored.profile.size(), 6u);
    // Of the two points at 230 mm this is the second, so both were kept and in the order typed.
    EXPECT_EQ(stored.profile[3].position, 230.0);
    EXPECT_EQ(stored.profile[3].thickness, 7.5);
    EXPECT_EQ(stored.preset, "Palisander");
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Werkbank \u2013 F4");
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_TRUE(m_main->m_lowerSizer->IsShown(m_main->m_benchSizer));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 1) << "listed before its first strike";
    EXPECT_EQ(m_main->m_barList->GetTextValue(0, 0), "F4");

    // "Stab …" edits the bar on the bench: its own values, and the name it has.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        // The name ties a bar to its strikes in the project, so it cannot be changed here.
        EXPECT_FALSE(dialog.m_nameField->IsEditable());
        EXPECT_EQ(dialog.m_ratioField->GetValue(), "1 : 3.9 : 9.8");
        EXPECT_EQ(dialog.m_profileField->GetValue(), "0 23.5; 60 23.5; 230 8; 230 7.5; 400 23.5; 460 23.5");
        dialog.m_materialChoice->SetSelection(4);
        wxCommandEvent choose(wxEVT_CHOICE, dialog.m_materialChoice->GetId());
        dialog.m_materialChoice->ProcessWindowEvent(choose);
        EXPECT_TRUE(dialog.m_densityField->IsEnabled());
        dialog.m_densityField->SetValue("1100,5");
        dialog.m_youngsField->SetValue("");
        dialog.m_eOverGField->SetValue("7,5");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    // Asked for with a small letter, the bar is still found: names are compared without regard to
    // case.
    ASSERT_TRUE(m_main->m_project->FindBar("f4", stored));
    EXPECT_EQ(stored.preset, "");
    EXPECT_EQ(stored.density, 1100.5);
    // The empty field is stored as 0, which here means not known rather than a stiffness of
    // nothing.
    EXPECT_EQ(stored.youngsModulus, 0.0) << "left to the fundamental";
    EXPECT_EQ(stored.eOverG, 7.5);
    std::filesystem::remove_all(folder);
}

// With a bar on the bench the targets come from its intended note and ratios, not from the nearest
// note and the menu. The strike carries a loud hum and is 60 cents sharp, so either of the other
// ways would give a different result.
TEST_F(MainWindow, TargetsHangOnTheBarsIntendedNoteWhateverElseSounds)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    const double f4 = m_main->m_noteTable->Find("F4")->frequency;
    // A 150 Hz hum louder than the bar, and the bar 60 cents sharp: read without a bar on
    // the bench, the hum is no partial of the bar: the bar's fundamental is shown large, as
    // the note nearest to it.
    std::vector<signals::Partial> partials = {{150.0, 0.6, 0.2},
                                              {f4 * std::pow(2.0, 60.0 / 1200.0), 0.4, 1.5},
                                              {4.0 * f4 * std::pow(2.0, 45.0 / 1200.0), 0.2, 3.0},
                                              {10.0 * f4 * std::pow(2.0, -70.0 / 1200.0), 0.1, 5.0}};
    const std::vector<double> capture = signals::Strike(partials, 65536, 70.0, 3);
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), m_main->m_noteTable->NearestNote(f4 * std::pow(2.0, 60.0 / 1200.0)).name);
    for (const cPartial& row : m_main->m_shown.partials)
        EXPECT_EQ(row.hum, std::abs(row.frequency - 150.0) < 1.0) << row.frequency;
    // Kept with all columns, as the state the window has to return to once the bar is off the
    // bench.
    const auto before = AllRows(m_main->m_peakList);

    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba \u2013 F4 rechts");
    EXPECT_TRUE(m_main->m_reading->m_barText->IsShown());
    EXPECT_EQ(m_main->m_reading->m_barText->GetLabel(), "F4 rechts");
    // The strike shown is read again against the bar: its target, not the xylophone's.
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    // Each ratio answered by the bar's partial, the hum by none.
    const std::pair<double, double> expected[] = {{1.0, 60.0}, {4.0, 45.0}, {10.0, -70.0}};
    const cPartial* fundamental = nullptr;
    for (const auto& [ratio, cents] : expected) {
        const cPartial* answer = nullptr;
        for (const cPartial& row : m_main->m_shown.partials)
            if (row.targetRatio == ratio)
                answer = &row;
        ASSERT_NE(answer, nullptr) << ratio;
        EXPECT_EQ(answer->targetFrequency, ratio * f4) << ratio;
        EXPECT_NEAR(answer->targetCents, cents, 0.05) << ratio;
        // Points into the rows of the strike shown. It is used a few lines on, before another
        // strike replaces these rows.
        fundamental = ratio == 1.0 ? answer : fundamental;
    }
    for (const cPartial& row : m_main->m_shown.partials) {
        if (std::abs(row.frequency - 150.0) < 1.0) {
            EXPECT_EQ(row.targetRatio, 0.0) << "the hum";
        }
    }
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), wxString::FromUTF8(fundamental->targetCentText));
    EXPECT_EQ(m_main->m_noteText->GetForegroundColour(), wxColour(255, 0, 0));
    ASSERT_EQ(m_main->m_targetTexts.size(), 2u);
    EXPECT_TRUE(m_main->m_targetTexts[0]->GetLabel().StartsWith(L"4\u00d7  +45.0")) << m_main->m_targetTexts[0]->GetLabel();
    EXPECT_TRUE(m_main->m_targetTexts[1]->GetLabel().StartsWith(L"10\u00d7  -70.0"));
    // A live strike too.
    const wxString cents = m_main->m_centText->GetLabel();
    EXPECT_TRUE(cents.StartsWith("+60.0")) << cents;
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);

    // Taken off the bench, the strike shown reads as before; put back, against the bar.
    m_main->ClearBench();
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");
    // Equal rows show that the menu's own target, 1 : 3 : 6, was set aside for the bar and not
    // overwritten by it.
    EXPECT_EQ(AllRows(m_main->m_peakList), before);
    ASSERT_TRUE(m_main->PutOnBench("f4 RECHTS"));
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);

    // Stored and chosen again in the project view, the strike is read against the bar too.
    ASSERT_TRUE(m_main->StoreStrike("F4 rechts"));
    ASSERT_TRUE(m_main->StoreStrike("F4 links"));
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    for (int row = 0; row < m_main->m_barList->GetItemCount(); ++row) {
        // Rows are found by name, since storing may have changed their order.
        if (m_main->m_barList->GetTextValue(static_cast<unsigned>(row), 0) != "F4 rechts")
            continue;
        m_main->m_barList->SelectRow(static_cast<unsigned>(row));
        m_main->m_barList->ProcessWindowEvent(select);
    }
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), cents);
    // Another bar's strike is read as it was stored, and no bar of that name is known.
    for (int row = 0; row < m_main->m_barList->GetItemCount(); ++row) {
        if (m_main->m_barList->GetTextValue(static_cast<unsigned>(row), 0) != "F4 links")
            continue;
        m_main->m_barList->SelectRow(static_cast<unsigned>(row));
        m_main->m_barList->ProcessWindowEvent(select);
    }
    EXPECT_FALSE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Marimba");

    // Off the bench (another project), everything as before.
    ASSERT_TRUE(m_main->NewProject(folder + "/Leer.zelomar"));
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Leer");
    EXPECT_FALSE(m_main->m_reading->m_barText->IsShown());
    EXPECT_EQ(m_main->m_analysis.m_targetRatios, (std::vector<double>{1.0, 3.0, 6.0}));
    ASSERT_TRUE(Strike(capture));
    EXPECT_EQ(AllRows(m_main->m_peakList), before);
    std::filesystem::remove_all(folder);
}

// Names stop at C8 for a free reading. Against a target the tenfold partial may lie above it and
// is then named by the note that is really nearest.
TEST_F(MainWindow, PartialsAboveC8AreNamedAgainstATarget)
{
    // The tenth partial of a bar a little above A4 lies above C8: E8 and a few cents.
    const cNote e8 = m_main->m_noteTable->NearestAudibleNote(5300.0);
    ASSERT_EQ(e8.name, "E8");
    const double top = e8.frequency * std::pow(2.0, 6.0 / 1200.0);
    // The top partial sits 6 cents above E8; a tenth and two fifths of it give partials at 1 : 4 :
    // 10. The lower two exist only to give the target its fundamental and first overtone.
    const std::vector<double> capture = BarStrike({top / 10.0, top / 2.5, top}, 4);
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(capture));
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2][0], "C8") << "without a target, as always";
    EXPECT_TRUE(Rows()[2][2].StartsWith("+")) << Rows()[2][2];
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Rows()[2][0], "E8");
    EXPECT_EQ(Rows()[2][2], wxString::FromUTF8(m_main->m_shown.partials[2].centText));
    EXPECT_NEAR(m_main->m_shown.partials[2].cents, 6.0, 0.05);
    m_main->SetTargetRatios({});
    EXPECT_EQ(Rows()[2][0], "C8");
}

// A bar worked from rough to tuned as its maker would: strike, read the step, cut, press
// "Schnitt ausgeführt", strike again. The bar struck is the test's own model of it, whose
// E/G is not the preset's and whose thicknesses the maker read up to 0.2 mm off.
TEST_F(MainWindow, ABarIsWorkedFromRoughToTunedWithTheHint)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    const double note = m_main->m_noteTable->Find("F4")->frequency;
    const std::vector<double> half = {23.5, 23.5, 17.8, 12.7, 9.7, 8.2};

    cBarModel real;
    real.m_length = 460.0;
    real.m_width = 60.0;
    real.m_density = 1082.0;
    real.m_youngsModulus = 24e9;
    real.m_eOverG = 3.0;  // the preset says 6
    real.m_profile = ArchedProfile(half);
    // Its fundamental 80 cents sharp of F4; the overtones as its shape gives them.
    real.m_youngsModulus *= std::pow(note * std::pow(2.0, 80.0 / 1200.0) / real.Solve(1).frequencies[0], 2.0);
    std::vector<double> f = real.Solve(3).frequencies;
    const double ratios[] = {1.0, 4.0, 10.0};
    for (std::size_t i = 0; i < 3; ++i) {
        // Guards the test's own premise: each partial starts between 50 and 100 cents off, so
        // there is real work to do and the first hint is not a trivial one.
        const double off = std::abs(Cents(f[i], ratios[i] * note));
        ASSERT_GE(off, 50.0) << "partial " << i + 1 << " at the start";
        ASSERT_LE(off, 100.0) << "partial " << i + 1 << " at the start";
    }

    cBar bar = MarimbaBar("F4", "F4");
    bar.length = 460.0;
    bar.width = 60.0;
    bar.preset = "Palisander";
    bar.profile = real.m_profile;
    // A fixed sine in place of random numbers: the errors of measurement reach 0.2 mm and have
    // both signs, and each run of the test has the same ones.
    for (std::size_t i = 0; i < bar.profile.size(); ++i)
        bar.profile[i].thickness += 0.2 * std::sin(1.7 * static_cast<double>(i + 1));
    ASSERT_TRUE(m_main->StoreBar(bar));
    ASSERT_TRUE(m_main->m_bench->ShapeKnown());

    cBenchPanel& bench = *m_main->m_bench;
    int strikes = 0;
    std::size_t steps = 0;
    while (true) {
        // Bounds the loop, which otherwise ends only when the hint calls the bar done.
        ASSERT_LT(strikes, 15) << "not tuned in 15 strikes";
        ASSERT_TRUE(Strike(BarStrike(f, static_cast<uint32_t>(strikes + 1))));
        ++strikes;
        if (bench.m_step.done)
            break;
        ASSERT_TRUE(bench.m_hasStep) << bench.m_stepText->GetLabel();
        ASSERT_TRUE(bench.m_madeButton->IsEnabled());
        if (strikes == 1) {
            // The reading and the step alone, as a maker at the bench would keep them.
            for (int view : {MenuViewFft, MenuViewProject})
                Toggle(view);
            // The window grows to hold the whole hint: wait until the server has it so.
            const wxRect rect(wxPoint(0, 0), m_main->GetSize());
            m_main->SetSize(rect);
            ASSERT_TRUE(PumpUntilPlaced(m_main, rect));
            ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, bench.m_view, m_main->m_statusBar}));
            SaveScreenshot(m_main, "screenshot-bench.png");
        }
        // Copied before the button is pressed, because the panel drops its step once the cut is
        // recorded. The same step is applied to the real bar further down.
        const cBarStep step = bench.m_step;
        // The dialog of the cut as made, confirmed as proposed.
        zelomar::test::AnswerNextModal([](wxDialog& dialog) { Press(static_cast<cDlgStepMade&>(dialog).m_okButton); });
        Press(bench.m_madeButton);
        ++steps;
        // The project holds the bar as it is now.
        cBar stored;
        ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
        ASSERT_EQ(stored.history.size(), steps);
        EXPECT_EQ(stored.length, bench.m_bar.length);
        // The strike shown was made before the cut, so it says nothing about the bar as it is now.
        // A further step has to wait for the next strike.
        EXPECT_FALSE(bench.m_madeButton->IsEnabled()) << "one step per strike";

        cBarHint::Apply(step, real);
        const std::vector<double> before = f;
        f = real.Solve(3).frequencies;
        for (std::size_t i = 0; i < 3; ++i) {
            const double was = Cents(before[i], ratios[i] * note);
            // Concerns partials that were too high. Cutting cannot put material back, so lowering
            // one past its target would spoil the bar; 2 cents are tolerated.
            if (was > 0.0) {
                EXPECT_GE(Cents(f[i], ratios[i] * note), -2.0) << "partial " << i + 1 << " passed its target at strike "
                                                               << strikes;
            }
        }
    }
    std::printf("tuned within the tolerance in %d strikes\n", strikes);
    EXPECT_EQ(bench.m_stepText->GetLabel(), cBenchPanel::kDone);
    EXPECT_FALSE(bench.m_madeButton->IsEnabled());
    for (std::size_t i = 0; i < 3; ++i) {
        // Two checks of the end result: here the true frequencies of the model, and below what the
        // window has read. Both have to be within a cent, so the program may not call a bar done
        // through an error of its reading.
        EXPECT_LE(std::abs(Cents(f[i], ratios[i] * note)), 1.0) << "partial " << i + 1;
        const cPartial* read = nullptr;
        for (const cPartial& partial : m_main->m_shown.partials)
            if (partial.targetRatio == ratios[i])
                read = &partial;
        ASSERT_NE(read, nullptr) << "partial " << i + 1;
        EXPECT_LE(std::abs(read->targetCents), 1.0) << "partial " << i + 1;
    }
    std::filesystem::remove_all(folder);
}

// In the smallest window, the first step takes more lines than the request to strike did.
TEST_F(MainWindow, AStepLongerThanTheTextBeforeItStaysWholeInView)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    Toggle(MenuFineFrequency);
    cBar bar = MarimbaBar("F4", "F4");
    bar.length = 460.0;
    bar.width = 60.0;
    bar.preset = "Palisander";
    bar.profile = ArchedProfile({23.5, 23.5, 17.8, 12.7, 9.7, 8.2});
    ASSERT_TRUE(m_main->StoreBar(bar));
    ASSERT_TRUE(m_main->m_bench->ShapeKnown());
    // Every view but the project's: the bench gets no more than its minimum.
    Toggle(MenuViewProject);
    Toggle(MenuViewWaterfall);
    m_main->SetSize(800, 600);
    // Reaching the minimum height proves that there is no spare room the longer text could use
    // unnoticed.
    ASSERT_TRUE(PumpUntil([&] { return m_main->GetSize().y == m_main->GetMinSize().y; }));
    wxSizer* pane = m_main->m_benchSizer;
    const int before = pane->CalcMin().y;

    const double f4 = m_main->m_noteTable->Find("F4")->frequency;
    ASSERT_TRUE(Strike(BarStrike({f4 * std::pow(2.0, 80.0 / 1200.0), 4.2 * f4, 9.5 * f4}, 1)));
    ASSERT_TRUE(m_main->m_bench->m_hasStep) << m_main->m_bench->m_stepText->GetLabel();
    // The premise of what follows: had the text taken no more room, the checks after it would say
    // nothing.
    ASSERT_GT(pane->CalcMin().y, before) << "the step takes more lines";
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));  // the layouts the strike brings are done
    // The window grows to hold it: no group is squeezed below its minimum for it, and all
    // of the bench lies within what its pane scrolls over.
    for (wxSizerItem* group : m_main->m_mainSizer->GetChildren()) {
        if (group->IsShown()) {
            // Asks of every group that it did not pay for the growth of the bench with its own
            // minimum.
            EXPECT_GE(group->GetSize().y, group->CalcMin().y);
        }
    }
    EXPECT_GE(pane->GetSize().y, pane->CalcMin().y);
    EXPECT_GE(m_main->m_lowerPanes->GetVirtualSize().y, m_main->m_lowerSizer->CalcMin().y);
    std::filesystem::remove_all(folder);
}

// Covers what puts a bar on the bench and what takes it off: choosing it in the list, describing
// it, opening its project, clearing the bench. The visibility of the bench view is a separate
// matter and is kept by itself.
TEST_F(MainWindow, TheStimmhilfeViewIsRememberedAndOnlyTheBarsOwnProjectPutsItOnTheBench)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Xylophon.zelomar"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4 alt"));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("C5", "C5")));
    ASSERT_TRUE(m_main->m_menuBar->IsChecked(MenuViewBench));
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 2);

    // Choosing a bar the project knows only by its strikes takes the bar off the bench;
    // choosing one it knows puts it there.
    wxDataViewEvent select(wxEVT_DATAVIEW_SELECTION_CHANGED, m_main->m_barList, wxDataViewItem());
    // Row 0 is "A4 alt", which has a strike but no description. Selecting it shows the strike and
    // leaves the bench empty.
    m_main->m_barList->SelectRow(0);
    m_main->m_barList->ProcessWindowEvent(select);
    EXPECT_FALSE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon");
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    // "Stab …" on it keeps its name, so that its strikes stay its own; the rest may be left
    // unknown for now.
    AnswerNextModal([&](wxDialog& shown) {
        auto& dialog = static_cast<cDlgBar&>(shown);
        EXPECT_EQ(dialog.m_nameField->GetValue(), "A4 alt");
        EXPECT_FALSE(dialog.m_nameField->IsEditable());
        dialog.m_noteField->SetValue("a4");
        Press(dialog.m_okButton);
    });
    Command(MenuBar);
    cBar known;
    ASSERT_TRUE(m_main->m_project->FindBar("A4 alt", known));
    EXPECT_EQ(known.note, "A4");
    EXPECT_EQ(known.preset, "Palisander");
    EXPECT_TRUE(m_main->m_bench->m_onBench);
    // The length, width and profile were not given, so the bar is on the bench for its note and
    // target alone and no cuts can be worked out.
    EXPECT_FALSE(m_main->m_bench->ShapeKnown());
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon \u2013 A4 alt");
    ASSERT_EQ(m_main->m_barList->GetItemCount(), 2);
    m_main->m_barList->SelectRow(1);
    m_main->m_barList->ProcessWindowEvent(select);
    EXPECT_TRUE(m_main->m_bench->m_onBench);
    EXPECT_EQ(m_main->GetTitle(), L"Zelomar \u2013 Xylophon \u2013 C5");
    EXPECT_EQ(m_main->m_strikeChoice->GetCount(), 0u) << "no strike yet";

    Toggle(MenuViewBench);
    EXPECT_FALSE(m_main->m_lowerSizer->IsShown(m_main->m_benchSizer));
    cMain* main = Restart(m_main);
    EXPECT_FALSE(main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_FALSE(main->m_lowerSizer->IsShown(main->m_benchSizer));
    // The project keeps the bar that was on its bench; the view stays as the user left it.
    ASSERT_TRUE(main->m_bench->m_onBench);
    EXPECT_EQ(main->m_bench->m_bar.name, "C5");
    Toggle(MenuViewBench);
    main = Restart(m_main);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuViewBench));
    EXPECT_TRUE(main->m_lowerSizer->IsShown(main->m_benchSizer));
    EXPECT_EQ(main->m_bench->m_bar.name, "C5");
    // Emptying the bench is remembered with the project as well, so it differs from having hidden
    // the view.
    main->ClearBench();
    main = Restart(m_main);
    EXPECT_FALSE(main->m_bench->m_onBench) << "taken off, it stays off";
    EXPECT_EQ(main->m_bench->m_stepText->GetLabel().Left(17), L"Kein Stab auf der");
    std::filesystem::remove_all(folder);
}

// Run as a child process by the test below: stores settings as fast as it can until killed.
void WriteSettingsUntilKilled()
{
    // Built but not shown: storing settings needs no visible window. The loop has no end, and the
    // function does not return; the process is ended from outside.
    auto* main = new cMain();
    for (long i = 0;; ++i) {
        // The two settings swap between two values each, so any file written in full has one of a
        // few known contents, which is what the parent checks.
        main->SetReferencePitch(i % 2 ? 441.0 : 440.0);  // each change is written at once
        main->SetTargetRatios(i % 2 ? std::vector<double>{1.0, 4.0, 10.0} : std::vector<double>{1.0, 3.0, 6.0});
    }
}

// When no bar has been stored to since the project was opened, the question for the name also
// offers the bars already known. Choosing one, typing its name loosely, and typing a new one are
// tried in turn.
TEST_F(MainWindow, TheFirstStrikeOfABarOffersTheProjectsBarsToStoreInto)
{
    const std::string folder = ProjectFolder();
    const std::string path = folder + "/Marimba.zelomar";
    ASSERT_TRUE(m_main->NewProject(path));
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5 alt"));
    ASSERT_TRUE(Strike(BarCapture()));
    ASSERT_TRUE(m_main->StoreStrike("A4 links"));
    ASSERT_TRUE(m_main->StoreBar(MarimbaBar("F4 rechts", "F4")));
    // Else the project would put it on the bench again when opened, and take every strike.
    m_main->ClearBench();

    // A bar chosen from the list, or its name typed in other case with blanks around it,
    // is that bar; a name no bar has is a new one.
    struct Answer
    {
        int chosen;  // -1: typed
        const char* typed;
        const char* bar;
        std::size_t bars;
    };
    // The index counts in the list as offered: 0 is "A4 links", 1 "C5 alt", 2 "F4 rechts". The
    // number of bars stays 3 while existing ones are meant and becomes 4 with "G4", which comes
    // last because the list would be longer after it.
    const Answer answers[] = {{1, "", "C5 alt", 3}, {2, "", "F4 rechts", 3}, {-1, " a4 LINKS ", "A4 links", 3},
                              {-1, "G4", "G4", 4}};
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.bar);
        // Opened again, no bar is stored to last: the next strike asks.
        ASSERT_TRUE(m_main->OpenProject(path));
        ASSERT_TRUE(Strike(BarCapture()));
        // The count is taken after the project is opened again and before storing. For "G4" it is
        // 0, as no strike has that name yet.
        const std::size_t before = m_main->m_project->StrikesOf(answer.bar).size();
        wxString title, proposed;
        std::vector<wxString> listed;
        AnswerNextModal([&](wxDialog& shown) {
            auto& dialog = static_cast<cDlgStoreStrike&>(shown);
            title = dialog.GetTitle();
            proposed = dialog.GetValue();
            for (const wxString& name : dialog.m_nameField->GetStrings())
                listed.push_back(name);
            if (answer.chosen >= 0) {
                dialog.m_nameField->SetSelection(answer.chosen);
            } else {
                dialog.SetValue(answer.typed);
            }
            Press(dialog.m_okButton);
        });
        Command(MenuSave);
        EXPECT_EQ(title, "Anschlag speichern");
        EXPECT_EQ(proposed, "A4");
        // As the project view lists them: by pitch, then the bars not struck yet.
        EXPECT_EQ(listed, Texts({"A4 links", "C5 alt", "F4 rechts"}));
        EXPECT_EQ(m_main->m_project->StrikesOf(answer.bar).size(), before + 1);
        EXPECT_EQ(static_cast<std::size_t>(m_main->m_barList->GetItemCount()), answer.bars);
    }
    std::filesystem::remove_all(folder);
}

// Stops a writing process at ten different moments and looks at the file it leaves behind. The
// test program starts itself again as the writer, so this test has two roles, told apart by an
// environment variable.
TEST(Settings, AKillWhileWritingLeavesTheLastWholeFile)
{
    if (std::getenv("ZELOMAR_SETTINGS_WRITER")) {
        WriteSettingsUntilKilled();
        return;
    }
    // The link names the running program itself, whatever the folder it was started from.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // The child calls little more than `setenv` and `execl`. The new program then starts with
        // a toolkit and a display connection of its own instead of sharing the parent's.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("ZELOMAR_SETTINGS_WRITER", "1", 1);
            // The parent waits for a file under its own settings path, so the child has to arrive
            // at the same path; this variable is handed to it for that.
            setenv("ZELOMAR_KEEP_CONFIG_HOME", "1", 1);
            execl(self.c_str(), self.c_str(), "--gtest_filter=Settings.AKillWhileWritingLeavesTheLastWholeFile",
                  static_cast<char*>(nullptr));
            // Reached only if the program could not be started. `_exit` leaves without running the
            // exit handlers copied from the parent.
            _exit(127);
        }
        // Once the file is there, kill at some moment of the writing.
        ASSERT_TRUE(PumpUntil([] { return wxFileExists(cMain::SettingsPath()); }, std::chrono::seconds(20)));
        // From 150 ms in the first round to 150 + 9 x 61 = 699 ms in the last, so the kill meets
        // the writing at different places.
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + 61 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Killed by the signal and not ended by itself: a writer that had failed early would leave
        // a whole file too and prove nothing. `waitpid` before it also clears the ended process
        // away.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

        wxFileConfig config(wxEmptyString, wxEmptyString, cMain::SettingsPath(), wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
        wxString pitch, target;
        ASSERT_TRUE(config.Read("referencePitch", &pitch));
        ASSERT_TRUE(config.Read("target", &target));
        // The values of one of the writer's stores (its first, at start, has the defaults).
        EXPECT_TRUE(pitch == "440.0" || pitch == "441.0" || pitch == "442.0") << pitch;
        EXPECT_TRUE(target == "1 : 3 : 6" || target == "1 : 4 : 10" || target.empty()) << target;
        // Values at the beginning of a torn file could still be right, so entries from other
        // places must be there as well.
        for (const char* key : {"fftSize", "sampleRate", "window", "level", "height", "customRatios"})
            EXPECT_TRUE(config.HasEntry(key)) << key;
        wxRemoveFile(cMain::SettingsPath());
    }
}

// The timer has to stop before the window begins to close, so that no tick reaches a window that
// is being taken apart.
TEST(MainExit, BeendenStopsTheTimerAndClosesTheWindow)
{
    auto* main = new cMain();
    main->Show();
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*main));
    bool timerStoppedFirst = false;
    // Bound after the window was built and so called before the window's own close handler. It
    // records whether the timer has stopped and then passes the event on, without which the window
    // would stay open.
    main->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        timerStoppedFirst = !main->m_timer->IsRunning();
        event.Skip();
    });
    wxCommandEvent event(wxEVT_MENU, MenuExit);
    main->ProcessWindowEvent(event);
    EXPECT_TRUE(timerStoppedFirst);
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(main) == wxNOT_FOUND;
    }));
}

// A marimba bar (signals::MarimbaBar) as played into the microphone: what a capture of `n`
// points would hold, then its tail, as a 16-bit WAV.
std::string MarimbaBarWav(const signals::Bar& bar)
{
    std::vector<int16_t> samples;
    // Scaled to 16 bits and rounded. The samples must stay below 1.0: at full scale 32768 would
    // not fit the type.
    for (double x : bar.capture)
        samples.push_back(static_cast<int16_t>(std::lround(x * 32768.0)));
    const std::string path = zelomar::test::TempPath("marimba-bar.wav");
    zelomar::test::WriteWav(path, samples, 48000);
    return path;
}

double CentsOff(double measured, double truth)
{
    // The distance in cents without its sign, for limits on the size of an error; `Cents` above
    // keeps the sign.
    return std::fabs(1200.0 * std::log2(measured / truth));
}

// Adds one preparation to the window fixture: size, fine frequency, provisional reading and a
// lower level, in this order. The tests then play a sound, because a provisional reading exists
// only while a capture is filling.
class ProvisionalReading : public MainWindow
{
protected:
    void Choose(int fftSizeItem)
    {
        m_main->m_menuBar->Check(fftSizeItem, true);
        Command(fftSizeItem);
        // Fine frequency first: the item for the provisional reading is disabled without it.
        Toggle(MenuFineFrequency);
        Toggle(MenuProvisional);
        MoveSlider(30);
        // The restarted recorder listens.
        ASSERT_TRUE(zelomar::test::PumpUntilReceived(*m_main, 4800));
    }
};

// Joins the fixture with a parameter, here the menu item of an FFT size, while tests without a
// parameter go on using the plain fixture.
class ProvisionalReadingAt : public ProvisionalReading, public ::testing::WithParamInterface<int>
{
};

// At 65536 points and more (1.4 s to 22 s) the reading comes a third of a second after the
// strike: from the first 16384 samples after the trigger, every partial within 0.05 cent,
// marked provisional, neither storable nor saved; the plots wait. The reading of the whole
// capture then replaces it as if the item were unchecked.
TEST_P(ProvisionalReadingAt, AStrikeReadsEarlyAndThenWhole)
{
    using namespace zelomar::test;
    const int item = GetParam();
    Choose(item);
    const uint32_t n = FftSizeOfItem(item);
    // One second of sound beyond the capture's length, so the capture can fill completely while
    // the file is still playing.
    const signals::Bar bar = signals::MarimbaBar(4, n + 48000, 55.0, 31u);  // C#3 and its overtones
    const std::string path = MarimbaBarWav(bar);
    // Copies of both curves as they are before the strike, to show later that the provisional
    // reading has left them alone.
    const std::vector<std::pair<double, double>> wave = m_main->m_liveAudioSeries->m_points;
    const std::vector<std::pair<double, double>> spectrum = m_main->m_fftSeries->m_points;
    std::thread player([&] { PlayWav(path); });

    // A time point at its zero value means not seen yet; the first pass of the wait that finds
    // collected samples sets it.
    std::chrono::steady_clock::time_point triggered{};
    std::chrono::steady_clock::time_point provisional{};
    std::vector<cPartial> early;
    wxString status;
    bool storable = false;
    bool recordingSavable = true;
    const bool read = PumpUntil([&] {
        if (triggered == std::chrono::steady_clock::time_point{} && m_main->m_recorder->m_collected.load() > 0)
            triggered = std::chrono::steady_clock::now();
        if (!m_main->m_provisionalShown)
            return false;
        provisional = std::chrono::steady_clock::now();
        // Everything is copied in the same pass in which the reading appears, since the whole
        // capture may replace it while the test is still checking.
        early = m_main->m_reader.m_analysis.m_partials;
        status = m_main->m_statusBar->GetStatusText(0);
        storable = m_main->m_menuFile->IsEnabled(MenuSave);
        recordingSavable = m_main->m_menuFile->IsEnabled(MenuSaveRecording);
        return true;
    }, std::chrono::seconds(10));
    ASSERT_TRUE(read);
    const double seconds = std::chrono::duration<double>(provisional - triggered).count();
    RecordProperty("provisional_seconds", std::to_string(seconds));
    std::printf("%u points: provisional reading %.3f s after the trigger was seen\n", n, seconds);
    // The provisional reading uses the samples before the trigger and a fixed number after it,
    // independent of the FFT size.
    EXPECT_EQ(m_main->m_provisional.size(), m_main->m_recorder->PreTriggerCount() + cAnalysis::kProvisionalLength);
    EXPECT_EQ(status, L"Vorläufig \u2013 Aufnahme läuft");
    EXPECT_TRUE(storable) << "stored once whole";
    EXPECT_FALSE(recordingSavable);
    // Counts whole captures, so it is still 0 while a provisional reading is on display.
    EXPECT_EQ(m_main->m_capturesShown, 0u);
    EXPECT_EQ(m_main->m_liveAudioSeries->m_points, wave) << "the plots wait for the whole capture";
    EXPECT_EQ(m_main->m_fftSeries->m_points, spectrum);
    ASSERT_EQ(m_main->m_peakList->GetItemCount(), static_cast<int>(early.size()));
    ASSERT_EQ(early.size(), bar.partials.size());
    for (std::size_t k = 0; k < early.size(); ++k) {
        const double cents = CentsOff(early[k].frequency, bar.partials[k].frequency);
        std::printf("%.2f Hz read %.4f cent off\n", bar.partials[k].frequency, cents);
        EXPECT_LE(cents, 0.05) << bar.partials[k].frequency << " Hz";
        EXPECT_EQ(m_main->m_peakList->GetTextValue(static_cast<unsigned>(k), 0), wxString::FromUTF8(early[k].noteText));
    }
    // Stored by key, the strike waits until it is whole, and the status line says so.
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Marimba.zelomar"));
    // With a bar stored to last, the command does not ask for a name. A dialog here would stop the
    // test while the capture runs on.
    m_main->m_lastBar = "Cis3";
    wxCommandEvent save(wxEVT_MENU, MenuSave);
    m_main->ProcessWindowEvent(save);
    EXPECT_TRUE(m_main->m_project->Strikes().empty());
    // The capture may have become whole while the project was being made, most likely at the
    // smallest size. The text about waiting is therefore asked for only if the provisional reading
    // is still there.
    if (m_main->m_provisionalShown) {
        EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Wird nach der Aufnahme gespeichert");
    }

    // The largest size takes 1048576 / 48000 = 21.8 s to fill, which the limit of 40 s leaves room
    // for.
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_capturesShown == 1; }, std::chrono::seconds(40)));
    player.join();
    std::remove(path.c_str());
    EXPECT_FALSE(m_main->m_provisionalShown);
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 1; }));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes(true);
    ASSERT_EQ(stored.size(), 1u) << "the whole strike, once";
    // The samples stored are those of the whole capture. Had the provisional start been stored,
    // the project would hold a strike that could not be read at its size.
    EXPECT_TRUE(std::equal(stored[0].samples.begin(), stored[0].samples.end(), m_main->m_capture.begin()));
    EXPECT_NE(m_main->m_statusBar->GetStatusText(0), L"Vorläufig \u2013 Aufnahme läuft");
    EXPECT_TRUE(m_main->m_menuFile->IsEnabled(MenuSave));
    // The start the provisional reading had is where the capture starts.
    ASSERT_EQ(m_main->m_capture.size(), n);
    // The provisional samples are a prefix of the capture: same start, same values. The early
    // reading thus belonged to this strike and not to another one.
    EXPECT_TRUE(std::equal(m_main->m_provisional.begin(), m_main->m_provisional.end(), m_main->m_capture.begin()));
    // A reader of its own reads the same capture with the same settings and knows nothing of the
    // provisional one. Equal frequencies and decay times show that the early reading left no trace
    // in the final one.
    cReader unchecked(m_main->m_shown.settings);
    unchecked.Read(m_main->m_capture);
    ASSERT_EQ(m_main->m_shown.partials.size(), unchecked.m_analysis.m_partials.size());
    for (std::size_t k = 0; k < unchecked.m_analysis.m_partials.size(); ++k) {
        EXPECT_EQ(m_main->m_shown.partials[k].frequency, unchecked.m_analysis.m_partials[k].frequency);
        EXPECT_EQ(m_main->m_shown.partials[k].decaySeconds, unchecked.m_analysis.m_partials[k].decaySeconds);
        EXPECT_EQ(m_main->m_peakList->GetTextValue(static_cast<unsigned>(k), 1),
                  wxString::FromUTF8(unchecked.m_analysis.m_partials[k].frequencyText));
    }
    std::filesystem::remove_all(folder);
}

// Three of the sizes from 65536 upwards: 65536, 262144 and 1048576 points. The number of points
// becomes part of the test's name, which may hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(Sizes, ProvisionalReadingAt,
                         ::testing::Values(MenuFftSizeFirst + 5, MenuFftSizeFirst + 7, MenuFftSizeFirst + 9),
                         [](const ::testing::TestParamInfo<int>& item) {
                             return std::to_string(FftSizeOfItem(item.param));
                         });

// A capture with fewer than 16384 samples after its trigger gives its whole reading as soon as
// a provisional one could come: there is none.
TEST_F(ProvisionalReading, NoneWhereTheCaptureIsShorter)
{
    using namespace zelomar::test;
    // Of 16384 points 1638 lie before the trigger, which leaves 14746 after it, fewer than the
    // 16384 a provisional reading takes.
    Choose(MenuFftSizeFirst + 3);  // 16384 points
    const signals::Bar bar = signals::MarimbaBar(30, 16384 + 48000, 55.0, 32u);
    const std::string path = MarimbaBarWav(bar);
    std::thread player([&] { PlayWav(path); });
    bool everProvisional = false;
    const bool shown = PumpUntil([&] {
        // Once true it stays true, so a provisional reading that came and went between two looks
        // at the counter is not forgotten.
        everProvisional = everProvisional || m_main->m_provisionalShown;
        return m_main->m_capturesShown == 1;
    }, std::chrono::seconds(10));
    player.join();
    std::remove(path.c_str());
    ASSERT_TRUE(shown);
    EXPECT_FALSE(everProvisional);
    EXPECT_GT(m_main->m_peakList->GetItemCount(), 0);
}

// A new FFT size empties the capture under way; its provisional reading goes with it, and the
// displays show again what they showed before the strike.
TEST_F(ProvisionalReading, GoesWithItsCapture)
{
    using namespace zelomar::test;
    Choose(MenuFftSizeFirst + 7);
    const signals::Bar bar = signals::MarimbaBar(16, 262144 + 48000, 55.0, 33u);
    const std::string path = MarimbaBarWav(bar);
    std::thread player([&] { PlayWav(path); });
    const bool early = PumpUntil([&] { return m_main->m_provisionalShown; }, std::chrono::seconds(10));
    EXPECT_GT(m_main->m_peakList->GetItemCount(), 0);
    m_main->m_menuBar->Check(MenuFftSizeFirst + 6, true);
    // Sent while the capture is still filling: 5.5 s against a reading after about a third of a
    // second. The restarted recorder has to drop the samples, and the window the reading made from
    // them.
    Command(MenuFftSizeFirst + 6);
    const bool dropped = PumpUntil([&] { return !m_main->m_provisionalShown; }, std::chrono::seconds(5));
    // The thread is joined before the assertions, which could otherwise leave the test with it
    // still running.
    player.join();
    std::remove(path.c_str());
    ASSERT_TRUE(early);
    ASSERT_TRUE(dropped);
    // Nothing had been shown before this strike, so going back means an empty table and nothing to
    // store.
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);
    EXPECT_NE(m_main->m_statusBar->GetStatusText(0), L"Vorläufig \u2013 Aufnahme läuft");
    EXPECT_FALSE(m_main->m_menuFile->IsEnabled(MenuSave));
}

// The item follows fine frequency, whose fit it is, and comes back at the next start.
TEST_F(ProvisionalReading, NeedsFineFrequencyAndIsRemembered)
{
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuProvisional));
    Toggle(MenuFineFrequency);
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuProvisional));
    Toggle(MenuProvisional);
    cMain* main = Restart(m_main);
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuProvisional));
    EXPECT_TRUE(main->m_menuBar->IsEnabled(MenuProvisional));
    // The mark is removed by hand and the command sent to the window made by the restart, as
    // `Toggle` would do.
    main->m_menuBar->Check(MenuFineFrequency, false);
    zelomar::test::SendMenu(*main, MenuFineFrequency);
    EXPECT_FALSE(main->m_menuBar->IsEnabled(MenuProvisional));
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuProvisional)) << "the choice stays for when fine frequency returns";
}


// Enter in a dialog's text field presses its "Ok", as in every other program: each dialog
// answered with a real key press, through the X server.
TEST_F(MainWindow, EnterInATextFieldPressesOkInEveryDialog)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Enter.zelomar"));
    ASSERT_TRUE(Strike(BarCapture()));
    cBar bar;
    struct Case
    {
        const char* dialog;
        int command;
        // Types into a single-line field of the dialog and gives it back.
        std::function<wxWindow*(wxDialog&)> type;
        std::function<bool()> taken;
    };
    // "Speichern" asks for the bar's name only while no bar is on the bench: first.
    const Case cases[] = {
        {"Anschlag speichern", MenuSave,
         [](wxDialog& d) {
             auto& dialog = static_cast<cDlgStoreStrike&>(d);
             dialog.SetValue("A4");
             return static_cast<wxWindow*>(dialog.m_nameField);
         },
         [&] { return m_main->m_projectPanel->m_barNames == std::vector<std::string>{"A4"}; }},
        {"Kammerton", MenuReferencePitch,
         [](wxDialog& d) {
             auto& dialog = static_cast<cDlgReferencePitch&>(d);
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
            // The key is pressed only if the field has really received the focus; otherwise it
            // would go to some other window and the failure would be hard to place.
            pressed = zelomar::test::Focus(field) && zelomar::test::PressKey(WXK_RETURN);
            closed = PumpUntil([&] { return !dialog.IsModal(); }, std::chrono::seconds(5));
            // If Enter had no effect, the dialog is cancelled, so that the test reports it and
            // goes on instead of hanging.
            if (!closed)
                dialog.EndModal(wxID_CANCEL);
        });
        // The item for own ratios is a radio item and needs its mark set first, as when the user
        // picks it. The other commands have no mark.
        if (m_main->m_menuBar->FindItem(c.command)->IsCheckable())
            m_main->m_menuBar->Check(c.command, true);
        Command(c.command);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(closed);
        EXPECT_TRUE(c.taken());
    }
    std::filesystem::remove_all(folder);
}

// "Stab …" shows sizes to a tenth of a millimetre, as they are measured; what the user did
// not edit stays as it was, not as it was shown.
TEST_F(MainWindow, TheBarDialogShowsTenthsAndKeepsWhatWasNotEdited)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Zehntel.zelomar"));
    cBar odd;
    odd.name = "D5";
    odd.note = "D5";
    odd.ratios = {1.0, 3.97, 9.93};
    odd.length = 460.04;
    odd.width = 59.96;
    odd.profile = {{0.0, 15.43}, {20.0, 15.43}, {230.02, 7.96}, {460.04, 15.43}};
    odd.density = 1082.1234567;
    odd.eOverG = 6.54321;
    // Compares field by field and without tolerance, since an unedited number has to be the same
    // number and not a near one. The number of profile points is compared first, which keeps the
    // loop within both lists.
    auto same = [](const cBar& a, const cBar& b) {
        bool profile = a.profile.size() == b.profile.size();
        for (std::size_t i = 0; profile && i < a.profile.size(); ++i)
            profile = a.profile[i].position == b.profile[i].position && a.profile[i].thickness == b.profile[i].thickness;
        return profile && a.name == b.name && a.note == b.note && a.ratios == b.ratios && a.length == b.length &&
               a.width == b.width && a.preset == b.preset && a.density == b.density &&
               a.youngsModulus == b.youngsModulus && a.eOverG == b.eOverG;
    };
    struct Edit
    {
        const char* what;
        std::function<void(cDlgBar&)> edit;
        std::function<void(cBar&)> expected;
    };
    // Each entry pairs an edit with its expected effect on the bar. Editing the profile replaces
    // the whole of it, while length and width keep their hundredths.
    const Edit edits[] = {
        {"nothing", [](cDlgBar&) {}, [](cBar&) {}},
        {"the width", [](cDlgBar& d) { d.m_widthField->SetValue("60,2"); }, [](cBar& b) { b.width = 60.2; }},
        {"the profile", [](cDlgBar& d) { d.m_profileField->SetValue("0 15,4; 460.04 15,4"); },
         [](cBar& b) { b.profile = {{0.0, 15.4}, {460.04, 15.4}}; }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        // Stored anew for each edit, so the rounds do not build on each other.
        ASSERT_TRUE(m_main->StoreBar(odd));
        wxString length, width, profile, density;
        AnswerNextModal([&](wxDialog& shown) {
            auto& dialog = static_cast<cDlgBar&>(shown);
            length = dialog.m_lengthField->GetValue();
            width = dialog.m_widthField->GetValue();
            profile = dialog.m_profileField->GetValue();
            density = dialog.m_densityField->GetValue();
            e.edit(dialog);
            Press(dialog.m_okButton);
            if (dialog.IsModal()) {
                ADD_FAILURE() << dialog.m_message->GetLabel();
                dialog.EndModal(wxID_CANCEL);
            }
        });
        Command(MenuBar);
        EXPECT_EQ(length, "460");
        EXPECT_EQ(width, "60");
        // 230.02 shows as 230, 7.96 as 8 and 15.43 as 15.4: one decimal, dropped when it is zero.
        // The density has two.
        EXPECT_EQ(profile, "0 15.4; 20 15.4; 230 8; 460 15.4");
        EXPECT_EQ(density, "1082.12");
        cBar expected = odd;
        e.expected(expected);
        cBar stored;
        ASSERT_TRUE(m_main->m_project->FindBar("D5", stored));
        EXPECT_TRUE(same(stored, expected));
    }
    std::filesystem::remove_all(folder);
}

// A text cut short by its column ends in "…", in the table of partials and the project's.
// At a window 1270 pixels wide the target's columns are whole beside the glance, and so
// are their texts.
TEST_F(MainWindow, TheTargetColumnsAreWholeAt1270PixelsAndCutTextsEndInAnEllipsis)
{
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    ASSERT_TRUE(Strike(BarCapture()));
    for (wxDataViewListCtrl* list : {m_main->m_peakList, m_main->m_barList}) {
        for (unsigned c = 0; c < list->GetColumnCount(); ++c)
            EXPECT_EQ(list->GetColumn(c)->GetRenderer()->GetEllipsizeMode(), wxELLIPSIZE_END) << c;
    }
    const wxRect before = m_main->GetRect();
    const wxRect rect(0, 0, 1270, 900);
    m_main->SetSize(rect);
    ASSERT_TRUE(PumpUntilPlaced(m_main, rect));
    ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main}));
    GdkRectangle visible;
    gtk_tree_view_get_visible_rect(GTK_TREE_VIEW(m_main->m_peakList->GtkGetTreeView()), &visible);
    // The visible part begins at the left edge, so the table is not scrolled and the sum of the
    // widths can be compared with its width.
    EXPECT_EQ(visible.x, 0);
    ASSERT_EQ(m_main->m_peakList->GetColumnCount(), 6u);
    int right = 0;
    for (unsigned c = 0; c < 6; ++c) {
        const int width = m_main->m_peakList->GetColumn(c)->GetWidth();
        right += width;
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
            const wxString text = m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c);
            EXPECT_LT(m_main->m_peakList->GetTextExtent(text).x, width) << text;
        }
    }
    EXPECT_LE(right, visible.width);
    if (wxRect(wxGetDisplaySize()).Contains(rect))
        SaveScreenshot(m_main, "screenshot-target-1270.png");
    m_main->SetSize(before);
}

// The bar's history beside the instrument: its legend, scale and strike numbers all within
// it and apart, in the smallest window and in a full HD one.
TEST_F(MainWindow, TheHistorysLabelsStayWithinItAndApart)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Verlauf.zelomar"));
    m_main->SetTargetRatios({1.0, 4.0, 10.0});
    for (const double bin : {598.0, 599.0, 600.0}) {
        ASSERT_TRUE(Strike(BarCapture(65536, bin)));
        ASSERT_TRUE(m_main->StoreStrike("A4"));
    }
    m_main->m_projectPanel->ChooseBar(0);
    cInstrumentChart* history = m_main->m_projectPanel->m_history;
    // The chart for the instrument is used here with the strikes of one bar, so its three entries
    // are three strikes and not three bars.
    ASSERT_EQ(history->m_bars.size(), 3u);
    const wxRect before = m_main->GetRect();
    Toggle(MenuViewLiveAudio);
    for (const wxSize size : {wxSize(800, 600), wxSize(1920, 1080)}) {
        SCOPED_TRACE(size.x);
        const wxRect rect(wxPoint(0, 0), size);
        m_main->SetSize(rect);
        EXPECT_TRUE(PumpUntilPlaced(m_main, rect));
        ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_main, history}));
        ASSERT_TRUE(history->IsShownOnScreen());
        const wxRect client(history->GetClientSize());
        const std::vector<wxRect>& labels = history->m_labels;
        EXPECT_EQ(labels.size(), 3u + 3u + 3u) << "scale, legend, strikes";
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(client.Contains(labels[i])) << i << ": " << labels[i].x << " + " << labels[i].width;
            // Each label is compared with those before it, which covers each pair once.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(labels[i].Intersects(labels[j])) << i << " " << j;
        }
        if (wxRect(wxGetDisplaySize()).Contains(rect))
            SaveScreenshot(m_main, wxString::Format("screenshot-history-%dx%d.png", size.x, size.y).c_str());
    }
    Toggle(MenuViewLiveAudio);
    m_main->SetSize(before);
    std::filesystem::remove_all(folder);
}

// Tabbing into the project's list chooses no bar, which would put it on the bench; an
// arrow key or Enter there chooses the row the cursor is on, the first.
TEST_F(MainWindow, TabbingIntoTheBarListChoosesNoBar)
{
    const std::string folder = ProjectFolder();
    ASSERT_TRUE(m_main->NewProject(folder + "/Tab.zelomar"));
    ASSERT_TRUE(Strike(BarCapture(65536, 600.0)));
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    ASSERT_TRUE(Strike(BarCapture(65536, 760.0)));
    ASSERT_TRUE(m_main->StoreStrike("C5"));
    cProjectPanel& panel = *m_main->m_projectPanel;
    std::vector<std::string> chosen;
    // The panel's own handler is kept and called from the new one, so that the window reacts as
    // usual while the names are recorded.
    auto choose = panel.m_onBarChosen;
    panel.m_onBarChosen = [&](const std::string& name) {
        chosen.push_back(name);
        choose(name);
    };
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 3));
    for (const int key : {WXK_DOWN, WXK_RETURN}) {
        SCOPED_TRACE(key);
        // The list is filled anew for the second key, which removes the selection the first one
        // has made.
        panel.Refresh(m_main->m_project.get());
        chosen.clear();
        // From the table of partials, whose group comes before the project's, one Tab after another.
        ASSERT_TRUE(zelomar::test::Focus(m_main->m_peakList));
        // The number of controls in between depends on the views, so Tab is pressed until the list
        // has the focus, at most 40 times. After each press the test waits for the focus to move,
        // as the key travels through the X server.
        for (int presses = 0; presses < 40 && wxWindow::FindFocus() != panel.m_barList; ++presses) {
            wxWindow* focus = wxWindow::FindFocus();
            ASSERT_TRUE(zelomar::test::PressKey(WXK_TAB));
            ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() != focus; }));
        }
        ASSERT_EQ(wxWindow::FindFocus(), panel.m_barList);
        EXPECT_EQ(chosen, std::vector<std::string>());
        EXPECT_EQ(panel.SelectedBar(), "");
        ASSERT_TRUE(zelomar::test::PressKey(key));
        EXPECT_TRUE(PumpUntil([&] { return !chosen.empty(); }));
        EXPECT_EQ(chosen, std::vector<std::string>{"A4"});
        EXPECT_EQ(panel.SelectedBar(), "A4");
    }
    // The replaced handler refers to local variables of this test, while the window lives until
    // the teardown. It is therefore taken out again before they go.
    panel.m_onBarChosen = choose;
    std::filesystem::remove_all(folder);
}

// The maker's loop: a step only for the strike that is the bar as it is now, the cut recorded
// as made, warnings before a wrong step.

// An F4 bar of known shape on the bench of a new project, fine frequency on; `m_rough` are
// partials whose strike calls for a step.
class BenchLoop : public MainWindow
{
protected:
    // The base class builds the window first; project, fine frequency and bar follow in the order
    // in which they need one another. The bar has a known shape, without which the bench could
    // work out no cut.
    void SetUp() override
    {
        MainWindow::SetUp();
        m_folder = ProjectFolder();
        ASSERT_TRUE(m_main->NewProject(m_folder + "/Marimba.zelomar"));
        Toggle(MenuFineFrequency);
        ASSERT_TRUE(m_main->StoreBar(ShapedBar("F4", "F4")));
        ASSERT_TRUE(Bench().ShapeKnown());
        m_f4 = m_main->m_noteTable->Find("F4")->frequency;
        // Deviations of +80, +84 and -89 cents from 1 : 4 : 10: the factor 4.2 / 4 is 84.5 cents
        // and 9.5 / 10 is -88.8. This is far outside the tolerance, so a step is called for.
        m_rough = {m_f4 * std::pow(2.0, 80.0 / 1200.0), 4.2 * m_f4, 9.5 * m_f4};
    }

    void TearDown() override
    {
        // The window goes first and with it the open project, then the folder that holds the
        // project's file.
        MainWindow::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    cBenchPanel& Bench() { return *m_main->m_bench; }
    wxString Said() { return Bench().m_stepText->GetLabel(); }

    // "Schnitt ausgeführt", and the step confirmed as proposed.
    void MakeStep()
    {
        zelomar::test::AnswerNextModal([](wxDialog& dialog) {
            Press(static_cast<cDlgStepMade&>(dialog).m_okButton);
        });
        Press(Bench().m_madeButton);
    }

    // Looks at the text, the button and the step itself. A step still lying in the panel behind a
    // disabled button could be recorded by another way.
    void ExpectNoStep(const wchar_t* reason)
    {
        EXPECT_FALSE(Bench().m_hasStep);
        EXPECT_FALSE(Bench().m_madeButton->IsEnabled());
        EXPECT_TRUE(Bench().m_step.cuts.empty());
        EXPECT_EQ(Bench().m_step.trimEachEnd, 0.0);
        EXPECT_TRUE(Said().Contains(reason)) << Said();
    }

    std::string m_folder;
    double m_f4 = 0.0;
    std::vector<double> m_rough;
};

// Goes through the strikes for which a step would be wrong: older than the last cut, from a file,
// read at bin centres, of another bar, deleted. Each gets its reason in words, and the deviations
// can still be read.
TEST_F(BenchLoop, AStepOnlyForTheNewestStrikeOfTheBarAsItIsNow)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    // The identifier under which the project knows the strike. It is kept here because the next
    // strike replaces the one shown.
    const int64_t first = m_main->m_shown.storedId;
    const std::string wav = m_folder + "/F4.wav";
    ASSERT_TRUE(m_main->SaveRecording(wav));
    MakeStep();
    ASSERT_EQ(Bench().m_bar.history.size(), 1u);
    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const int64_t newest = m_main->m_shown.storedId;

    // The newest stored strike, after the last cut: its step again.
    ASSERT_TRUE(m_main->ShowStoredStrike(newest));
    EXPECT_TRUE(Bench().m_hasStep) << Said();
    EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith("Gespeicherter Anschlag vom "));

    // The first one was read before the cut: its deviations, no step.
    ASSERT_TRUE(m_main->ShowStoredStrike(first));
    ExpectNoStep(L"Älterer Anschlag \u2013 Schnitt nur zum neuesten");
    EXPECT_TRUE(Said().StartsWith("Abweichungen:")) << Said();
    EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith("Gespeicherter Anschlag vom "));

    ASSERT_TRUE(m_main->OpenRecording(wav));
    ExpectNoStep(L"Aufnahme aus einer Datei");
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Aufnahme \u201eF4.wav\u201c");

    // Read at bin centres, the step would miss by cents.
    Toggle(MenuFineFrequency);
    ASSERT_TRUE(Strike(BarStrike(m_rough, 3)));
    ExpectNoStep(L"Frequenz verfeinern einschalten");
    Toggle(MenuFineFrequency);
    // The same strike, read anew with fine frequency, gets its step at once; no new strike is
    // needed.
    EXPECT_TRUE(Bench().m_hasStep) << Said();

    // Right after "Neuer Stab …", the strike shown is the other bar's.
    ASSERT_TRUE(m_main->StoreBar(ShapedBar("G4", "G4")));
    // The strike was made before this bar came to the bench. Its sound belongs to the F4, to which
    // the bench returns two lines on, and the step with it.
    ExpectNoStep(L"Anschlag eines anderen Stabs");
    ASSERT_TRUE(m_main->PutOnBench("F4"));
    EXPECT_TRUE(Bench().m_hasStep) << Said();

    // Deleted while shown, its step goes with it.
    ASSERT_TRUE(m_main->ShowStoredStrike(newest));
    ASSERT_TRUE(Bench().m_hasStep);
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    // Calls what the delete button would call, with the identifier given directly, so the choice
    // in the list plays no part.
    m_main->m_projectPanel->m_onDeleteStrike(newest);
    EXPECT_FALSE(m_main->m_shown.valid);
    ExpectNoStep(L"Stab anschlagen.");
    EXPECT_TRUE(Bench().m_step.cents.empty());
}

// What counts is the cut the maker made, not the one proposed. The test records a deeper one and
// then takes it back, which must restore the bar to the last digit.
TEST_F(BenchLoop, TheCutIsRecordedAsMadeAndTheLastOneCanBeTakenBack)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    // Copies of the bar and the step. The panel replaces its own when the cut is recorded, and
    // both are needed afterwards for comparison.
    const cBar before = Bench().m_bar;
    const cBarStep proposed = Bench().m_step;
    ASSERT_FALSE(proposed.cuts.empty());

    // Cancelled: nothing recorded.
    zelomar::test::AnswerNextModal([](wxDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    Press(Bench().m_madeButton);
    EXPECT_TRUE(Bench().m_bar.history.empty());
    EXPECT_TRUE(Bench().m_hasStep);

    // The maker cut a little deeper than proposed: that is what the bar now has.
    cBarStepMade made;
    made.cuts = proposed.cuts;
    // A cut has a depth at each end and one for the whole; the three are raised together by 0.1 mm
    // so that they stay consistent.
    for (cBarCut& cut : made.cuts) {
        cut.depthFrom += 0.1;
        cut.depthTo += 0.1;
        cut.depth += 0.1;
    }
    ASSERT_TRUE(m_main->RecordStep(made));
    cBar stored;
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    ASSERT_EQ(stored.history.size(), 1u);
    EXPECT_EQ(stored.history[0].cuts.size(), made.cuts.size());
    EXPECT_EQ(stored.history[0].cuts[0].depth, made.cuts[0].depth);
    // The deviations that led to the cut are stored beside it, so the history tells what each cut
    // was meant to cure.
    EXPECT_EQ(stored.history[0].centsBefore, proposed.cents);
    cBarModel expected = before.Model();
    for (const cBarCut& cut : made.cuts)
        expected.Cut(cut.from, cut.to, cut.depthFrom, cut.depthTo);
    EXPECT_EQ(stored.Model().m_profile.size(), expected.m_profile.size());
    EXPECT_TRUE(Bench().m_historyText->GetLabel().Contains("Bisherige Schnitte")) << Bench().m_historyText->GetLabel();
    EXPECT_TRUE(Bench().m_undoButton->IsEnabled());

    // Taken back: profile and length as before, the strike shown the newest again.
    zelomar::test::AnswerNextMessage(wxID_YES, nullptr);
    Press(Bench().m_undoButton);
    ASSERT_TRUE(m_main->m_project->FindBar("F4", stored));
    EXPECT_TRUE(stored.history.empty());
    EXPECT_EQ(stored.length, before.length);
    ASSERT_EQ(stored.profile.size(), before.profile.size());
    for (std::size_t i = 0; i < before.profile.size(); ++i) {
        // Exact equality: the old profile has to be brought back as it was. Adding the depth again
        // in the model would leave rounding errors and extra points.
        EXPECT_EQ(stored.profile[i].position, before.profile[i].position);
        EXPECT_EQ(stored.profile[i].thickness, before.profile[i].thickness);
    }
    EXPECT_FALSE(Bench().m_undoButton->IsEnabled());
    EXPECT_TRUE(Bench().m_hasStep) << Said();
}

// With the toolkit's own focus handling on the X server: the button pressed by the mouse,
// the dialog confirmed with Enter, the next strike stored with the space bar.
TEST_F(BenchLoop, TheSpaceBarStoresAfterTheCutIsMadeByHand)
{
    wxUIActionSimulator user;
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    wxButton* made = Bench().m_madeButton;
    // The reading and the bench alone, so that the button is in view.
    for (int view : {MenuViewLiveAudio, MenuViewFft, MenuViewProject})
        if (m_main->m_menuBar->IsChecked(view))
            Toggle(view);
    const wxRect pane = m_main->m_lowerPanes->GetScreenRect();
    // A click goes to a place on the screen, so the button must be mapped and lie within the
    // visible part of its scrolled pane before its position is used.
    ASSERT_TRUE(PumpUntil([&] {
        return made->IsShownOnScreen() && pane.Contains(made->GetScreenRect()) &&
               gtk_widget_get_mapped(made->GetHandle());
    }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 3));
    zelomar::test::AnswerNextModal([&](wxDialog&) { user.Char(WXK_RETURN); });
    user.MouseMove(made->ClientToScreen(wxPoint(made->GetSize().x / 2, made->GetSize().y / 2)));
    user.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return Bench().m_bar.history.size() == 1; }));
    EXPECT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(made));

    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(Bench().m_hasStep) << Said();
    ASSERT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(made)) << "the space bar would press it";
    // Goes to whatever has the focus. One strike stored and a history still one long show that the
    // window took it and not the button.
    user.Char(' ');
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 1; }));
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
    EXPECT_EQ(m_main->m_project->Strikes().size(), 1u);
    EXPECT_EQ(Bench().m_bar.history.size(), 1u) << "no second step";

    // Stored again by key: nothing, and it is said.
    user.Char(' ');
    // The same strike is stored once. The repeated key leaves a message, which tells the user that
    // it was noticed.
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_statusBar->GetStatusText(0) == "Schon gespeichert"; }));
    EXPECT_EQ(m_main->m_project->Strikes().size(), 1u);

    // A click on the note display takes nothing from the space bar either.
    ASSERT_TRUE(Strike(BarStrike(m_rough, 3)));
    wxWindow* note = m_main->m_noteText;
    user.MouseMove(note->ClientToScreen(wxPoint(note->GetSize().x / 2, note->GetSize().y / 2)));
    user.MouseClick();
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 2));
    user.Char(' ');
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 2; }));
}

// Three strikes that sound like a step but must not give one, for their sound is not the bar's
// alone. In each case the warning is in the strike's list, the bench offers nothing, and the
// advice to take a larger FFT does not hide the real reason.
TEST_F(BenchLoop, WarningsComeBeforeAWrongStep)
{
    struct Case
    {
        const char* what;
        std::function<std::vector<double>()> strike;
        int fftItem;
        const char* code;
        const wchar_t* status;
        double fundamental;  // where the 1x target must be, Hz; 0: none
    };
    const double e4 = m_main->m_noteTable->Find("E4")->frequency;
    const Case cases[] = {
        {"a louder neighbouring bar",
         [&] {
             // E4 lies a semitone below the F4 on the bench and is louder than its fundamental,
             // 0.5 against 0.3, as when the neighbouring bar rings along. The bar's own
             // fundamental must still answer the ratio 1.
             return signals::Strike({{m_rough[0], 0.3, 1.5}, {m_rough[1], 0.15, 3.0}, {m_rough[2], 0.1, 4.5},
                                     {e4, 0.5, 1.2}},
                                    65536, 70.0, 5);
         },
         MenuFftSize65536, "second-tone", L"Zweiter Ton bei ", m_rough[0]},
        {"mains hum at 131072 points",
         [&] {
             std::vector<double> x = signals::Strike(
                 {{m_rough[0], 0.3, 1.5}, {m_rough[1], 0.15, 3.0}, {m_rough[2], 0.1, 4.5}}, 131072, 70.0, 6);
             for (std::size_t i = 0; i < x.size(); ++i) {
                 const double t = static_cast<double>(i) / 48000.0;
                 // The hum and its third harmonic at 150 Hz are added first and the sum is brought
                 // to 16-bit steps afterwards, as a recording would have it.
                 x[i] = signals::Quantise(x[i] + 0.2 * std::sin(2.0 * M_PI * 50.0 * t) +
                                          0.1 * std::sin(2.0 * M_PI * 150.0 * t + 1.0));
             }
             return x;
         },
         MenuFftSize65536 + 1, "hum", L"Netzbrummen bei 50 Hz", m_rough[0]},
        {"another note struck",
         [&] { return BarStrike({m_f4 * std::pow(2.0, 640.0 / 1200.0), 4.0 * m_f4 * std::pow(2.0, 640.0 / 1200.0)}, 7); },
         MenuFftSize65536, "far", L"", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_main->m_menuBar->Check(c.fftItem, true);
        Command(c.fftItem);
        ASSERT_TRUE(Strike(c.strike()));
        std::vector<std::string> codes;
        for (const cWarning& warning : m_main->m_shown.warnings)
            codes.push_back(warning.code);
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
        EXPECT_FALSE(Bench().m_hasStep) << Said();
        EXPECT_FALSE(Bench().m_madeButton->IsEnabled());
        EXPECT_TRUE(m_main->m_statusBar->GetStatusText(0).StartsWith(c.status)) << m_main->m_statusBar->GetStatusText(0);
        EXPECT_FALSE(m_main->m_statusBar->GetStatusText(0).Contains(L"größere FFT")) << m_main->m_statusBar->GetStatusText(0);
        const cPartial* fundamental = nullptr;
        for (const cPartial& partial : m_main->m_shown.partials) {
            // Where a partial is marked as hum it may not serve a ratio of the target as well, or
            // the hint would try to tune the mains.
            EXPECT_FALSE(partial.hum && partial.targetRatio != 0.0) << partial.frequency << " Hz";
            if (partial.targetRatio == 1.0)
                fundamental = &partial;
        }
        if (c.fundamental > 0.0) {
            ASSERT_NE(fundamental, nullptr);
            EXPECT_NEAR(Cents(fundamental->frequency, c.fundamental), 0.0, 0.1);
            EXPECT_EQ(m_main->m_noteText->GetLabel(), "F4");
        }
    }
}

// A stored strike is read at its own concert pitch and against its own bar's target, however
// the window's are set now; the menu shows the bar's target while it is on the bench.
TEST_F(BenchLoop, AStoredStrikeKeepsItsOwnPitchAndTarget)
{
    ASSERT_TRUE(Strike(BarStrike(m_rough, 1)));
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const int64_t id = m_main->m_shown.storedId;
    const std::vector<std::vector<wxString>> rows = AllRows(m_main->m_peakList);
    const wxString pitch = m_main->m_pitchText->GetLabel();
    EXPECT_TRUE(m_main->m_menuBar->IsChecked(MenuTargetMarimba));
    // While a bar is on the bench its own ratios are in force, so the other targets cannot be
    // picked. They come back as soon as the bench is empty.
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuTargetXylophone));
    EXPECT_FALSE(m_main->m_menuBar->IsEnabled(MenuTargetNone));

    m_main->ClearBench();
    EXPECT_TRUE(m_main->m_menuBar->IsEnabled(MenuTargetXylophone));
    m_main->SetReferencePitch(441.5);
    m_main->SetTargetRatios({1.0, 3.0, 6.0});
    ASSERT_TRUE(m_main->ShowStoredStrike(id));
    EXPECT_EQ(AllRows(m_main->m_peakList), rows);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), pitch);
    // A change of pitch or target while it is shown leaves it as it was stored.
    m_main->SetReferencePitch(440.0);
    m_main->SetTargetRatios({});
    EXPECT_EQ(AllRows(m_main->m_peakList), rows);
    EXPECT_EQ(m_main->m_pitchText->GetLabel(), pitch);
    for (const cPartial& partial : m_main->m_shown.partials)
        if (partial.targetRatio != 0.0) {
            // Both deviations measure the same partial, one from its target and one from its
            // nearest note, so the partial cancels out of their difference. What remains is the
            // distance between note and target at 442 Hz, the pitch of the strike and not the
            // window's 440 Hz.
            EXPECT_NEAR(partial.targetCents - partial.cents,
                        Cents(cNoteTable(442.0).NearestNote(partial.frequency).frequency, partial.targetFrequency), 1e-9);
        }

    // Stored without the bench while the menu says 1 : 3 : 6, a strike keeps its bar's target.
    ASSERT_TRUE(Strike(BarStrike(m_rough, 2)));
    ASSERT_TRUE(m_main->StoreStrike("F4"));
    const std::vector<cStoredStrike> strikes = m_main->m_project->StrikesOf("F4");
    ASSERT_EQ(strikes.size(), 2u);
    // The bar is known to the project by its name, so its ratios and intended note are stored with
    // the strike although the window was set to no target at that moment.
    EXPECT_EQ(strikes[1].settings.targetRatios, (std::vector<double>{1.0, 4.0, 10.0}));
    EXPECT_GT(strikes[1].settings.intendedNote, 0.0);
}

// The project remembers which bar lay on its bench and the bar its tolerance. Both must come back
// when the project is opened by hand and when the program starts with it.
TEST_F(BenchLoop, TheBenchAndTheToleranceAreRememberedWithTheProject)
{
    const std::string path = m_folder + "/Marimba.zelomar";
    ASSERT_TRUE(m_main->OpenProject(path));
    EXPECT_TRUE(Bench().m_onBench) << "reopened, the bar is on the bench again";
    m_main->SetTolerance(3.0);
    EXPECT_EQ(m_main->ToleranceInUse(), 3.0);
    cMain* main = Restart(m_main);
    ASSERT_TRUE(main->m_bench->m_onBench);
    EXPECT_EQ(main->m_bench->m_bar.name, "F4");
    // The tolerance set while a bar is on the bench goes to the bar and to the window's settings,
    // and both are looked at.
    EXPECT_EQ(main->m_bench->m_bar.tolerance, 3.0);
    EXPECT_EQ(main->m_settings.tolerance, 3.0);
    main->ClearBench();
    ASSERT_TRUE(main->OpenProject(path));
    EXPECT_FALSE(main->m_bench->m_onBench) << "taken off the bench, it stays off";
}

// The same strike is judged twice. At 2 cents its largest deviation, 1.46, is within the limit and
// the bar is done; at 0.5 two of the three are outside and work goes on. No new strike is needed
// for the change.
TEST_F(BenchLoop, ATuningWithinTheToleranceIsDone)
{
    // +0.88, +1.46, +0.23 cents: in tune at 2, a step at 0.5.
    const double cents[] = {0.88, 1.46, 0.23};
    std::vector<double> f;
    const double ratios[] = {1.0, 4.0, 10.0};
    for (std::size_t i = 0; i < 3; ++i)
        f.push_back(ratios[i] * m_f4 * std::pow(2.0, cents[i] / 1200.0));
    ASSERT_TRUE(Strike(BarStrike(f, 1)));
    m_main->SetTolerance(2.0);
    EXPECT_TRUE(Bench().m_step.done) << Said();
    EXPECT_EQ(Said(), cBenchPanel::kDone);
    m_main->SetTolerance(0.5);
    EXPECT_FALSE(Bench().m_step.done) << Said();
    // A cut thinner than a tenth of a millimetre is not proposed. The tiny allowance is for
    // rounding in the depth.
    for (const cBarCut& cut : Bench().m_step.cuts)
        EXPECT_GE(cut.depth, 0.1 - 1e-9);
}

} // namespace

// Google Test takes its own options out of the arguments first, so the toolkit does not see them.
// The toolkit is started before the tests run, with a factory that makes this program's
// application object; the tests call its `OnInit` or build windows themselves.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelomar::test::StartToolkit(argc, argv, [] { return new cApp; });
    return RUN_ALL_TESTS();
}
