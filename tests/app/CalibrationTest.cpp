// "Kalibrieren": the input device's clock measured through the window against a tone
// played into the capture device, remembered per device across runs.
#include "app/DlgCalibrate.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "app/DlgInputDevice.h"
#include "project/Project.h"
#include "support/Audio.h"
#include "support/Keys.h"
#include "support/MainDriver.h"
#include "support/WxEnvironment.h"

#include <SFML/Audio/SoundRecorder.hpp>

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace zelomar::test;

// What a device whose clock runs `ppm` millionths fast records of a tone at `hz` struck
// half a second in: its samples are taken 48000 * (1 + ppm * 1e-6) times a second. Written
// as 48 kHz and played into the null sink, it reaches the window as from such a device.
std::string ToneOnClock(const std::string& name, double hz, double ppm)
{
    // At 300 ppm the rate is 48014.4, so a 440 Hz tone written out at 48000 is found at 440 /
    // 1.0003 = 439.868 Hz, about 0.52 cents flat. That offset is what the tests measure and take
    // away again.
    const double rate = 48000.0 * (1.0 + ppm * 1e-6);
    // Half a second of zeros comes first, then three seconds of tone: 168000 samples in all. The
    // tone's time counts from the end of the silence, so it starts at phase zero and without a
    // click.
    const std::size_t silence = 24000;
    std::vector<int16_t> samples(silence + 3 * 48000, 0);
    for (std::size_t i = silence; i < samples.size(); ++i) {
        const double t = static_cast<double>(i - silence) / rate;
        // A peak of 0.8 gives at most 26214 as a 16-bit value, so the cast cannot overflow.
        const double v = 0.8 * std::exp(-1.5 * t) * std::sin(2.0 * M_PI * hz * t);
        samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    const std::string path = TempPath(name);
    WriteWav(path, samples, 48000);
    return path;
}

// Gives each test a real window with no stored settings. The window is destroyed through
// DestroyAndWait and not by delete, and the tests reach into its members, so a test has to fetch
// everything anew from m_main after Reopen.
class Calibration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before Open, or a correction stored by an earlier test would be loaded into
        // this one.
        wxRemoveFile(cMain::SettingsPath());
        Open();
    }

    void TearDown() override
    {
        // Reopen leaves the pointer null between two windows, and a window must be destroyed once
        // only. EXPECT instead of ASSERT lets the recordings below be removed even if this fails.
        if (m_main) {
            EXPECT_TRUE(DestroyAndWait(m_main));
        }
        // Play enters its path here before it plays, so a recording is removed even when playing
        // it failed.
        for (const std::string& path : m_files)
            std::remove(path.c_str());
    }

    void Open()
    {
        m_main = new cMain();
        m_main->Show();
        // Called from SetUp, a fatal failure here keeps the test body from running at all, so the
        // bodies may use m_main without a check.
        ASSERT_TRUE(PumpUntilDrawn(*m_main));
    }

    void Reopen()
    {
        // The old window has to be gone before the new one is made: the test wants the settings as
        // they come back from disk, not as they still stand in memory.
        ASSERT_TRUE(DestroyAndWait(m_main));
        m_main = nullptr;
        Open();
    }

    // Asks for the reference through the window's dialog: each text typed in turn, "Ok"
    // after each; what the dialog said to each is kept.
    void AskFor(std::vector<wxString> typed)
    {
        // The answer is set up before the menu command, because the dialog runs its own event loop
        // inside that command. The cast is unchecked, so the next modal dialog has to be the
        // calibration one.
        AnswerNextModal([this, typed](wxDialog& shown) {
            auto& dialog = static_cast<cDlgCalibrate&>(shown);
            for (const wxString& text : typed) {
                dialog.m_referenceField->SetValue(text);
                // The click is handed straight to the button's handlers, so the message label
                // already holds the answer on the next lines.
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(dialog.m_okButton);
                dialog.m_okButton->ProcessWindowEvent(click);
                // As read, not as wrapped to the dialog's width.
                wxString said = dialog.m_message->GetLabel();
                said.Replace("\n", " ");
                m_said.push_back(said);
            }
            // An accepted text has ended the modal loop by itself, and ending it twice is an error
            // in wxWidgets. With no text, or with refused ones only, the dialog is still open and
            // is cancelled here.
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        });
        SendMenu(*m_main, MenuCalibrate);
    }

    // Plays a file into the capture device once the recorder has heard the silence before.
    bool Play(const std::string& path)
    {
        m_files.push_back(path);
        // 6553 + 4800 = 11353 samples have to arrive first, which covers the tenth of a
        // 65536-sample strike that lies before its onset and leaves a tenth of a second over.
        return PumpUntilReceived(*m_main, 65536 / 10 + 4800) && PlayWav(path);
    }

    // Field 0 carries the passing messages, field 1 the lasting description of the reading with
    // the clock at its end.
    wxString Status(int field) const { return m_main->m_statusBar->GetStatusText(field); }

    cMain* m_main = nullptr;
    // Grows with each AskFor and is not emptied between calls, so indexes count from the first
    // text of the test.
    std::vector<wxString> m_said;
    std::vector<std::string> m_files;
};

TEST_F(Calibration, SitsRightAfterTheConcertPitchWithToleranceAndTemperatureLast)
{
    const wxMenuItemList& items = m_main->m_menuSettings->GetMenuItems();
    // The menu's items are a linked list; the copy gives iterators that can be stepped with pitch
    // + 1. Separators are items too, so one between the two entries would fail the test.
    std::vector<wxMenuItem*> settings(items.begin(), items.end());
    const auto pitch = std::find_if(settings.begin(), settings.end(),
                                    [](wxMenuItem* item) { return item->GetId() == MenuReferencePitch; });
    ASSERT_NE(pitch, settings.end());
    ASSERT_NE(pitch + 1, settings.end());
    wxMenuItem* calibrate = *(pitch + 1);
    // The bare numbers here and below pin the command ids themselves, so renumbering the
    // enumeration shows up as a failure.
    EXPECT_EQ(calibrate->GetId(), 1141);
    EXPECT_EQ(calibrate->GetItemLabelText(), L"Kalibrieren \u2026");
    EXPECT_EQ(calibrate->GetHelp(), L"Die Uhr des Eingabeger\u00e4ts an einem Ton bekannter Frequenz nachmessen.");
    EXPECT_TRUE(calibrate->IsEnabled());
    // Checked first because size() - 2 is unsigned and would wrap round for a shorter menu.
    ASSERT_GE(settings.size(), 2u);
    EXPECT_EQ(settings[settings.size() - 2]->GetId(), MenuTolerance);
    EXPECT_EQ(MenuTolerance, 1143);
    EXPECT_EQ(settings.back()->GetId(), MenuTemperature);
    EXPECT_EQ(MenuTemperature, 1142);
}

TEST_F(Calibration, MeasuresTheDevicesClockAndCorrectsItsNextReadingsAcrossARestart)
{
    // The device's name is the key under which its correction is stored, so an empty one would
    // make the lookups below meaningless.
    const std::string device = m_main->m_recorder->getDevice();
    ASSERT_FALSE(device.empty());
    // Taken before any calibration, as the text to which the clock must later be appended
    // unchanged.
    const wxString range = Status(1);
    EXPECT_TRUE(range.StartsWith(L"Teilt\u00f6ne ")) << range;

    // What is no reference keeps the dialog open and says why; then a German decimal comma.
    AskFor({"vierhundertvierzig", "50", "440,000"});
    // One answer is kept for each text, the accepted "440,000" included, whose message is not
    // looked at.
    ASSERT_EQ(m_said.size(), 3u);
    EXPECT_EQ(m_said[0], L"\u201evierhundertvierzig\u201c ist keine Frequenz. Bitte die Frequenz des Bezugstons in "
                         L"Hz eingeben, z. B. 440,000.");
    EXPECT_EQ(m_said[1], L"Die Frequenz des Bezugstons muss zwischen 100 und 10000 Hz liegen.");
    ASSERT_TRUE(m_main->m_calibration.Calibrating());
    EXPECT_EQ(m_main->m_calibration.Reference(), 440.0);
    EXPECT_EQ(Status(0), L"Kalibrieren: den Bezugston 440,000 Hz anschlagen oder abspielen (Esc bricht ab)");
    // The window stays free while it waits.
    ASSERT_TRUE(PumpTicks(*m_main, 5));

    // A tuning fork at 440 Hz, heard through a clock 300 ppm fast.
    constexpr double kTruth = 300.0;
    ASSERT_TRUE(Play(ToneOnClock("reference.wav", 440.0, kTruth)));
    // Runs the event loop until the measurement ends by itself, for at most 15 seconds; on a
    // timeout the status text tells how far it got.
    ASSERT_TRUE(PumpUntil([&] { return !m_main->m_calibration.Calibrating(); }, std::chrono::seconds(15)))
        << Status(0);
    const double ppm = m_main->m_settings.ClockOf(device);
    std::printf("clock measured: %.1f ppm (truth %.1f)\n", ppm, kTruth);
    // 3 ppm is about 0.005 cents, a hundredth of the 0.52 cents that the clock puts the tone off.
    EXPECT_NEAR(ppm, kTruth, 3.0);
    // The measured value lives in three places: the table by device, the settings of the current
    // reading, and the copy held by the live reader. All three must agree exactly.
    EXPECT_EQ(m_main->m_settings.reading.clockPpm, ppm);
    EXPECT_EQ(m_main->m_reader.m_settings.clockPpm, ppm) << "the live engine reads with it";
    const wxString clock = wxString::FromUTF8(cClockCalibration::Text(ppm));
    EXPECT_EQ(Status(1), range + L"  \u00b7  " + clock);
    // The clock's text begins with "Uhr ", four characters that the sentence already has, so
    // Mid(4) leaves the number and its unit.
    EXPECT_EQ(Status(0), L"Uhr von \u201e" + wxString::FromUTF8(device) + L"\u201c kalibriert: " + clock.Mid(4));
    // The reference was measured, not shown as a strike.
    EXPECT_FALSE(m_main->m_shown.valid);
    EXPECT_EQ(m_main->m_peakList->GetItemCount(), 0);

    // The next strike from that device reads true.
    m_main->m_menuBar->Check(MenuFineFrequency, true);
    // Check only sets the mark and sends no event, so the command is sent separately for the
    // window to act on it.
    SendMenu(*m_main, MenuFineFrequency);
    m_main->SetReferencePitch(440.0);
    ASSERT_TRUE(Play(ToneOnClock("strike.wav", 440.0, kTruth)));
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_peakList->GetItemCount() > 0; }, std::chrono::seconds(15)));
    ASSERT_FALSE(m_main->m_shown.partials.empty());
    const double read = m_main->m_shown.partials[0].frequency;
    std::printf("440 Hz through the clock reads %.4f Hz corrected\n", read);
    // Uncorrected, the tone would read 0.52 cents flat, some fifty times this tolerance.
    EXPECT_NEAR(1200.0 * std::log2(read / 440.0), 0.0, 0.01);
    EXPECT_EQ(m_main->m_shown.settings.clockPpm, ppm);
    EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 1), "440.00 Hz");

    // Remembered for that device across a restart.
    Reopen();
    // Compared without a tolerance: the number must survive being written and read back to the
    // last bit.
    EXPECT_EQ(m_main->m_settings.ClockOf(device), ppm);
    EXPECT_EQ(m_main->m_settings.reading.clockPpm, ppm);
    EXPECT_EQ(m_main->m_reader.m_settings.clockPpm, ppm);
    EXPECT_EQ(Status(1), range + L"  \u00b7  " + clock);
    EXPECT_EQ(Status(0), "") << "nothing to say of a setting that came back whole";
}

TEST_F(Calibration, EscapeCancelsAndTheNextStrikeIsShownAgain)
{
    AskFor({"1046,5"});
    ASSERT_TRUE(m_main->m_calibration.Calibrating());
    // The key goes to whichever control has the focus, so this shows that Escape works from the
    // list and not just from the window itself.
    ASSERT_TRUE(Focus(m_main->m_peakList));
    ASSERT_TRUE(PressKey(WXK_ESCAPE));
    ASSERT_TRUE(PumpUntil([&] { return !m_main->m_calibration.Calibrating(); }));
    EXPECT_EQ(Status(0), "Kalibrieren abgebrochen");
    // SetUp removed the settings, so an empty table means that the cancelled measurement stored
    // nothing.
    EXPECT_TRUE(m_main->m_settings.clocks.empty());
    EXPECT_EQ(m_main->m_settings.reading.clockPpm, 0.0);
    EXPECT_EQ(Status(1).Find(L"Uhr"), wxNOT_FOUND);

    ASSERT_TRUE(Play(ToneOnClock("after.wav", 440.0, 0.0)));
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_peakList->GetItemCount() > 0; }, std::chrono::seconds(15)));
    EXPECT_EQ(m_main->m_shown.settings.clockPpm, 0.0);

    // Cancelled in the dialog: nothing waits.
    AskFor({});
    // AskFor with no texts goes straight to the cancel branch.
    EXPECT_FALSE(m_main->m_calibration.Calibrating());
}

TEST_F(Calibration, AToneFarFromTheReferenceIsRefusedAndTheNextOneWaitedFor)
{
    // 440 against 442 Hz is 7.85 cents. Taken for a clock it would be one about 4525 ppm slow, so
    // the tone has to count as a wrong one and not as a measurement.
    AskFor({"442"});
    ASSERT_TRUE(Play(ToneOnClock("other.wav", 440.0, 0.0)));
    ASSERT_TRUE(PumpUntil([&] { return Status(0).StartsWith(L"Der st\u00e4rkste Ton liegt bei 440,0"); },
                          std::chrono::seconds(15)))
        << Status(0);
    EXPECT_TRUE(Status(0).EndsWith(L"(Esc bricht ab)")) << Status(0);
    // The refusal must leave the state as it was: still waiting, nothing stored and nothing shown
    // as a strike.
    EXPECT_TRUE(m_main->m_calibration.Calibrating());
    EXPECT_TRUE(m_main->m_settings.clocks.empty());
    EXPECT_FALSE(m_main->m_shown.valid);
}

TEST_F(Calibration, AStoredStrikeIsReadAgainWithTheCorrectionItWasReadWith)
{
    const std::string device = m_main->m_recorder->getDevice();
    // Confirms the input device dialog with whatever it has selected. This brings the table's
    // entry for the device into the current reading, which writing to the table alone is not
    // relied on to do.
    auto chooseDevice = [&] {
        AnswerNextModal([](wxDialog& shown) {
            auto& dialog = static_cast<cDlgInputDevice&>(shown);
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.m_okButton);
            dialog.m_okButton->ProcessWindowEvent(click);
        });
        SendMenu(*m_main, MenuInputDevice);
    };
    m_main->m_settings.clocks[device] = 300.0;
    chooseDevice();
    ASSERT_EQ(m_main->m_settings.reading.clockPpm, 300.0);
    m_main->m_menuBar->Check(MenuFineFrequency, true);
    SendMenu(*m_main, MenuFineFrequency);
    m_main->SetReferencePitch(440.0);

    // mkdtemp writes the folder's name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/zelomar-clock.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/Uhr.zelomar";
    ASSERT_TRUE(m_main->NewProject(path));
    // A strike from the device as the recorder hands it over: 65536 samples, a tenth before it.
    std::vector<double> capture(65536, 0.0);
    const double rate = 48000.0 * (1.0 + 300e-6);
    for (std::size_t i = 6554; i < capture.size(); ++i) {
        const double t = static_cast<double>(i - 6554) / rate;
        capture[i] = std::round(0.8 * std::exp(-1.5 * t) * std::sin(2.0 * M_PI * 440.0 * t) * 32768.0) / 32768.0;
    }
    // The samples go directly to the window and not through the sound server, so the same capture
    // can be read twice and give texts that compare exactly.
    ASSERT_TRUE(HandOver(*m_main, capture));
    ASSERT_TRUE(m_main->m_shown.valid);
    // The first three cells are kept as text, to be compared with the stored strike when it is
    // read again.
    std::vector<wxString> stored;
    for (unsigned c = 0; c < 3; ++c)
        stored.push_back(m_main->m_peakList->GetTextValue(0, c));
    EXPECT_EQ(stored[1], "440.00 Hz");
    ASSERT_TRUE(m_main->StoreStrike("A4"));
    const int64_t id = m_main->m_shown.storedId;

    // The device's correction gone, a live strike reads off by the clock; the stored one still
    // reads as it did.
    m_main->m_settings.clocks.erase(device);
    chooseDevice();
    ASSERT_EQ(m_main->m_settings.reading.clockPpm, 0.0);
    ASSERT_TRUE(HandOver(*m_main, capture));
    // 440 / 1.0003 = 439.868, so the same samples now show the clock's error in the second
    // decimal.
    EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 1), "439.87 Hz");
    ASSERT_TRUE(m_main->ShowStoredStrike(id));
    EXPECT_EQ(m_main->m_shown.settings.clockPpm, 300.0);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(m_main->m_peakList->GetTextValue(0, c), stored[c]) << c;
    // Changing what is read live reads a stored strike again under its own settings.
    m_main->SetReferencePitch(442.0);
    EXPECT_EQ(m_main->m_shown.settings.clockPpm, 300.0);
    EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 1), "440.00 Hz");

    cProject project;
    std::string error;
    // A second project object reads the file, so the correction is checked as written to disk and
    // not as the window remembers it.
    ASSERT_TRUE(project.Open(path, error)) << error;
    cStoredStrike strike;
    ASSERT_TRUE(project.Load(id, strike));
    EXPECT_EQ(strike.settings.clockPpm, 300.0);
    std::filesystem::remove_all(folder);
}

TEST_F(Calibration, SwitchingTheDeviceSwitchesTheCorrection)
{
    const std::string first = m_main->m_recorder->getDevice();
    // A second capture device beside the null sink's monitor, on the test's sound server.
    FILE* load = popen("pactl load-module module-null-sink sink_name=clocksecond "
                       "sink_properties=device.description=Zweites", "r");
    ASSERT_NE(load, nullptr);
    int module = -1;
    // pactl prints the index of the module it loaded, and without that index the module could not
    // be unloaded again.
    const bool loaded = std::fscanf(load, "%d", &module) == 1;
    pclose(load);
    ASSERT_TRUE(loaded);
    // Unloads the module however the test ends, since a failing ASSERT returns early. It is
    // created only once the index is known to be valid.
    struct Unload
    {
        int module;
        ~Unload() { std::system(("pactl unload-module " + std::to_string(module)).c_str()); }
    } unload{module};
    std::vector<std::string> devices;
    // The sound server announces the new device with a delay, so the list is asked for again until
    // it has two entries.
    ASSERT_TRUE(PumpUntil([&] {
        devices = sf::SoundRecorder::getAvailableDevices();
        return devices.size() >= 2;
    }));
    // The order of the list is not fixed, so the second device is whichever of the first two is
    // not the one in use.
    const std::string second = devices[0] == first ? devices[1] : devices[0];
    // Values of different size and sign, so a correction taken from the wrong device cannot pass.
    m_main->m_settings.clocks[first] = 120.0;
    m_main->m_settings.clocks[second] = -45.0;

    auto choose = [&](const std::string& device) {
        // The handler refers to the parameter of choose, so the dialog has to be answered before
        // choose returns.
        AnswerNextModal([&](wxDialog& shown) {
            auto& dialog = static_cast<cDlgInputDevice&>(shown);
            dialog.m_deviceList->SetStringSelection(wxString(device));
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.m_okButton);
            dialog.m_okButton->ProcessWindowEvent(click);
        });
        SendMenu(*m_main, MenuInputDevice);
    };
    choose(second);
    EXPECT_EQ(m_main->m_recorder->getDevice(), second);
    EXPECT_EQ(m_main->m_reader.m_settings.clockPpm, -45.0);
    EXPECT_TRUE(Status(1).EndsWith(L"Uhr -45 ppm")) << Status(1);
    choose(first);
    EXPECT_EQ(m_main->m_reader.m_settings.clockPpm, 120.0);
    EXPECT_TRUE(Status(1).EndsWith(L"Uhr +120 ppm")) << Status(1);
    m_main->m_settings.clocks.erase(first);
    choose(first);
    // A device without an entry reads with 0, and the correction of the earlier choice must not
    // linger.
    EXPECT_EQ(m_main->m_reader.m_settings.clockPpm, 0.0);
    EXPECT_EQ(Status(1).Find(L"Uhr"), wxNOT_FOUND) << Status(1);
}

} // namespace
