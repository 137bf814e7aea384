// The provisional reading: early from the start of a long capture, then replaced by the whole.
#include "app/BenchPanel.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "app/ReadingPanel.h"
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
#include "support/Audio.h"
#include "support/Bars.h"
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

using namespace zelomar::test;

// A marimba bar (signals::MarimbaBar) as played into the microphone: what a capture of `n`
// points would hold, then its tail, as a 16-bit WAV.
std::string MarimbaBarWav(const signals::Bar& bar)
{
    std::vector<int16_t> samples;
    for (double x : bar.capture)
        samples.push_back(static_cast<int16_t>(std::lround(x * 32768.0)));
    const std::string path = zelomar::test::TempPath("marimba-bar.wav");
    zelomar::test::WriteWav(path, samples, 48000);
    return path;
}

double CentsOff(double measured, double truth)
{
    return std::fabs(1200.0 * std::log2(measured / truth));
}

class ProvisionalReading : public MainWindow
{
protected:
    void Choose(int fftSizeItem)
    {
        m_main->m_menuBar->Check(fftSizeItem, true);
        Command(fftSizeItem);
        Toggle(MenuFineFrequency);
        Toggle(MenuProvisional);
        MoveSlider(30);
        // The restarted recorder listens.
        ASSERT_TRUE(zelomar::test::PumpUntilReceived(*m_main, 4800));
    }
};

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
    const signals::Bar bar = signals::MarimbaBar(4, n + 48000, 55.0, 31u);  // C#3 and its overtones
    const std::string path = MarimbaBarWav(bar);
    const std::vector<std::pair<double, double>> wave = m_main->m_liveAudioSeries->m_points;
    const std::vector<std::pair<double, double>> spectrum = m_main->m_fftSeries->m_points;
    std::thread player([&] { PlayWav(path); });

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
    EXPECT_EQ(m_main->m_session.ProvisionalStart().size(), m_main->m_recorder->PreTriggerCount() + cAnalysis::kProvisionalLength);
    EXPECT_EQ(status, L"Vorläufig \u2013 Aufnahme läuft");
    EXPECT_TRUE(storable) << "stored once whole";
    EXPECT_FALSE(recordingSavable);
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
    m_main->m_lastBar = "Cis3";
    wxCommandEvent save(wxEVT_MENU, MenuSave);
    m_main->ProcessWindowEvent(save);
    EXPECT_TRUE(m_main->m_project->Strikes().empty());
    if (m_main->m_provisionalShown) {
        EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Wird nach der Aufnahme gespeichert");
    }

    ASSERT_TRUE(PumpUntil([&] { return m_main->m_capturesShown == 1; }, std::chrono::seconds(40)));
    player.join();
    std::remove(path.c_str());
    EXPECT_FALSE(m_main->m_provisionalShown);
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_project->Strikes().size() == 1; }));
    const std::vector<cStoredStrike> stored = m_main->m_project->Strikes(true);
    ASSERT_EQ(stored.size(), 1u) << "the whole strike, once";
    EXPECT_TRUE(std::equal(stored[0].samples.begin(), stored[0].samples.end(), m_main->m_capture.begin()));
    EXPECT_NE(m_main->m_statusBar->GetStatusText(0), L"Vorläufig \u2013 Aufnahme läuft");
    EXPECT_TRUE(m_main->m_menuFile->IsEnabled(MenuSave));
    // The start the provisional reading had is where the capture starts.
    ASSERT_EQ(m_main->m_capture.size(), n);
    EXPECT_TRUE(std::equal(m_main->m_session.ProvisionalStart().begin(), m_main->m_session.ProvisionalStart().end(), m_main->m_capture.begin()));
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
    Choose(MenuFftSizeFirst + 3);  // 16384 points
    const signals::Bar bar = signals::MarimbaBar(30, 16384 + 48000, 55.0, 32u);
    const std::string path = MarimbaBarWav(bar);
    std::thread player([&] { PlayWav(path); });
    bool everProvisional = false;
    const bool shown = PumpUntil([&] {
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
    Command(MenuFftSizeFirst + 6);
    const bool dropped = PumpUntil([&] { return !m_main->m_provisionalShown; }, std::chrono::seconds(5));
    player.join();
    std::remove(path.c_str());
    ASSERT_TRUE(early);
    ASSERT_TRUE(dropped);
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
    main->m_menuBar->Check(MenuFineFrequency, false);
    zelomar::test::SendMenu(*main, MenuFineFrequency);
    EXPECT_FALSE(main->m_menuBar->IsEnabled(MenuProvisional));
    EXPECT_TRUE(main->m_menuBar->IsChecked(MenuProvisional)) << "the choice stays for when fine frequency returns";
}

} // namespace
