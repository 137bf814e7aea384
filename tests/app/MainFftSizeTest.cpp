// The "FFT Größe" items: what a size chosen does to the engine, the strike shown, the level
// line and what the status line says of a strike the size cannot read.
#include "app/Main.h"
#include "app/MenuId.h"
#include "dsp/FFT.h"
#include "dsp/Signals.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "support/MainDriver.h"
#include "support/MainFixture.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zelomar::test;

class MainFftSize : public MainFixture
{
protected:
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < m_main->m_peakList->GetItemCount(); ++r)
            for (unsigned c = 0; c < m_main->m_peakList->GetColumnCount(); ++c)
                rows.push_back(m_main->m_peakList->GetTextValue(static_cast<unsigned>(r), c).utf8_string());
        return rows;
    }
    std::string Status() const { return m_main->m_statusBar->GetStatusText(0).utf8_string(); }
};

const std::vector<signals::Partial> kC5 = {{525.6, 0.6, 1.5}, {2102.4, 0.3, 3.0}, {5256.0, 0.15, 5.0}};

TEST_F(MainFftSize, TheSizeInUseAgainGoesAsANewSizeDoes)
{
    Open();
    Pick(MenuWindowHamming);
    const std::pair<int, const char*> sizes[] = {{MenuFftSizeFirst + 4, "a new size"},
                                                 {MenuFftSizeFirst + 4, "the size in use"}};
    uint32_t seed = 1;
    for (const auto& [id, what] : sizes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Strike(signals::Strike(kC5, m_main->m_fftSize, 70.0, seed++)));
        const std::vector<std::string> rows = Rows();
        ASSERT_FALSE(rows.empty());
        // The transform's window spoilt behind the menu's back, its kind left as it was.
        std::fill(m_main->m_fft->m_window.begin(), m_main->m_fft->m_window.end(), 1.0f);
        Pick(id);
        EXPECT_EQ(m_main->m_fftSize, 32768u);
        EXPECT_EQ(m_main->m_fft->m_fftSize, 32768u);
        EXPECT_FLOAT_EQ(m_main->m_fft->m_window[0], 0.08f) << "made anew with the window checked";
        EXPECT_EQ(m_main->m_recorder->m_captureLength, 32768);
        EXPECT_EQ(Rows(), rows) << "the strike shown waits for the next one";
        EXPECT_EQ(Status(), "Neue FFT-Einstellung gilt ab dem n\u00e4chsten Anschlag");
        EXPECT_TRUE(m_main->m_timer->IsRunning());
    }
    ASSERT_TRUE(Strike(signals::Strike(kC5, 32768, 70.0, seed)));
    EXPECT_EQ(Status(), "");
}

// With nothing shown, the level line spans one capture at the size it was drawn for until
// the next capture, whose duration it then spans.
TEST_F(MainFftSize, WithNoStrikeShownTheLevelLineWaitsForTheNextCapture)
{
    Open();
    const std::vector<std::pair<double, double>> line = m_main->m_levelSeries->m_points;
    ASSERT_EQ(line.back().first, 65536 / 48000.0);
    for (const int id : {MenuFftSizeFirst + 4, MenuFftSizeFirst + 4, MenuFftSizeFirst + 7}) {
        SCOPED_TRACE(id);
        Pick(id);
        EXPECT_EQ(m_main->m_levelSeries->m_points, line);
        EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, line);
    }
    ASSERT_EQ(m_main->m_fftSize, 262144u);
    ASSERT_TRUE(Strike(signals::Strike(kC5, 262144, 70.0, 4)));
    EXPECT_EQ(m_main->m_levelSeries->m_points.back().first, 262144 * (1.0 / 48000.0));
    EXPECT_EQ(m_main->m_liveAudioPlot->m_series[1].m_points, m_main->m_levelSeries->m_points);
}

// A bar sounding below what the detector tests at the size in use gives no partial at all;
// the status line says what to do about it rather than that there was none. The limit is the
// detector's lowest bin at that size.
TEST_F(MainFftSize, AStrikeBelowTheDetectorsRangeAsksForALargerSizeThoughItHasNoPartial)
{
    Open();
    const std::pair<int, const char*> cases[] = {
        {MenuFftSize65536, "St\u00e4rkster Teilton unter 93 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen"},
        {MenuFftSizeFirst + 4, "St\u00e4rkster Teilton unter 186 Hz \u2013 gr\u00f6\u00dfere FFT w\u00e4hlen"},
    };
    uint32_t seed = 1;
    for (const auto& [id, text] : cases) {
        SCOPED_TRACE(text);
        Pick(id);
        ASSERT_TRUE(Strike(signals::Strike(kC5, m_main->m_fftSize, 70.0, seed++)));
        ASSERT_FALSE(m_main->m_shown.partials.empty());
        ASSERT_TRUE(Strike(signals::Strike({{70.0, 0.6, 2.0}}, m_main->m_fftSize, 70.0, seed++)));
        ASSERT_TRUE(m_main->m_shown.partials.empty());
        EXPECT_EQ(Status(), text);
        // Silence has no strongest partial anywhere: there is only nothing to say.
        ASSERT_TRUE(Strike(std::vector<double>(m_main->m_fftSize, 0.0)));
        EXPECT_EQ(Status(), "Kein Teilton im letzten Anschlag \u2013 Anzeige vom vorigen");
    }
}

} // namespace
