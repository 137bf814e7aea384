#include "plot/Plot.h"
#include "support/Pixels.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/frame.h>

#include <cmath>
#include <set>

namespace {

using zelomar::test::IsGrey;
using zelomar::test::IsRed;
using zelomar::test::RenderToImage;

// A 400 x 300 drawing with the default margins: plot area columns 50 .. 380, rows 10 .. 270;
// 11 major positions every 33 columns and every 26 rows.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

class PlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "plot");
        m_plot = new cPlot(m_frame);
    }
    void TearDown() override { m_frame->Destroy(); }

    wxImage Render() const
    {
        return RenderToImage(kWidth, kHeight, [this](wxDC& dc) { m_plot->Render(dc); });
    }

    // The plot area as a drawing of the test's size places it.
    cPlot::Area Area() const
    {
        wxBitmap bitmap(kWidth, kHeight, 24);
        wxMemoryDC dc(bitmap);
        return m_plot->PlotArea(dc);
    }

    // A series without points that only sets the plot's range.
    static cPlotSeries Range(double xMin, double xMax, double yMin, double yMax)
    {
        cPlotSeries s;
        s.m_xMin = xMin;
        s.m_xMax = xMax;
        s.m_yMin = yMin;
        s.m_yMax = yMax;
        return s;
    }

    wxFrame* m_frame = nullptr;
    cPlot* m_plot = nullptr;
};

bool IsAxis(const wxImage& image, int x, int y)
{
    return IsGrey(image, x, y, 200, 255);
}

bool IsGridDot(const wxImage& image, int x, int y)
{
    return IsGrey(image, x, y, 100, 170);
}

std::vector<wxString> Texts(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

TEST_F(PlotTest, NewPlotDrawsBackgroundFrameGridAndMinorLines)
{
    EXPECT_EQ(m_plot->GetName(), "panel");
    EXPECT_TRUE(m_plot->HasFlag(wxFULL_REPAINT_ON_RESIZE));
    EXPECT_EQ(m_plot->m_xLabels, Texts({"0.00", "0.10", "0.20", "0.30", "0.40", "0.50", "0.60",
                                        "0.70", "0.80", "0.90", "1.00"}));
    EXPECT_EQ(m_plot->m_yLabels, m_plot->m_xLabels);

    const wxImage image = Render();
    EXPECT_TRUE(IsGrey(image, 5, 5, 0, 0));  // background, black
    for (int y = 12; y <= 268; ++y) {
        ASSERT_TRUE(IsAxis(image, 50, y)) << y;   // left edge
        ASSERT_TRUE(IsAxis(image, 380, y)) << y;  // right edge
    }
    for (int x = 57; x <= 373; ++x) {
        ASSERT_TRUE(IsAxis(image, x, 10)) << x;   // top edge
        ASSERT_TRUE(IsAxis(image, x, 270)) << x;  // bottom edge
    }

    // Rows that carry a horizontal line, major or minor; elsewhere a grey dot can only come
    // from a vertical line.
    std::set<int> lineRows;
    for (int i = 0; i < 11; ++i) {
        const int major = static_cast<int>(270 - i * 26.0);
        lineRows.insert(major);
        for (int j = 1; j <= 9 && i < 10; ++j)
            lineRows.insert(static_cast<int>(major - j / 10.0 * 26.0));
    }
    std::set<int> dottedColumns;
    for (int x = 51; x < 380; ++x) {
        int dots = 0;
        for (int y = 12; y < 268; ++y)
            dots += !lineRows.count(y) && IsGridDot(image, x, y);
        if (dots > 20)
            dottedColumns.insert(x);
    }
    // Nine minor lines per interval at tenths of 33 columns, and the inner major lines.
    std::set<int> expected;
    for (int i = 0; i < 10; ++i) {
        const int major = static_cast<int>(i * 33.0 + 50);
        if (i > 0)
            expected.insert(major);
        for (int j = 1; j <= 9; ++j)
            expected.insert(static_cast<int>(j / 10.0 * 33.0 + major));
    }
    EXPECT_EQ(dottedColumns, expected);
}

TEST_F(PlotTest, SeriesDrawnWhereTheMappingPutsThem)
{
    // Linear: at y 0.5 from x 0.25 to 0.5, up to 1.0, on to 0.75.
    cPlotSeries series;
    series.AppendPoint(0.25, 0.5);
    series.AppendPoint(0.5, 0.5);
    series.AppendPoint(0.5, 1.0);
    series.AppendPoint(0.75, 1.0);  // bounds x 0 .. 0.75, y 0 .. 1 (a new series includes 0)
    m_plot->AddSeries(series);
    m_plot->m_xMinorTicks = m_plot->m_yMinorTicks = false;
    wxImage image = Render();
    // Columns of x = 0.25 and 0.5: 330 / 0.75 * x + 50 = 160 and 270;
    // row of y = 0.5: 260 / -1 * -0.5 + 10 = 140.
    EXPECT_FALSE(IsRed(image, 157, 140));
    for (int x = 162; x <= 268; ++x)
        ASSERT_TRUE(IsRed(image, x, 140)) << x;
    EXPECT_FALSE(IsRed(image, 273, 140));
    for (int y = 15; y <= 135; ++y)
        ASSERT_TRUE(IsRed(image, 270, y)) << y;

    // Logarithmic: on 1 .. 100000, x = 10 lies one fifth of the way across. The labels
    // "+1e+00" .. "+1e+05" are wider than the fixed margins allow, so the area is narrower.
    cPlotSeries log;
    log.SetPoints({{1.0, 1.0}, {10.0, 1.0}, {10.0, 100.0}, {100000.0, 100.0}});
    m_plot->m_series.clear();
    m_plot->AddSeries(log);
    m_plot->SetLogX();
    m_plot->SetLogY();
    const cPlot::Area area = Area();
    EXPECT_GT(area.left, 50);
    const int column = static_cast<int>((area.right - area.left) / 5.0 + area.left);
    image = Render();
    for (int y = area.top + 10; y <= area.bottom - 10; ++y)
        ASSERT_TRUE(IsRed(image, column, y)) << y;
    EXPECT_FALSE(IsRed(image, column - 3, 140));
    EXPECT_FALSE(IsRed(image, column + 3, 140));
}

TEST_F(PlotTest, PointsOutsideTheAreaAreCutAtItsEdges)
{
    cPlotSeries series;
    series.SetPoints({{-1.0, 0.5}, {2.0, 0.5}, {2.0, 3.0}});
    m_plot->AddSeries(series);
    m_plot->m_series[0].m_xMin = 0.0;  // the plot draws against its range: make it narrower
    m_plot->m_xMax = 1.0;
    m_plot->m_yMin = 0.0;
    m_plot->m_yMax = 1.0;
    const wxImage image = Render();
    EXPECT_TRUE(IsRed(image, 60, 140));
    EXPECT_TRUE(IsRed(image, 370, 140));
    EXPECT_FALSE(IsRed(image, 45, 140));   // left margin
    EXPECT_FALSE(IsRed(image, 390, 140));  // right margin
    for (int y = 0; y < kHeight; ++y)
        ASSERT_FALSE(IsRed(image, 395, y)) << y;
}

TEST_F(PlotTest, LabelLists)
{
    m_plot->AddSeries(Range(0.0, 1.0, -1.0, 1.0));
    m_plot->m_yTickCount = 3;
    m_plot->BuildYLabels();
    EXPECT_EQ(m_plot->m_yLabels, Texts({"-1.00", "0.00", "1.00"}));

    // The spectrum plot: both axes logarithmic, its range first from the empty series'
    // bounds, then from 1 .. 100000 Hz after a strike.
    m_plot->m_series.clear();
    m_plot->AddSeries(Range(24.0, 24000.0, 0.001, 100.0));
    m_plot->SetLogY();
    m_plot->SetLogX();
    EXPECT_EQ(m_plot->m_yTickCount, 6);
    EXPECT_EQ(m_plot->m_yLabels, Texts({"+1e-03", "+1e-02", "+1e-01", "+1e+00", "+1e+01", "+1e+02"}));
    EXPECT_EQ(m_plot->m_xTickCount, 6);
    // The value at each tick, not minimum * 10^i, which would read +2e+01 .. +2e+06.
    EXPECT_EQ(m_plot->m_xLabels, Texts({"+2e+01", "+1e+02", "+4e+02", "+2e+03", "+6e+03", "+2e+04"}));

    m_plot->m_series.push_back(Range(1.0, 100000.0, 0.001, 100.0));
    m_plot->Update();
    EXPECT_EQ(m_plot->m_xTickCount, 6);
    EXPECT_EQ(m_plot->m_xLabels, Texts({"+1e+00", "+1e+01", "+1e+02", "+1e+03", "+1e+04", "+1e+05"}));
}

TEST_F(PlotTest, ZeroesAndZeroHertzOnLogarithmicAxesAreLeftOut)
{
    // A spectrum: its first point at 0 Hz, some magnitudes exactly 0.0 (and a NaN). None of
    // them has a place on the axes; the rest is drawn.
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 4096; ++k)
        points.emplace_back(k * 5.0, k % 7 == 0 ? 0.0 : 1.0 + k % 13);
    points[100].second = NAN;
    cPlotSeries spectrum;
    spectrum.SetPoints(points);
    spectrum.m_xMin = 1.0;
    spectrum.m_xMax = 100000.0;
    spectrum.m_yMin = 0.001;
    m_plot->AddSeries(spectrum);
    m_plot->SetLogX();
    m_plot->SetLogY();
    auto redPixels = [](const wxImage& image) {
        int red = 0;
        for (int x = 50; x < 380; ++x) {
            for (int y = 10; y < 270; ++y)
                red += IsRed(image, x, y);
        }
        return red;
    };
    EXPECT_GT(redPixels(Render()), 100);

    // With the zero magnitudes in its data the axis starts at the smallest positive value
    // instead, and the positive points are still drawn.
    m_plot->m_series[0].SetPoints(points);
    m_plot->m_series[0].m_xMin = 1.0;
    m_plot->m_series[0].m_xMax = 100000.0;
    ASSERT_EQ(m_plot->m_series[0].m_yMin, 0.0);
    m_plot->UpdateRange();
    EXPECT_EQ(m_plot->m_yMin, 1.0);
    EXPECT_GT(redPixels(Render()), 100);

    // A second series whose own bound is positive and lower takes part as it is.
    m_plot->AddSeries(Range(1.0, 10.0, 0.001, 10.0));
    EXPECT_EQ(m_plot->m_yMin, 0.001);
}

// Where a label's ink reaches the widget's edge, the label is cut there.
bool EdgesBlank(const wxImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int x = 0; x < w; ++x) {
        if (!IsGrey(image, x, 0, 255, 255) || !IsGrey(image, x, h - 1, 255, 255))
            return false;
    }
    for (int y = 0; y < h; ++y) {
        if (!IsGrey(image, 0, y, 255, 255) || !IsGrey(image, w - 1, y, 255, 255))
            return false;
    }
    return true;
}

TEST_F(PlotTest, LabelsStayWholeInsideTheWidget)
{
    struct Case
    {
        const char* name;
        cPlotSeries range;
        bool log;
        int yTicks;
    };
    // The spectrum after a strike (magnitudes from 1e-7 to thousands) and the waveform.
    const Case cases[] = {
        {"spectrum", Range(1.0, 100000.0, 2.2e-7, 3.2e3), true, 0},
        {"waveform", Range(0.0, 65536 / 48000.0, -1.0, 1.0), false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_plot = new cPlot(m_frame);  // no axis turns back from logarithmic
        m_plot->AddSeries(c.range);
        m_plot->m_backgroundColour = *wxWHITE;
        m_plot->m_axisColour = *wxBLACK;
        if (c.log) {
            m_plot->SetLogY();
            m_plot->SetLogX();
        } else {
            m_plot->m_yTickCount = c.yTicks;
            m_plot->BuildYLabels();
        }
        const wxImage image = Render();
        EXPECT_TRUE(EdgesBlank(image));

        wxBitmap bitmap(kWidth, kHeight, 24);
        wxMemoryDC dc(bitmap);
        const cPlot::Area area = m_plot->PlotArea(dc);
        for (const wxString& label : m_plot->m_yLabels) {
            const wxSize e = dc.GetTextExtent(label);
            EXPECT_GE(area.left - e.x - 10, 0) << label;
            EXPECT_GE(area.top - e.y / 2, 0) << label;
            EXPECT_LE(area.bottom - e.y / 2 + e.y, kHeight) << label;
        }
        ASSERT_FALSE(m_plot->m_xLabels.empty());
        const wxSize first = dc.GetTextExtent(m_plot->m_xLabels.front());
        const wxSize last = dc.GetTextExtent(m_plot->m_xLabels.back());
        EXPECT_GE(area.left - first.x / 2, 0);
        EXPECT_LE(area.right - last.x / 2 + last.x, kWidth);
        EXPECT_LE(area.bottom + last.y / 2 + last.y, kHeight);
    }
}

TEST_F(PlotTest, DegenerateAxes)
{
    // A range whose minimum is zero on a logarithmic axis: the tick count stays, no labels,
    // no minor lines; a tick count below 2 draws nothing on that axis.
    m_plot->AddSeries(Range(0.0, 1000.0, 0.0, 1.0));
    m_plot->SetLogX();
    EXPECT_EQ(m_plot->m_xTickCount, 11);
    EXPECT_TRUE(m_plot->m_xLabels.empty());
    m_plot->m_yTickCount = 1;
    m_plot->BuildYLabels();
    const wxImage image = Render();
    EXPECT_TRUE(IsAxis(image, 50, 140));  // the x axis's frame still stands
    // Column 200 lies on no vertical line; with no y lines and no x labels it stays empty,
    // the frame's top and bottom edges included.
    for (int y = 0; y < kHeight; ++y)
        ASSERT_TRUE(IsGrey(image, 200, y, 0, 0)) << y;
}

TEST(PlotSeriesDraw, HalfAMillionPointsReachTheDeviceContextAsAFewVerticesPerColumn)
{
    // A spectrum of the largest FFT, noisy so that neighbouring points differ in row, on a
    // plot 1000 pixels wide. An SVG device context writes every vertex it is given.
    std::vector<std::pair<double, double>> points;
    uint32_t state = 1;
    for (int k = 1; k <= 524288; ++k) {
        state = state * 1664525u + 1013904223u;
        points.emplace_back(k * 0.0457763671875, 0.001 + (state >> 8) / 1677.7216);
    }
    cPlotSeries spectrum;
    spectrum.SetPoints(points);
    const wxString path = "zelomar-test-draw.svg";
    {
        wxSVGFileDC dc(path, 1050, 300);
        spectrum.Draw(dc, 50, 10, 1030, 270, true, true);
    }
    wxString svg;
    ASSERT_TRUE(wxFFile(path).ReadAll(&svg));
    wxRemoveFile(path);
    // Each vertex is written as "x,y" or "x y"; count the numbers instead.
    std::size_t numbers = 0;
    bool inNumber = false;
    for (wxUniChar c : svg) {
        const bool digit = c >= '0' && c <= '9';
        numbers += digit && !inNumber;
        inNumber = digit || (inNumber && c == '.');
    }
    EXPECT_GT(numbers, 2000u);  // the curve is there
    EXPECT_LT(numbers, 2 * 4 * 1000u + 200u);  // at most four vertices per column
}

// Reads what the plot shows on screen.
wxImage Screen(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    return RenderToImage(size.x, size.y, [&](wxDC& dc) {
        wxClientDC client(window);
        dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
    });
}

bool AnyRed(const wxImage& image)
{
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (IsRed(image, x, y))
                return true;
        }
    }
    return false;
}

TEST_F(PlotTest, ReplaceSeriesRepaintsOnceThroughThePaintHandler)
{
    m_frame->SetClientSize(400, 300);
    // A strip beside the plot: the toolkit draws every window of a frame that waits for a
    // paint in one pass, so once the strip has painted after a call, a paint the call asked
    // for has come too.
    m_plot->SetSize(0, 0, 400, 290);
    auto* strip = new wxWindow(m_frame, wxID_ANY, wxPoint(0, 290), wxSize(400, 10));
    int stripPaints = 0;
    strip->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) { ++stripPaints; event.Skip(); });
    auto paintPass = [&] {
        const int before = stripPaints;
        strip->Refresh();
        return zelomar::test::PumpUntil([&] { return stripPaints > before; });
    };
    m_frame->Show();
    ASSERT_TRUE(zelomar::test::PumpUntilPainted({m_plot, strip}));
    int paints = 0;
    m_plot->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) { ++paints; event.Skip(); });

    cPlotSeries diagonal;
    diagonal.SetPoints({{0.0, 0.0}, {1.0, 1.0}});
    m_plot->AddSeries(diagonal);
    ASSERT_TRUE(paintPass());
    EXPECT_EQ(paints, 0) << "AddSeries repainted";

    cPlotSeries other;
    other.SetPoints({{0.0, 1.0}, {1.0, 0.0}});
    m_plot->ReplaceSeries(1, other);
    m_plot->ReplaceSeries(-1, other);
    ASSERT_EQ(m_plot->m_series.size(), 1u);
    EXPECT_EQ(m_plot->m_series[0].m_points, diagonal.m_points);
    ASSERT_TRUE(paintPass());
    EXPECT_EQ(paints, 0) << "ReplaceSeries on a missing index repainted";
    EXPECT_FALSE(AnyRed(Screen(m_plot)));

    // Nothing is drawn inside the calls; the replacements of one event handler reach the
    // screen in one paint.
    for (int i = 0; i < 3; ++i)
        m_plot->ReplaceSeries(0, other);
    EXPECT_EQ(m_plot->m_series[0].m_points, other.m_points);
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(zelomar::test::PumpUntil([&] { return paints > 0; }));
    ASSERT_TRUE(paintPass());
    EXPECT_EQ(paints, 1);
    EXPECT_TRUE(AnyRed(Screen(m_plot)));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelomar::test::StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
