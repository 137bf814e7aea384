/*
 * Checks that a plot series keeps its point count and bounds in step with its points, and that it
 * reduces them to the right pixel vertices. Most tests put points in through SetPoints,
 * AppendPoint, ScrollPoint or the vector itself and then compare count and bounds exactly. The
 * last one sends generated curves through Vertices and through LiteralVertices, a plain
 * point-by-point reference, and wants both lists equal.
 */
#include "plot/PlotSeries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Points = std::vector<std::pair<double, double>>;

void ExpectBounds(const cPlotSeries& s, double xMin, double xMax, double yMin, double yMax)
{
    EXPECT_EQ(s.m_xMin, xMin);
    EXPECT_EQ(s.m_xMax, xMax);
    EXPECT_EQ(s.m_yMin, yMin);
    EXPECT_EQ(s.m_yMax, yMax);
}

TEST(PlotSeries, NewSeries)
{
    const cPlotSeries s;
    ExpectBounds(s, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(s.m_pointCount, 0);
    EXPECT_EQ(s.m_pen.GetColour(), wxColour(255, 0, 0, 255));
    EXPECT_EQ(s.m_pen.GetWidth(), 1);
    EXPECT_EQ(s.m_pen.GetStyle(), wxPENSTYLE_SOLID);
}

TEST(PlotSeries, SetPointsDerivesTheBoundsAfresh)
{
    cPlotSeries s;
    s.m_xMin = -100.0;  // written bounds are lost
    s.m_yMax = 100.0;
    s.SetPoints({{2.0, 5.0}, {1.0, -3.0}, {4.0, 7.0}});
    EXPECT_EQ(s.m_pointCount, 3);
    ExpectBounds(s, 1.0, 4.0, -3.0, 7.0);

    // A NaN after the first point never becomes a bound.
    s.SetPoints({{1.0, 1.0}, {NAN, NAN}, {2.0, 0.5}});
    ExpectBounds(s, 1.0, 2.0, 0.5, 1.0);

    // An empty list: no points, the bounds stay.
    s.SetPoints({});
    EXPECT_EQ(s.m_pointCount, 0);
    EXPECT_TRUE(s.m_points.empty());
    ExpectBounds(s, 1.0, 2.0, 0.5, 1.0);
}

TEST(PlotSeries, AppendPointOnlyWidens)
{
    // The owner's imposed -1 .. 1 survives, and a new series' 0.0 takes part.
    cPlotSeries s;
    s.m_yMin = -1.0;
    s.m_yMax = 1.0;
    s.AppendPoint(0.5, 0.0);
    s.AppendPoint(1.365, 0.0);
    EXPECT_EQ(s.m_pointCount, 2);
    // The smallest x appended is 0.5, yet the lower bound is 0.0, the new series' own.
    ExpectBounds(s, 0.0, 1.365, -1.0, 1.0);
    s.AppendPoint(-2.0, 3.0);
    ExpectBounds(s, -2.0, 1.365, -1.0, 3.0);
}

TEST(PlotSeries, ScrollPointKeepsTheLength)
{
    cPlotSeries s;
    s.AppendPoint(0.0, 0.5);
    s.AppendPoint(1.365, 0.5);
    s.ScrollPoint(0.0, 0.73);
    s.ScrollPoint(2.73, 0.73);
    // Each call drops the oldest point and puts the new one at the end, so two calls replace both.
    // The bounds are derived again: 0.5 has left the points, and 0.73 is both minimum and maximum
    // of y.
    EXPECT_EQ(s.m_points, (Points{{0.0, 0.73}, {2.73, 0.73}}));
    EXPECT_EQ(s.m_pointCount, 2);
    ExpectBounds(s, 0.0, 2.73, 0.73, 0.73);

    cPlotSeries one;
    one.AppendPoint(3.0, 4.0);
    one.ScrollPoint(5.0, 6.0);
    EXPECT_EQ(one.m_points, (Points{{5.0, 6.0}}));
    ExpectBounds(one, 5.0, 5.0, 6.0, 6.0);

    cPlotSeries none;
    none.m_xMax = 9.0;
    // With no point to drop, none is added, and the written 9.0 survives.
    none.ScrollPoint(1.0, 1.0);
    EXPECT_EQ(none.m_pointCount, 0);
    EXPECT_TRUE(none.m_points.empty());
    ExpectBounds(none, 0.0, 9.0, 0.0, 0.0);
}

TEST(PlotSeries, CopiesAreIndependent)
{
    cPlotSeries a;
    a.SetPoints({{1.0, 2.0}});
    cPlotSeries b = a;
    a.SetPoints({{3.0, 4.0}, {5.0, 6.0}});
    EXPECT_EQ(b.m_points, (Points{{1.0, 2.0}}));
    EXPECT_EQ(b.m_pointCount, 1);
}

TEST(PlotSeries, PointsWrittenInPlace)
{
    cPlotSeries s;
    s.SetPoints({{1.0, 2.0}});
    // Assigning to the vector leaves count and bounds as they were, so PointsChanged has to
    // follow.
    s.m_points = {{0.0, -1.0}, {3.0, 5.0}};
    s.PointsChanged();
    EXPECT_EQ(s.m_pointCount, 2);
    ExpectBounds(s, 0.0, 3.0, -1.0, 5.0);

    s.m_points.clear();
    s.PointsChanged();  // none left: the bounds stay, as with SetPoints
    EXPECT_EQ(s.m_pointCount, 0);
    ExpectBounds(s, 0.0, 3.0, -1.0, 5.0);
}

// The literal form of the vertices: every point mapped on its own, in order.
std::vector<wxPoint> LiteralVertices(const cPlotSeries& s, int left, int top, int right,
                                     int bottom, bool logX, bool logY)
{
    // Linear interpolation from start .. end to from .. to, on base-10 logarithms if log is set.
    // On 1 .. 100000 and columns 50 .. 1030 the value 10 gives 980 / 5 * 1 + 50 = 246.
    auto map = [](double value, double start, double end, int from, int to, bool log, int& pixel) {
        const double a = log ? std::log10(start) : start;
        const double b = log ? std::log10(end) : end;
        const double mapped = (to - from) / (b - a) * ((log ? std::log10(value) : value) - a) + from;
        // An infinite b would give slope 0 and put values on from, so a and b are tested
        // themselves. The range test is negated so that NaN is refused too, and it must precede
        // the cast, which is undefined outside int.
        if (!std::isfinite(a) || !std::isfinite(b) || !(mapped > -2147483648.0 && mapped < 2147483648.0))
            return false;
        pixel = static_cast<int>(mapped);
        return true;
    };
    std::vector<wxPoint> kept;
    wxPoint previous(99999999, 99999999);
    bool open = false;
    int column = 0, low = 0, high = 0, last = 0;
    auto close = [&] {
        if (!open)
            return;
        // The run's first row is already in kept; lowest, highest and last follow, each unless it
        // repeats the row before. Rows 5, 9, 2, 4 become 5, 2, 9, 4; rows 5, 9 stay as they are.
        for (int y : {low, high, last}) {
            if (kept.back().y != y)
                kept.emplace_back(column, y);
        }
    };
    for (int32_t i = 0; i < s.m_pointCount; ++i) {
        const auto [x, y] = s.m_points[static_cast<std::size_t>(i)];
        wxPoint p;
        // Rows grow downwards, so m_yMax belongs to top. A point without a place is skipped, which
        // joins its neighbours.
        if (!map(y, s.m_yMax, s.m_yMin, top, bottom, logY, p.y) ||
            !map(x, s.m_xMin, s.m_xMax, left, right, logX, p.x))
            continue;
        if (p == previous)
            continue;
        previous = p;
        if (open && p.x == column) {
            low = std::min(low, p.y);
            high = std::max(high, p.y);
            last = p.y;
            continue;
        }
        // The old run must be finished first, as close compares with the last vertex kept.
        close();
        kept.push_back(p);
        open = true;
        column = p.x;
        low = high = last = p.y;
    }
    // No later column closes the last run.
    close();
    return kept;
}

TEST(PlotSeries, VerticesAreThoseOfEveryPointMappedOnItsOwn)
{
    // A fixed start gives the same data on each run; the upper 24 bits divided by 2^24 lie from 0
    // up to, but not including, 1.
    uint32_t state = 7;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    struct Case
    {
        const char* name;
        Points points;
        bool log;
        double xMin, xMax, yMin, yMax;
    };
    std::vector<Case> cases;
    Points spectrum, wave, unsorted, nanX, huge, dense;
    for (int k = 0; k < 40000; ++k) {
        // From 0 Hz on, with exact zeros, a NaN and values at the edges of the range.
        const double y = k % 97 == 0 ? 0.0 : k == 5000 ? NAN : 1e-6 + noise() * noise() * 3e3;
        spectrum.emplace_back(k * 0.732421875, y);
        wave.emplace_back(k / 48000.0, std::exp(-k / 9000.0) * std::sin(k * 0.05) * (0.5 + noise()));
    }
    unsorted = spectrum;
    std::swap(unsorted[1000], unsorted[30000]);
    nanX = wave;
    nanX[20000].first = NAN;
    huge = wave;
    huge[12345].second = 1e300;  // beyond any pixel row
    for (int k = 0; k < 5000; ++k)
        dense.emplace_back(1.0 + k * 1e-9, noise());  // all in one or two columns
    cases.push_back({"spectrum, logarithmic", spectrum, true, 1.0, 100000.0, 0.001, 3e3});
    cases.push_back({"spectrum, wider range than the data", spectrum, true, 0.5, 1e6, 1e-7, 1e4});
    cases.push_back({"waveform, linear", wave, false, 0.0, 40000 / 48000.0, -1.0, 1.0});
    cases.push_back({"waveform cut at the edges", wave, false, 0.2, 0.5, -0.3, 0.3});
    cases.push_back({"out of order", unsorted, true, 1.0, 100000.0, 0.001, 3e3});
    cases.push_back({"a NaN among the x", nanX, false, 0.0, 1.0, -1.0, 1.0});
    cases.push_back({"a value beyond a pixel", huge, false, 0.0, 1.0, -1.0, 1.0});
    cases.push_back({"bounds upside down", wave, false, 1.0, 0.0, 1.0, -1.0});
    cases.push_back({"dense", dense, false, 1.0, 1.0 + 5000e-9, 0.0, 1.0});
    cases.push_back({"no points", {}, false, 0.0, 1.0, 0.0, 1.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPlotSeries s;
        s.SetPoints(c.points);
        // Written after SetPoints, which would derive them from the data again.
        s.m_xMin = c.xMin;
        s.m_xMax = c.xMax;
        s.m_yMin = c.yMin;
        s.m_yMax = c.yMax;
        const auto expected = LiteralVertices(s, 50, 10, 1030, 270, c.log, c.log);
        EXPECT_EQ(s.Vertices(50, 10, 1030, 270, c.log, c.log), expected);
        // Two empty lists would be equal too, so the curve has to be there.
        if (!c.points.empty()) {
            EXPECT_GT(expected.size(), 1u);
        }
    }
}

} // namespace
