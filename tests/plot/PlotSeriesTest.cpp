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

} // namespace
