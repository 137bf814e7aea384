#include "plot/PlotSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// Maps one coordinate onto pixels: quotient of the pixel extent by the data extent, times
// the offset from the range's start, plus the pixel origin, as the drawing has always been
// computed; the quotient is the same for every point, so it is taken once.
class Axis
{
public:
    Axis(double start, double end, int from, int to, bool log)
        : m_log(log)
        , m_start(log ? std::log10(start) : start)
        , m_end(log ? std::log10(end) : end)
        , m_quotient((to - from) / (m_end - m_start))
        , m_from(from)
    {
    }

    // False where the coordinate has no pixel: a logarithm of zero or below (in the value or
    // in the range), an empty range, or a value beyond what a pixel coordinate can hold.
    bool Map(double value, int& pixel) const
    {
        const double mapped = m_quotient * ((m_log ? std::log10(value) : value) - m_start) + m_from;
        if (!std::isfinite(m_start) || !std::isfinite(m_end) ||
            !(mapped > -2147483648.0 && mapped < 2147483648.0))
            return false;
        pixel = static_cast<int>(mapped);
        return true;
    }

private:
    bool m_log;
    double m_start;
    double m_end;
    double m_quotient;
    int m_from;
};

} // namespace

cPlotSeries::cPlotSeries()
    : m_pen(wxColour(255, 0, 0, 255), 1, wxPENSTYLE_SOLID)
{
}

void cPlotSeries::SetPoints(const std::vector<std::pair<double, double>>& points)
{
    m_points.assign(points.begin(), points.end());
    if (m_points.empty())
        m_pointCount = 0;
    else
        DeriveBounds();
}

void cPlotSeries::AppendPoint(double x, double y)
{
    m_points.emplace_back(x, y);
    if (m_xMin > x)
        m_xMin = x;
    if (x > m_xMax)
        m_xMax = x;
    if (m_yMin > y)
        m_yMin = y;
    if (y > m_yMax)
        m_yMax = y;
    m_pointCount = static_cast<int32_t>(m_points.size());
}

void cPlotSeries::ScrollPoint(double x, double y)
{
    if (m_points.empty())
        return;
    m_points.emplace_back(x, y);
    m_points.erase(m_points.begin());
    DeriveBounds();
}

void cPlotSeries::DeriveBounds()
{
    m_pointCount = static_cast<int32_t>(m_points.size());
    m_xMin = m_xMax = m_points.front().first;
    m_yMin = m_yMax = m_points.front().second;
    for (const auto& [x, y] : m_points) {
        // Strict comparisons: a NaN never becomes a bound.
        if (x < m_xMin)
            m_xMin = x;
        if (x > m_xMax)
            m_xMax = x;
        if (y < m_yMin)
            m_yMin = y;
        if (y > m_yMax)
            m_yMax = y;
    }
}

void cPlotSeries::Draw(wxDC& dc, int left, int top, int right, int bottom, bool logX, bool logY)
{
    // A point on the pixel of its predecessor adds nothing. Within one pixel column the
    // polyline covers the rows from the lowest to the highest point, entering at the first
    // and leaving from the last, so those four vertices draw the same pixels as all of them:
    // half a million spectrum points reach the device context as a few per column.
    std::vector<wxPoint> kept;
    wxPoint previous(99999999, 99999999);
    bool columnOpen = false;
    int columnX = 0, low = 0, high = 0, last = 0;
    auto closeColumn = [&] {
        if (!columnOpen)
            return;
        for (int y : {low, high, last}) {
            if (kept.back().y != y)
                kept.emplace_back(columnX, y);
        }
    };
    // Rows run from the top for the largest y down to the bottom for the smallest.
    const Axis rows(m_yMax, m_yMin, top, bottom, logY);
    const Axis columns(m_xMin, m_xMax, left, right, logX);
    for (int32_t i = 0; i < m_pointCount; ++i) {
        const auto [x, y] = m_points[static_cast<std::size_t>(i)];
        wxPoint pixel;
        if (!rows.Map(y, pixel.y) || !columns.Map(x, pixel.x))
            continue;
        if (pixel == previous)
            continue;
        previous = pixel;
        if (columnOpen && pixel.x == columnX) {
            low = std::min(low, pixel.y);
            high = std::max(high, pixel.y);
            last = pixel.y;
            continue;
        }
        closeColumn();
        kept.push_back(pixel);
        columnOpen = true;
        columnX = pixel.x;
        low = high = last = pixel.y;
    }
    closeColumn();
    dc.SetPen(m_pen);
    if (kept.size() >= 2)
        dc.DrawLines(static_cast<int>(kept.size()), kept.data(), 0, 0);
}
