/*
 * Tests a chart of tuning deviations in a frame that is not shown: each test hands bars to
 * SetBars, then checks the range the chart settled on, the pixels it draws or the bars its click
 * callback reports. Expected positions come from the chart's own Column and Row, called with the
 * size being drawn, so the checks follow its layout instead of repeating its margins.
 */
#include "plot/InstrumentChart.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <cmath>

namespace {

// The chart is a child of the frame and is deleted with it, so TearDown destroys only the frame.
class InstrumentChart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "chart");
        m_chart = new cInstrumentChart(m_frame);
    }
    void TearDown() override { m_frame->Destroy(); }

    wxImage Draw(int width, int height)
    {
        return zelomar::test::RenderToImage(width, height, [&](wxDC& dc) { m_chart->Render(dc); });
    }

    wxFrame* m_frame = nullptr;
    cInstrumentChart* m_chart = nullptr;
};

// The rectangle is cut to the image and excludes x1 and y1; one wholly outside gives false. Green
// below 200 is required, which leaves out pale tints.
bool Ink(const wxImage& image, int x0, int y0, int x1, int y1)
{
    for (int y = std::max(y0, 0); y < std::min(y1, image.GetHeight()); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, image.GetWidth()); ++x) {
            if (!zelomar::test::IsGrey(image, x, y, 255, 255) && image.GetGreen(x, y) < 200)
                return true;
        }
    }
    return false;
}

TEST_F(InstrumentChart, TheScaleGrowsWithTheLargestDeviationUpToAHundredCents)
{
    // The magnitude counts, so -60 needs the 100 scale, where 160 stops too. After that case, NAN
    // beside the 1.0 must bring the range back to 25.
    const std::pair<double, double> cases[] = {{0.0, 25.0}, {24.9, 25.0}, {25.1, 50.0}, {-60.0, 100.0},
                                               {160.0, 100.0}, {NAN, 25.0}};
    for (const auto& [largest, range] : cases) {
        m_chart->SetBars({{"C5", {1.0, largest}}});
        EXPECT_EQ(m_chart->m_range, range) << largest;
    }
}

TEST_F(InstrumentChart, ADeviationBeyondTheScaleIsAnArrowWithItsNumber)
{
    m_chart->SetBars({{"C5", {1.0, 160.0, -40.0}}, {"D5", {0.0}}}, {"1\u00d7", "4\u00d7", "10\u00d7"});
    ASSERT_EQ(m_chart->m_range, 100.0);
    const wxImage image = Draw(400, 200);
    const int column = m_chart->Column(0, 400);
    // Row limits a value to the range, so 160 lands on the row of 100.
    const int edge = m_chart->Row(160.0, 200);
    EXPECT_EQ(edge, m_chart->Row(100.0, 200));
    // The arrow in the 4x colour at the top edge, its number beside it in the same colour.
    EXPECT_GT(image.GetRed(column, edge), 150);
    EXPECT_LT(image.GetGreen(column, edge), 60);
    // Where the glyphs fall depends on the font, so a box of 35 by 16 pixels beside the arrow is
    // searched.
    bool number = false;
    for (int x = column + 5; x < column + 40 && !number; ++x) {
        for (int y = edge; y < edge + 16 && !number; ++y)
            number = image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 80;
    }
    EXPECT_TRUE(number) << "no +160 beside the arrow";
    // Within the scale, a marker where it belongs; the legend names the colours along the top.
    EXPECT_GT(image.GetBlue(column, m_chart->Row(-40.0, 200)), 150);
    EXPECT_TRUE(Ink(image, 40, 0, 400, 20));
}

TEST_F(InstrumentChart, NamesOfFiveOctavesDoNotRunIntoEachOther)
{
    std::vector<cInstrumentChart::Bar> bars;
    const char* names[] = {"C", "DES", "D", "ES", "E", "F", "GES", "G", "AS", "A", "B", "H"};
    // Bar 0 is C2 and bar 60 is C7.
    for (int b = 0; b < 61; ++b)
        bars.push_back({std::string(names[b % 12]) + std::to_string(2 + b / 12), {1.0}});
    m_chart->SetBars(bars);
    for (const int width : {300, 600, 1200, 4000}) {
        wxBitmap bitmap(width, 100);
        wxMemoryDC dc(bitmap);
        // At 300 pixels each bar has less than five, so names must be left out; columns one step
        // apart must lie at least the widest name apart.
        const std::size_t step = m_chart->LabelStep(dc, width);
        int widest = 0;
        for (const auto& bar : bars)
            widest = std::max(widest, dc.GetTextExtent(bar.name).x);
        EXPECT_GE(m_chart->Column(step, width) - m_chart->Column(0, width), widest) << width;
        // The last column's marker lies wholly inside.
        EXPECT_LE(m_chart->Column(bars.size() - 1, width) + 4, width) << width;
    }
}

TEST_F(InstrumentChart, AClickChoosesTheBarOfItsColumn)
{
    m_chart->SetBars({{"C5", {1.0}}, {"D5", {2.0}}, {"E5", {3.0}}});
    // The handler sees only the click's position, so the window must have the width given to
    // Column below.
    m_chart->SetSize(300, 120);
    std::vector<std::size_t> chosen;
    m_chart->m_onBarClicked = [&](std::size_t bar) { chosen.push_back(bar); };
    for (std::size_t b = 0; b < 3; ++b) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.m_x = m_chart->Column(b, 300);
        click.m_y = 60;
        m_chart->ProcessWindowEvent(click);
    }
    // Five pixels from the left edge lies no bar, so this click must add nothing to chosen.
    wxMouseEvent outside(wxEVT_LEFT_DOWN);
    outside.m_x = 5;
    m_chart->ProcessWindowEvent(outside);
    EXPECT_EQ(chosen, (std::vector<std::size_t>{0, 1, 2}));
}

} // namespace
