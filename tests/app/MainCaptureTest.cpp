// The live capture: device, rate, level, FFT size and window, and what each capture changes.
#include "app/BenchPanel.h"
#include "app/DlgInputDevice.h"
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
#include "support/MainDriver.h"
#include "support/MainWindow.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

using namespace zelomar::test;

// Drives the main window through whole captures and settings changes, then reads back what it left
// in the recorder, the FFT engine, the plot series, the tables and the status line. Most tests
// hand a synthetic capture to the window with Strike, while two play a WAV file so that the
// recorder itself has to trigger. Rate, FFT size, checked window and level are shared by those
// parts, so a test changes one and checks that the others follow. Menu choices are made by
// checking the item first and then sending its command.
TEST_F(MainWindow, TheStatusLineSaysWhatTheDetectorCanSee)
{
    struct Range
    {
        unsigned rate;
        uint32_t size;
        const wchar_t* text;
    };
    // The figures work out to 127 bins above zero and 129 bins below half the rate. At 48000 Hz
    // and 65536 points a bin is 0.7324 Hz wide, which gives 93 Hz and 23905.5 Hz, shown as 23906.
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
        // The rows are grouped by rate and the window starts at 48000 Hz, so the rate is switched
        // just once, at the first 44100 row.
        if (m_main->m_sampleRate != range.rate)
            ChooseRate(*m_main, wxString::Format("%u", range.rate));
        // Walks up from the first size item until one stands for the row's size; every size in the
        // table must therefore have an item, or the search would not end.
        int id = MenuFftSizeFirst;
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
    // At 65536 points 70 Hz is about bin 96, below the lowest tested bin 127, while the weaker
    // 1100 Hz partial is in range. The hint must therefore come from the strongest partial and not
    // from the lack of any.
    ASSERT_TRUE(Strike(signals::Strike({{70.0, 0.6, 2.0}, {1100.0, 0.05, 4.0}}, 65536, 70.0, 2)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0),
              L"St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen");
    // A strike in range must also take the earlier hint away again.
    ASSERT_TRUE(Strike(signals::Strike({{440.0, 0.6, 2.0}, {1760.0, 0.2, 4.0}}, 65536, 70.0, 3)));
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

TEST_F(MainWindow, AnOverdrivenStrikeIsToldAndItsDeviationsMarked)
{
    // The targets are the exact ratios of the partials below, so the unclipped strike gives
    // deviations with no reason for doubt.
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
        // Holds in both directions: a row with a deviation ends in the mark, and a row whose
        // deviation is empty stays empty instead of showing a mark alone.
        EXPECT_EQ(deviation.EndsWith(cReadingPanel::kDoubtMark), !deviation.empty()) << r;
    }
}

TEST_F(MainWindow, RetriggerAfterTheTailWaitsAHundredMilliseconds)
{
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 0u);
    Toggle(MenuRetriggerAfterTail);
    // The wait is kept in samples, a tenth of the rate, and zero means it is off.
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 4800u);
    // Since the length counts samples, a new rate has to recompute it: 4800 samples would last 109
    // ms at 44100 Hz.
    ChooseRate(*m_main, "44100");
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 4410u);
    Toggle(MenuRetriggerAfterTail);
    EXPECT_EQ(m_main->m_recorder->m_quietLength.load(), 0u);
}

TEST_F(MainWindow, TheMeterAndTheProgressFollowAPlayedStrike)
{
    using namespace zelomar::test;
    m_main->m_menuBar->Check(MenuFftSizeFirst + 7, true);  // 262144 points, 5.5 s
    Command(MenuFftSizeFirst + 7);
    EXPECT_EQ(m_main->m_captureProgress->GetRange(), 262144);
    ASSERT_TRUE(PumpUntilReceived(*m_main, 4800));  // the restarted recorder listens
    EXPECT_EQ(m_main->m_captureProgress->GetValue(), 0);
    EXPECT_EQ(m_main->m_progressText->GetLabel(), L"Warte auf Anschlag \u2026");

    const int rate = 48000;
    const std::vector<int16_t> played = StruckBar({525.6, 2102.4, 5256.0}, 0.9, rate, rate / 2, 6 * rate);
    const std::string path = TempPath("long-bar.wav");
    WriteWav(path, played, rate);
    // Played from a thread of its own so that this one can go on pumping events and watch the
    // gauge while the capture fills.
    std::thread player([&] { PlayWav(path); });
    std::vector<int> progress;
    float meter = 0.0f;
    bool screenshot = false;
    const bool analysed = PumpUntil([&] {
        const int value = m_main->m_captureProgress->GetValue();
        // Zeros are left out because the gauge falls back to zero after the capture, which would
        // break the ascending order checked below; repeated values are left out so that the count
        // is one of real steps.
        if (value != 0 && (progress.empty() || value != progress.back()))
            progress.push_back(value);
        meter = std::max(meter, m_main->m_inputMeter->m_hold);
        // Taken once, when the gauge has passed 131072 of its 262144 samples, so the picture shows
        // a capture half done.
        if (!screenshot && value > 262144 / 2) {
            SaveScreenshot(m_main, "screenshot-capturing.png");
            screenshot = true;
        }
        return m_main->m_peakList->GetItemCount() > 0;
    }, std::chrono::seconds(20));
    // Joined before the first assertion that can leave the test, since destroying a thread that is
    // still joinable ends the program. The file may be removed only after the player has finished
    // with it.
    player.join();
    std::remove(path.c_str());
    ASSERT_TRUE(analysed);
    EXPECT_GT(progress.size(), 10u) << "the bar moved while the capture filled";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(meter, 0.5f);
    // The rows can appear before the gauge is reset, so two more ticks are given before it is
    // read.
    ASSERT_TRUE(PumpTicks(*m_main, 2));
    EXPECT_EQ(m_main->m_captureProgress->GetValue(), 0);
    EXPECT_EQ(m_main->m_peakList->GetTextValue(0, 0), "C5");
}

TEST_F(MainWindow, CapturesThatChangeNothingOrLittle)
{
    ASSERT_TRUE(Strike(BarCapture()));
    // Copies, not references, so that they keep the state of this capture for the comparisons
    // after the later ones.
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
    EXPECT_EQ(m_main->m_noteText->GetLabel(), "A4");
    EXPECT_EQ(m_main->m_centText->GetLabel(), "-10.00 Cent");
    EXPECT_EQ(m_main->m_liveAudioSeries->m_pointCount, 65536);

    // Longer than the FFT size (a second strike before the hand-over): drawn whole, the
    // spectrum from its beginning.
    std::vector<double> longer = BarCapture();
    // The 300 extra samples sit at a constant 0.9. They count towards the 65836 points drawn,
    // while the three rows stay as they were.
    longer.resize(65536 + 300, 0.9);
    ASSERT_TRUE(Strike(longer));
    EXPECT_EQ(m_main->m_liveAudioSeries->m_pointCount, 65836);
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(MainWindow, StrikePlayedIntoTheCaptureDeviceIsNamed)
{
    using namespace zelomar::test;
    const int rate = 48000;
    // Partials of a bar at the note C5 (a tuning 442 Hz puts it at 525.6 Hz), 1 : 4 : 10.
    const std::vector<int16_t> played =
        StruckBar({525.6, 2102.4, 5256.0}, 0.9, rate, rate / 2, 2 * rate);
    const std::string path = TempPath("bar.wav");
    WriteWav(path, played, rate);
    // Waits for 6553 + 4800 = 11353 samples, so that the recorder already holds the lead-in it
    // puts before the trigger when the strike arrives.
    ASSERT_TRUE(PumpUntilReceived(*m_main, 65536 / 10 + 4800));  // silence before the strike
    ASSERT_TRUE(PlayWav(path));
    std::remove(path.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_main->m_peakList->GetItemCount() > 0; },
                          std::chrono::seconds(10)));

    // What the analysis of the file gives, from the 6553 samples before the trigger on.
    std::size_t trigger = 0;
    // Looks for the first sample at or above 0.5, the level the window starts with; in 16-bit
    // terms that is a magnitude of 16384.
    while (std::abs(played[trigger] / 32768.0) < 0.5)
        ++trigger;
    std::vector<double> capture;
    // Puts the triggering sample at index 6552 of the capture, with 58983 samples after it. The
    // index is unsigned, so the trigger must lie at least 6552 samples into the file or the
    // subtraction would wrap.
    for (std::size_t i = trigger - 6552; i < trigger - 6552 + 65536; ++i)
        capture.push_back(played[i] / 32768.0);
    cFFT fft(rate, 65536);
    // The reference must use the same window, size and tuning as the main window, because the rows
    // are compared as finished texts.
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

TEST_F(MainWindow, FftSizeItemsKeepSizeCaptureLengthAndEngineTogether)
{
    m_main->m_menuBar->Check(MenuWindowHamming, true);
    // Hamming starts at 0.08 and the Hann window in use at start begins at 0, so the first
    // coefficient tells whether a rebuilt engine kept the choice.
    Command(MenuWindowHamming);  // the rebuilt engines must keep it
    for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id) {
        SCOPED_TRACE(id);
        m_main->m_menuBar->Check(id, true);
        Command(id);
        // The identifiers run in step with the exponent: 1110 gives 1 << 11 = 2048, and 1119 gives
        // 1 << 20 = 1048576.
        const uint32_t size = 1u << (id - 1099);
        EXPECT_EQ(m_main->m_fftSize, size);
        EXPECT_EQ(m_main->m_recorder->m_captureLength, static_cast<int32_t>(size));
        EXPECT_EQ(m_main->m_fft->m_fftSize, size);
        EXPECT_EQ(m_main->m_fft->m_sampleRate, 48000);
        // An exact comparison is sound here because dividing by a power of two does not round.
        EXPECT_EQ(m_main->m_fft->m_binWidth, 48000.0 / size);
        ASSERT_EQ(m_main->m_fft->m_window.size(), size);
        EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], 0.08f);
        EXPECT_TRUE(m_main->m_timer->IsRunning());
    }

    // Identifiers outside the range change nothing.
    for (int id : {MenuFftSizeFirst - 1, MenuFftSizeLast + 1}) {
        wxCommandEvent event(wxEVT_MENU, id);
        // Called directly, as these identifiers belong to no size item; the size must stay at
        // 1048576, the last one chosen in the loop.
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
    // Silence is used because analysing it would empty the table, so the three rows at the end
    // prove that this capture was dropped.
    zelomar::test::PutCapture(*m_main, std::vector<double>(65536, 0.0));
    Command(MenuFftSize65536);
    EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], 0.08f);
    ASSERT_TRUE(zelomar::test::PumpTicks(*m_main, 5));
    EXPECT_EQ(Rows().size(), 3u);  // no silent capture was analysed
}

TEST_F(MainWindow, WindowItemsChooseTheWindowInUse)
{
    // The first coefficient is enough to tell the windows apart: 1 for rectangular, 0.54 - 0.46 =
    // 0.08 for Hamming and 0.5 - 0.5 = 0 for Hann.
    const std::pair<int, float> cases[] = {
        {MenuWindowRectangular, 1.0f}, {MenuWindowHamming, 0.08f}, {MenuWindowHann, 0.0f}};
    for (const auto& [id, first] : cases) {
        m_main->m_menuBar->Check(id, true);
        Command(id);
        EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], first) << id;
        EXPECT_EQ(m_main->m_fftSize, 65536u);
    }
}

TEST_F(MainWindow, LevelSlider)
{
    const double duration = 65536 / 48000.0;
    const std::tuple<int, const char*, float> cases[] = {
        {0, " 0.00", 0.0f}, {73, " 0.73", 0.73f}, {100, " 1.00", 1.0f}};
    for (const auto& [value, text, level] : cases) {
        MoveSlider(value);
        EXPECT_EQ(m_main->m_levelText->GetLabel(), text);
        EXPECT_EQ(m_main->m_recorder->m_threshold.load(), level);
        // The level is a float widened to double, so for 73 the points hold the value of 0.73f and
        // not the double 0.73, exactly as the threshold does.
        const std::vector<std::pair<double, double>> line = {{0.0, level}, {duration, level}};
        EXPECT_EQ(m_main->m_levelSeries->m_points, line);
        EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, line);
    }
}

TEST_F(MainWindow, InputDeviceDialogAppliesDeviceAndRate)
{
    const std::string device = m_main->m_recorder->getDevice();

    // Cancelled: nothing changes.
    cFFT* engine = m_main->m_fft.get();
    // The answer has to be arranged before the command, because the command returns only once the
    // modal dialog has closed.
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
        // Selecting from code sends no event, so the combo box event is sent by hand for the
        // dialog to notice the new rate; the click on OK is sent in the same way.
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
    // The level line must span the same 65536 samples at the new rate, about 1.486 s instead of
    // 1.365 s.
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, 1.0 / 44100 * 65536);
    EXPECT_TRUE(m_main->m_timer->IsRunning());
}

} // namespace
