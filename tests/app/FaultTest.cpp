// What goes wrong around the window: the sound server dies and comes back, there is none at
// all, a rate is refused, the input is as extreme as 16 bits allow.
#include "app/Main.h"
#include "app/LiveInput.h"
#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "app/DlgInputDevice.h"
#include "dsp/Signals.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "project/Project.h"
#include "support/Audio.h"
#include "support/MainDriver.h"
#include "support/PulseServer.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

using namespace zelomar::test;

class Faults : public ::testing::Test
{
protected:
    void Open()
    {
        m_main = new cMain();
        m_main->Show();
        ASSERT_TRUE(PumpUntilDrawn(*m_main));
        m_main->Bind(wxEVT_TIMER, [this](wxTimerEvent& event) { ++m_ticks; event.Skip(); });
    }

    void TearDown() override
    {
        if (m_main) {
            EXPECT_TRUE(DestroyAndWait(m_main));
        }
    }

    void Command(int id) { SendMenu(*m_main, id); }

    // Opens the input-device dialog and confirms it with the given rate.
    void ChooseDevice(int32_t rate)
    {
        AnswerNextModal([rate](wxDialog& shown) {
            auto& dialog = static_cast<cDlgInputDevice&>(shown);
            dialog.m_sampleRate = rate;
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.m_okButton);
            dialog.m_okButton->ProcessWindowEvent(click);
        });
        Command(MenuInputDevice);
    }

    bool Responsive()
    {
        const int before = m_ticks;
        return PumpUntil([&] { return m_ticks >= before + 5; }, std::chrono::seconds(5));
    }

    // Plays a bar whose lowest partial is `frequency` and waits until the window names it.
    bool StrikeIsNamed(double frequency, const char* note)
    {
        const std::string path = TempPath("fault.wav");
        WriteWav(path, StruckBar({frequency, 4 * frequency, 10 * frequency}, 0.9, 48000, 24000, 96000), 48000);
        // Silence before the strike, for the samples that go before the trigger.
        if (!PumpUntilReceived(*m_main, m_main->m_fftSize / 10 + 4800))
            return false;
        const bool played = PlayWav(path);
        std::remove(path.c_str());
        return played && PumpUntil([&] { return m_main->m_noteText->GetLabel() == note; },
                                   std::chrono::seconds(10));
    }

    cMain* m_main = nullptr;
    int m_ticks = 0;
};

TEST_F(Faults, SoundServerKilledWhileCapturingAndStartedAgain)
{
    PulseServer server;
    ASSERT_TRUE(server.Start());
    server.Use();
    Open();
    ASSERT_TRUE(StrikeIsNamed(525.6, "C5"));

    server.Kill();
    EXPECT_TRUE(Responsive());
    Command(MenuFftSize65536);  // stop and start against no server
    EXPECT_TRUE(Responsive());

    // Back again: choosing the FFT size restarts the capture.
    ASSERT_TRUE(server.Start());
    Command(MenuFftSize65536);
    EXPECT_TRUE(StrikeIsNamed(442.0, "A4"));

    // Once more, and this time the user picks the device again.
    server.Kill();
    EXPECT_TRUE(Responsive());
    ASSERT_TRUE(server.Start());
    ChooseDevice(48000);
    EXPECT_TRUE(StrikeIsNamed(662.2, "E5"));
}

TEST_F(Faults, ALostDeviceIsFoundAgainWithTheSettingsAsTheyWere)
{
    PulseServer server;
    ASSERT_TRUE(server.Start());
    server.Use();
    Open();
    m_main->m_menuBar->Check(MenuFftSizeFirst + 4, true);  // 32768 points: short captures
    Command(MenuFftSizeFirst + 4);
    ASSERT_TRUE(StrikeIsNamed(525.6, "C5"));
    const std::string device = m_main->m_recorder->getDevice();
    const std::pair<unsigned, uint32_t> settings = {m_main->m_sampleRate, m_main->m_fftSize};
    const wxString silent = L"Eingabeger\u00e4t antwortet nicht \u2013 es wird erneut verbunden \u2026";

    ASSERT_TRUE(server.UnloadSink());
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_statusBar->GetStatusText(0) == silent; }));
    EXPECT_TRUE(Responsive());
    // Attempts go by while the device is away; the window goes on meanwhile.
    const uint64_t shownBefore = m_main->m_capturesShown;
    const int attempts = m_main->m_session.m_input.m_reconnects;
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_session.m_input.m_reconnects >= attempts + 2; }, std::chrono::seconds(20)));
    EXPECT_TRUE(Responsive());
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), silent);
    EXPECT_EQ(m_main->m_capturesShown, shownBefore);

    ASSERT_TRUE(server.LoadSink());
    EXPECT_TRUE(PumpUntil([&] { return m_main->m_statusBar->GetStatusText(0) != silent; }, std::chrono::seconds(10)));
    EXPECT_EQ(m_main->m_recorder->getDevice(), device);
    EXPECT_EQ(std::make_pair(m_main->m_sampleRate, m_main->m_fftSize), settings);
    EXPECT_EQ(m_main->m_recorder->m_captureLength, 32768);
    EXPECT_TRUE(StrikeIsNamed(442.0, "A4"));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// A file-size limit as `ulimit -f` sets it, for this process, lifted when it goes. The signal a
// write beyond it raises is ignored, as the program does, so that the write fails instead.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    void (*m_signal)(int) = nullptr;
};

int IntegrityCheck(const std::string& path, std::string& result)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    const int status = sqlite3_step(statement);
    if (status == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return status;
}

TEST_F(Faults, WritesThatFailAreToldAndLoseNothing)
{
    Open();
    const std::string project = TempPath("limited.zelomar");
    std::remove(project.c_str());
    ASSERT_TRUE(m_main->NewProject(project));
    const double c5 = 525.6;
    ASSERT_TRUE(HandOver(*m_main, signals::Strike({{c5, 0.6, 1.5}, {4 * c5, 0.3, 3.0}}, 65536, 70.0, 5)));
    ASSERT_TRUE(m_main->StoreStrike("C5"));
    // The next strike, not yet stored, is the one the full disk meets.
    ASSERT_TRUE(HandOver(*m_main, signals::Strike({{c5, 0.6, 1.5}, {4 * c5, 0.3, 3.0}}, 65536, 70.0, 6)));
    const std::vector<wxString> rows = {m_main->m_peakList->GetTextValue(0, 0), m_main->m_peakList->GetTextValue(0, 2)};

    wxString message;
    {
        // No file may grow past 100 bytes: not the project's journal, the settings or a recording.
        FileSizeLimit limit(100);
        AnswerNextMessage(wxID_OK, &message);
        EXPECT_FALSE(m_main->StoreStrike("C5"));
        EXPECT_FALSE(message.empty());
        // The strike shown is kept, to be stored again.
        EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 0), rows[0]);
        EXPECT_TRUE(m_main->m_menuFile->IsEnabled(MenuSave));

        message.clear();
        AnswerNextMessage(wxID_OK, &message);
        const std::string recording = TempPath("limited.wav");
        EXPECT_FALSE(m_main->SaveRecording(recording));
        EXPECT_FALSE(message.empty());

        // Settings that cannot be written are said once, not at every change.
        int said = 0;
        for (int round = 0; round < 3; ++round) {
            message.clear();
            AnswerNextMessage(wxID_OK, &message);
            m_main->SetReferencePitch(440.0 + round);
            PumpTicks(*m_main, 3);
            said += message.empty() ? 0 : 1;
        }
        EXPECT_EQ(said, 1);
        AnswerNextMessage(wxID_OK, nullptr);  // whatever comes next is not this test's
    }

    std::string integrity;
    EXPECT_EQ(IntegrityCheck(project, integrity), SQLITE_ROW);
    EXPECT_EQ(integrity, "ok");
    cProject reopened;
    std::string error;
    ASSERT_TRUE(reopened.Open(project, error)) << error;
    EXPECT_EQ(reopened.Strikes().size(), 1u);
    // Lifted, the same strike stores.
    EXPECT_TRUE(m_main->StoreStrike("C5"));
    cProject after;
    ASSERT_TRUE(after.Open(project, error));
    EXPECT_EQ(after.Strikes().size(), 2u);
    std::remove(project.c_str());
}

TEST_F(Faults, RefusedSampleRate)
{
    Open();
    // No device takes 500 kHz; the window says so, goes on at the rate before, and the next
    // working choice captures.
    wxString message;
    AnswerNextMessage(wxID_OK, &message);
    ChooseDevice(500000);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(m_main->m_sampleRate, 48000u);
    EXPECT_TRUE(Responsive());
    ChooseDevice(48000);
    EXPECT_EQ(m_main->m_recorder->getSampleRate(), 48000u);
    EXPECT_TRUE(StrikeIsNamed(525.6, "C5"));
}

TEST_F(Faults, NoSoundServerAtAll)
{
    if (!std::getenv("ZELOMAR_EXPECT_NO_SERVER"))
        GTEST_SKIP() << "runs in the suite's entry without a sound server";
    Open();
    EXPECT_TRUE(sf::SoundRecorder::getAvailableDevices().empty());
    EXPECT_TRUE(Responsive());
    ChooseDevice(44100);  // an empty device list, "Ok" at once
    EXPECT_EQ(m_main->m_sampleRate, 44100u);
    Command(MenuFftSizeFirst);
    EXPECT_TRUE(Responsive());
}

bool Finite(const wxString& text)
{
    const wxString lower = text.Lower();
    return !lower.Contains("nan") && !lower.Contains("inf");
}

TEST_F(Faults, ExtremeInputFlowsThroughTheWholeCycle)
{
    Open();
    const std::size_t n = 65536;
    std::vector<double> square(n), silence(n, 0.0), low(n, -1.0), high(n, 32767 / 32768.0);
    for (std::size_t i = 0; i < n; ++i)
        square[i] = (i / 50) % 2 ? -1.0 : 32767 / 32768.0;
    for (const auto* capture : {&square, &silence, &low, &high, &square}) {
        ASSERT_TRUE(HandOver(*m_main, *capture));
        ASSERT_TRUE(PumpUntilDrawn(*m_main));  // the plots paint the capture too
        for (const cPlot* plot : {m_main->m_liveAudioPlot, m_main->m_fftPlot}) {
            for (const wxString& label : plot->m_xLabels)
                EXPECT_TRUE(Finite(label)) << label;
            for (const wxString& label : plot->m_yLabels)
                EXPECT_TRUE(Finite(label)) << label;
        }
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r) {
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_TRUE(Finite(m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c)));
        }
        EXPECT_TRUE(Finite(m_main->m_noteText->GetLabel()));
        EXPECT_TRUE(Finite(m_main->m_centText->GetLabel()));
    }
    // The square wave's partials are named.
    EXPECT_GT(m_main->m_peakList->GetItemCount(), 3);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
