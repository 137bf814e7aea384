#include "plot/PlotSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

    bool Usable() const { return std::isfinite(m_start) && std::isfinite(m_end); }

    // Ascending (or descending) values give ascending (or descending) pixels: the quotient
    // is finite and not zero.
    bool Monotonic() const { return std::isfinite(m_quotient) && m_quotient != 0.0; }

    double Mapped(double value) const
    {
        return m_quotient * ((m_log ? std::log10(value) : value) - m_start) + m_from;
    }

    // A value whose logarithm or mapping is finite: only those can have a pixel.
    bool Candidate(double value) const
    {
        return m_log ? value > 0.0 && value < HUGE_VAL : std::isfinite(value);
    }

    // False where the coordinate has no pixel: a logarithm of zero or below (in the value or
    // in the range), an empty range, or a value beyond what a pixel coordinate can hold.
    bool Map(double value, int& pixel) const
    {
        const double mapped = Mapped(value);
        if (!Usable() || !(mapped > -2147483648.0 && mapped < 2147483648.0))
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

// The vertices of the polyline. A point on the pixel of its predecessor adds nothing.
// Within one pixel column the polyline covers the rows from the lowest to the highest
// point, entering at the first and leaving from the last, so those four vertices draw the
// same pixels as all of them.
class Polyline
{
public:
    void Add(wxPoint pixel)
    {
        if (pixel == m_previous)
            return;
        m_previous = pixel;
        if (m_columnOpen && pixel.x == m_columnX) {
            m_low = std::min(m_low, pixel.y);
            m_high = std::max(m_high, pixel.y);
            m_last = pixel.y;
            return;
        }
        CloseColumn();
        m_kept.push_back(pixel);
        m_columnOpen = true;
        m_columnX = pixel.x;
        m_low = m_high = m_last = pixel.y;
    }

    std::vector<wxPoint> Finish()
    {
        CloseColumn();
        return std::move(m_kept);
    }

private:
    void CloseColumn()
    {
        if (!m_columnOpen)
            return;
        for (int y : {m_low, m_high, m_last}) {
            if (m_kept.back().y != y)
                m_kept.emplace_back(m_columnX, y);
        }
    }

    std::vector<wxPoint> m_kept;
    wxPoint m_previous{99999999, 99999999};
    bool m_columnOpen = false;
    int m_columnX = 0, m_low = 0, m_high = 0, m_last = 0;
};

using Points = std::vector<std::pair<double, double>>;

void AddEach(Polyline& line, const Points& points, std::size_t from, std::size_t to,
             const Axis& columns, const Axis& rows)
{
    for (std::size_t i = from; i < to; ++i) {
        wxPoint pixel;
        if (rows.Map(points[i].second, pixel.y) && columns.Map(points[i].first, pixel.x))
            line.Add(pixel);
    }
}

// Where a run of points sorted by x lies: its column, or left or right of every column.
constexpr int64_t kLeftOfAll = INT64_MIN;
constexpr int64_t kRightOfAll = INT64_MAX;
constexpr int kNoColumn = INT32_MIN;

int64_t Place(const Axis& columns, double x)
{
    const double mapped = columns.Mapped(x);
    if (mapped > -2147483648.0 && mapped < 2147483648.0)
        return static_cast<int>(mapped);
    // A logarithm of zero or below (-inf or NaN) lies left of every column.
    return mapped >= 2147483648.0 ? kRightOfAll : kLeftOfAll;
}

// The end of the run of points from `first` on that share the place of point `first`,
// found by doubling steps and then halving them: a few mappings per column instead of
// one per point.
std::size_t EndOfRun(const Points& points, std::size_t first, int64_t place, const Axis& columns)
{
    std::size_t inside = first, step = 1;
    std::size_t outside = points.size();
    while (inside + step < points.size()) {
        if (Place(columns, points[inside + step].first) != place) {
            outside = inside + step;
            break;
        }
        inside += step;
        step *= 2;
    }
    while (outside - inside > 1) {
        const std::size_t middle = inside + (outside - inside) / 2;
        if (Place(columns, points[middle].first) == place)
            inside = middle;
        else
            outside = middle;
    }
    return outside;
}

// The points of one column: their pixels are those of the first and the last point that
// have a row, and of the smallest and the largest value, since rows follow values in order.
// Also tells whether the points were still in order of x, from `previousX` on.
bool AddColumn(Polyline& line, const Points& points, std::size_t from, std::size_t to, int x,
               const Axis& columns, const Axis& rows, double& previousX)
{
    bool sorted = true;
    std::size_t first = to, last = to, smallest = to, largest = to;
    double low = 0.0, high = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        // Written so that a NaN fails it.
        sorted &= points[i].first >= previousX;
        previousX = points[i].first;
        const double y = points[i].second;
        if (!rows.Candidate(y))
            continue;
        if (first == to) {
            first = smallest = largest = i;
            low = high = y;
        } else if (y < low) {
            low = y;
            smallest = i;
        } else if (y > high) {
            high = y;
            largest = i;
        }
        last = i;
    }
    if (!sorted || first == to || x == kNoColumn)
        return sorted;
    int r[4];
    const std::size_t order[4] = {first, smallest, largest, last};
    for (int k = 0; k < 4; ++k) {
        // A value beyond what a pixel row can hold has no row; the points go one by one.
        if (!rows.Map(points[order[k]].second, r[k])) {
            AddEach(line, points, from, to, columns, rows);
            return true;
        }
    }
    for (int k = 0; k < 4; ++k)
        line.Add(wxPoint(x, r[k]));
    return true;
}

} // namespace

cPlotSeries::cPlotSeries()
    : m_pen(wxColour(255, 0, 0, 255), 1, wxPENSTYLE_SOLID)
{
}

void cPlotSeries::SetPoints(const std::vector<std::pair<double, double>>& points)
{
    m_points.assign(points.begin(), points.end());
    PointsChanged();
}

void cPlotSeries::PointsChanged()
{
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

std::vector<wxPoint> cPlotSeries::Vertices(int left, int top, int right, int bottom, bool logX,
                                           bool logY) const
{
    // Rows run from the top for the largest y down to the bottom for the smallest.
    const Axis rows(m_yMax, m_yMin, top, bottom, logY);
    const Axis columns(m_xMin, m_xMax, left, right, logX);
    Polyline line;
    if (!rows.Usable() || !columns.Usable())
        return line.Finish();
    const Points& points = m_points;
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(m_pointCount, 0)), points.size());
    if (count == points.size() && columns.Monotonic() && rows.Monotonic()) {
        // Points in order of x (a waveform, a spectrum) fall into the columns one run after
        // another; each run is mapped as a whole. Points out of order are found on the way
        // and then go one by one.
        bool sorted = true;
        double previousX = -HUGE_VAL;
        for (std::size_t from = 0; sorted && from < count;) {
            const int64_t place = Place(columns, points[from].first);
            const std::size_t to = EndOfRun(points, from, place, columns);
            const bool inside = place != kLeftOfAll && place != kRightOfAll;
            sorted = AddColumn(line, points, from, to, inside ? static_cast<int>(place) : kNoColumn,
                               columns, rows, previousX);
            from = to;
        }
        if (sorted)
            return line.Finish();
        line = Polyline();
    }
    AddEach(line, points, 0, count, columns, rows);
    return line.Finish();
}

void cPlotSeries::Draw(wxDC& dc, int left, int top, int right, int bottom, bool logX, bool logY)
{
    const std::vector<wxPoint> kept = Vertices(left, top, right, bottom, logX, logY);
    dc.SetPen(m_pen);
    if (kept.size() >= 2)
        dc.DrawLines(static_cast<int>(kept.size()), kept.data(), 0, 0);
}
