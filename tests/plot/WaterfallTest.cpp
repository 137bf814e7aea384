#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cmath>

namespace {

// OKLab lightness and opponents of an 8-bit sRGB colour.
std::array<double, 3> OkLab(const wxColour& colour)
{
    auto linear = [](unsigned char c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(colour.Red()), g = linear(colour.Green()), b = linear(colour.Blue());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

TEST(Waterfall, EqualStepsOfLevelLookEquallyLarge)
{
    // Steps of a sixteenth of the scale, measured back from the 8-bit colours.
    std::vector<double> steps;
    for (int k = 0; k < 16; ++k) {
        const auto a = OkLab(cWaterfall::LevelColour(k / 16.0));
        const auto b = OkLab(cWaterfall::LevelColour((k + 1) / 16.0));
        EXPECT_GT(b[0], a[0] + 0.035) << "lighter at every step: " << k;
        steps.push_back(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    }
    const auto [low, high] = std::minmax_element(steps.begin(), steps.end());
    EXPECT_LT(*high / *low, 1.15);
    // The ends: dark violet for the quiet, light yellow for the strongest.
    const wxColour quiet = cWaterfall::LevelColour(0.0), loud = cWaterfall::LevelColour(1.0);
    EXPECT_LT(quiet.Red() + quiet.Green() + quiet.Blue(), 150);
    EXPECT_GT(quiet.Blue(), quiet.Green());
    EXPECT_GT(loud.Red() + loud.Green(), 420);
    EXPECT_LT(loud.Blue(), loud.Green());
    EXPECT_EQ(cWaterfall::LevelColour(-3.0), quiet);
    EXPECT_EQ(cWaterfall::LevelColour(std::nan("")), quiet) << "no undefined colour";
}

class WaterfallImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "waterfall");
        m_waterfall = new cWaterfall(m_frame);
        cSonogram& s = m_waterfall->m_sonogram;
        s.m_rate = 48000;
        s.m_frameLength = 4096;
        s.m_hop = 2048;
        s.m_bins = 2048;
        s.m_frames = 4;
        s.m_power.assign(s.m_frames * s.m_bins, 0.0f);
        s.m_maxPower = 1.0f;
    }
    void TearDown() override { m_frame->Destroy(); }

    // The column where the spectrum's series draws a point at this frequency.
    int Column(double frequency) const
    {
        cPlotSeries point;
        point.AppendPoint(frequency, 1.0);
        point.m_xMin = m_waterfall->m_xMin;
        point.m_xMax = m_waterfall->m_xMax;
        point.m_yMin = 0.0;
        point.m_yMax = 2.0;
        const auto vertices = point.Vertices(kArea.left, kArea.top, kArea.right, kArea.bottom, true, false);
        return vertices.at(0).x - kArea.left;
    }

    std::size_t Index(const wxImage& image, int x, int y) const
    {
        const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
        for (std::size_t k = 0; k < 256; ++k) {
            if (cWaterfall::LevelColour(static_cast<double>(k) / 255.0) == pixel)
                return k;
        }
        return 999;
    }

    static constexpr cPlot::Area kArea{50, 10, 1050, 270};
    wxFrame* m_frame = nullptr;
    cWaterfall* m_waterfall = nullptr;
};

TEST_F(WaterfallImage, EachBinLiesInTheColumnOfTheSpectrumAtItsLevel)
{
    cSonogram& s = m_waterfall->m_sonogram;
    const double binWidth = 48000.0 / 4096.0;
    // Frame 0: bin 300 at full strength; frame 1: 40 dB down; frame 2: 100 dB down, beyond
    // the scale; frame 3: bin 1500 and a low bin 9, at full strength.
    s.m_power[0 * 2048 + 300] = 1.0f;
    s.m_power[1 * 2048 + 300] = 1e-4f;
    s.m_power[2 * 2048 + 300] = 1e-10f;
    s.m_power[3 * 2048 + 1500] = 1.0f;
    s.m_power[3 * 2048 + 9] = 1.0f;
    const wxImage image = m_waterfall->LevelImage(kArea);
    ASSERT_EQ(image.GetWidth(), 1000);
    ASSERT_EQ(image.GetHeight(), 4);

    const int column = Column(300 * binWidth);
    EXPECT_EQ(Index(image, column, 0), 255u);
    EXPECT_NEAR(static_cast<double>(Index(image, column, 1)), 127.5, 0.5);  // half the 80 dB scale
    EXPECT_EQ(Index(image, column, 2), 0u);
    EXPECT_EQ(Index(image, column - 1, 0), 0u);
    EXPECT_EQ(Index(image, column + 1, 0), 0u);
    EXPECT_EQ(Index(image, Column(1500 * binWidth), 3), 255u);
    // Below a few hundred hertz a bin spans several columns: each of them shows it.
    const int low = Column(9 * binWidth);
    for (int x = Column(8.6 * binWidth) + 1; x < Column(9.4 * binWidth); ++x)
        EXPECT_EQ(Index(image, x, 3), 255u) << x - low;
    EXPECT_EQ(Index(image, Column(7 * binWidth), 3), 0u);
    // Above the highest bin, nothing: black, not the quietest colour.
    const int beyond = Column(24500.0);
    EXPECT_EQ(image.GetRed(beyond, 0) + image.GetGreen(beyond, 0) + image.GetBlue(beyond, 0), 0);
    EXPECT_EQ(Index(image, Column(23900.0), 0), 0u);
}

TEST_F(WaterfallImage, SilenceAndNothingDrawWithoutFault)
{
    cSonogram& s = m_waterfall->m_sonogram;
    s.m_maxPower = 0.0f;
    const wxImage silent = m_waterfall->LevelImage(kArea);
    for (int x = 0; x < silent.GetWidth(); x += 37)
        EXPECT_TRUE(Index(silent, x, 0) == 0u || silent.GetRed(x, 0) + silent.GetGreen(x, 0) + silent.GetBlue(x, 0) == 0);
    EXPECT_FALSE(m_waterfall->LevelImage({50, 10, 50, 270}).IsOk()) << "no columns";
    s.m_frames = 0;
    EXPECT_FALSE(m_waterfall->LevelImage(kArea).IsOk()) << "no frames";
    // Drawn all the same: the empty area and the colour bar.
    m_waterfall->SonogramChanged(0.0);
    const wxImage drawn = zelomar::test::RenderToImage(400, 200, [&](wxDC& dc) { m_waterfall->Render(dc); });
    EXPECT_TRUE(drawn.IsOk());
}

} // namespace
