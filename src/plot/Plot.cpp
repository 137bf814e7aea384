#include "plot/Plot.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

namespace {

// The pixel positions of one axis: `count` major positions evenly spaced from `origin` by
// `step` (negative for y, which grows upwards), and between neighbours nine minor ones at
// tenths (linear) or at log10(j + 1) (logarithmic, so the ninth meets the next major).
struct Ticks
{
    int count;
    double origin;
    double step;
    bool log;

    int Major(int i) const { return static_cast<int>(i * step + origin); }
    int Minor(int i, int j) const
    {
        const double f = log ? std::log10(j + 1.0) / std::log10(10.0) : j / 10.0;
        return static_cast<int>(f * step + Major(i));
    }
};

Ticks XTicks(const cPlot& plot, const cPlot::Area& area)
{
    return {plot.m_xTickCount, static_cast<double>(area.left),
            (area.right - area.left) / (plot.m_xTickCount - 1.0), plot.m_logX};
}

// Major y position i is bottom - i * step: the same form with a negative step.
Ticks YTicks(const cPlot& plot, const cPlot::Area& area)
{
    return {plot.m_yTickCount, static_cast<double>(area.bottom),
            -((area.bottom - area.top) / (plot.m_yTickCount - 1.0)), plot.m_logY};
}

// Minor lines need a finite place for each decade: none on a logarithmic axis at or below zero.
bool MinorsDrawable(bool minor, bool log, double min)
{
    return minor && !(log && !(min > 0.0));
}

std::vector<wxString> Labels(int count, double min, double max, bool log)
{
    std::vector<wxString> labels;
    if (log && !(min > 0.0 && max > 0.0))
        return labels;
    for (int i = 0; i < count; ++i) {
        if (log) {
            // The value at the tick, so the labels also fit ranges that are not whole decades.
            const double lo = std::log10(min);
            const double decades = count > 1 ? i * (std::log10(max) - lo) / (count - 1.0) : 0.0;
            labels.push_back(wxString::Format("%+.0e", std::pow(10.0, lo + decades)));
        } else {
            double value = count > 1 ? (max - min) / (count - 1.0) * i + min : min;
            // Zero but for rounding (where a reversed axis ends) reads 0.00, not -0.00.
            if (std::fabs(value) <= 1e-12 * std::fabs(max - min))
                value = 0.0;
            labels.push_back(wxString::Format("%.2f", value));
        }
    }
    return labels;
}

int LogTickCount(double min, double max, int current)
{
    const double count = std::trunc(std::fabs(std::log10(min)) + std::log10(max)) + 1.0;
    if (!(min > 0.0) || !(count >= 0.0 && count < 1000.0))
        return current;
    return static_cast<int>(count);
}

// The lower bound of a logarithmic axis over series whose union reaches zero or below: the
// smallest positive value among the series' own lower bounds and, where a series' bound is
// not positive, among its points. Stays at `min` when nothing is positive.
template <typename Coordinate>
double SmallestPositive(const std::vector<cPlotSeries>& series, double min,
                        double cPlotSeries::*bound, Coordinate coordinate)
{
    double smallest = 0.0;
    auto consider = [&](double value) {
        if (value > 0.0 && (smallest == 0.0 || value < smallest))
            smallest = value;
    };
    for (const cPlotSeries& s : series) {
        if (s.*bound > 0.0) {
            consider(s.*bound);
            continue;
        }
        for (const auto& point : s.m_points)
            consider(coordinate(point));
    }
    return smallest > 0.0 ? smallest : min;
}

// Room between a label and the widget's edge, so that no glyph's ink reaches it.
constexpr int kLabelGap = 2;

} // namespace

wxBEGIN_EVENT_TABLE(cPlot, wxPanel)
    EVT_PAINT(cPlot::OnPaint)
wxEND_EVENT_TABLE()

cPlot::cPlot(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "panel")
{
    BuildXLabels();
    BuildYLabels();
    SetDoubleBuffered(true);
}

cPlot::~cPlot() = default;

void cPlot::AddSeries(const cPlotSeries& series)
{
    m_series.push_back(series);
    UpdateRange();
    BuildXLabels();
    BuildYLabels();
}

void cPlot::ReplaceSeries(int index, const cPlotSeries& series)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_series.size())
        return;
    m_series[static_cast<std::size_t>(index)] = series;
    Update();
}

void cPlot::SetLogX()
{
    m_logX = true;
    m_xTickCount = LogTickCount(m_xMin, m_xMax, m_xTickCount);
    BuildXLabels();
}

void cPlot::SetLogY()
{
    m_logY = true;
    m_yTickCount = LogTickCount(m_yMin, m_yMax, m_yTickCount);
    BuildYLabels();
}

void cPlot::UpdateRange()
{
    if (m_series.empty())
        return;
    const cPlotSeries& first = m_series.front();
    m_xMin = first.m_xMin;
    m_xMax = first.m_xMax;
    m_yMin = first.m_yMin;
    m_yMax = first.m_yMax;
    for (const cPlotSeries& series : m_series) {
        if (series.m_xMin < m_xMin)
            m_xMin = series.m_xMin;
        if (series.m_xMax > m_xMax)
            m_xMax = series.m_xMax;
        if (series.m_yMin < m_yMin)
            m_yMin = series.m_yMin;
        if (series.m_yMax > m_yMax)
            m_yMax = series.m_yMax;
    }
    // Points at or below zero have no place on a logarithmic axis; the others still do.
    if (m_logX && !(m_xMin > 0.0))
        m_xMin = SmallestPositive(m_series, m_xMin, &cPlotSeries::m_xMin,
                                  [](const std::pair<double, double>& p) { return p.first; });
    if (m_logY && !(m_yMin > 0.0))
        m_yMin = SmallestPositive(m_series, m_yMin, &cPlotSeries::m_yMin,
                                  [](const std::pair<double, double>& p) { return p.second; });
}

void cPlot::BuildXLabels()
{
    m_xLabels = Labels(m_xTickCount, m_xMin, m_xMax, m_logX);
}

void cPlot::BuildYLabels()
{
    m_yLabels = Labels(m_yTickCount, m_yMin, m_yMax, m_logY);
    if (!m_yUnit.empty()) {
        for (wxString& label : m_yLabels)
            label += " " + m_yUnit;
    }
}

void cPlot::Update()
{
    UpdateRange();
    BuildXLabels();
    BuildYLabels();
    // Drawn by the paint handler only: several updates before the next paint cost one
    // drawing, and a hidden plot is painted when it is shown again.
    Refresh(false);
}

void cPlot::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

cPlot::Area cPlot::PlotArea(wxDC& dc) const
{
    Area margins = Margins(dc);
    if (m_alignedWith && IsShown() && m_alignedWith->IsShown()) {
        const Area other = m_alignedWith->Margins(dc);
        margins.left = std::max(margins.left, other.left);
        margins.right = std::max(margins.right, other.right);
    }
    const wxSize size = dc.GetSize();
    return {margins.left, margins.top, size.x - margins.right, size.y - margins.bottom};
}

cPlot::Area cPlot::Margins(wxDC& dc) const
{
    // Each margin is the set one, or wider where a label at this device context's font
    // would otherwise reach the widget's edge: y labels stand left of the axis, x labels
    // centred below their tick, the first at the left edge of the area, the last at its
    // right edge.
    int left = m_marginLeft, top = m_marginTop, right = m_marginRight, bottom = m_marginBottom;
    auto extent = [&dc](const wxString& text) {
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(text, &tw, &th);
        return wxSize(tw, th);
    };
    if (m_showYAxis) {
        for (const wxString& label : m_yLabels) {
            const wxSize e = extent(label);
            left = std::max(left, e.x + 10 + kLabelGap);
            top = std::max(top, e.y / 2 + kLabelGap);
            bottom = std::max(bottom, e.y - e.y / 2 + kLabelGap);
        }
    }
    if (m_showXAxis && !m_xLabels.empty()) {
        const wxSize first = extent(m_xLabels.front());
        const wxSize last = extent(m_xLabels.back());
        left = std::max(left, first.x / 2 + kLabelGap);
        right = std::max(right, last.x - last.x / 2 + kLabelGap);
        for (const wxString& label : m_xLabels) {
            const int th = extent(label).y;
            bottom = std::max(bottom, th / 2 + th + kLabelGap);
        }
    }
    return {left, top, right, bottom};
}

void cPlot::DrawUnderGrid(wxDC&, const Area&)
{
}

void cPlot::Render(wxDC& dc)
{
    dc.SetBackground(wxBrush(m_backgroundColour, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const Area area = PlotArea(dc);
    DrawUnderGrid(dc, area);
    if (m_xGrid)
        DrawXGrid(dc, area);
    if (m_yGrid)
        DrawYGrid(dc, area);
    if (m_showXAxis)
        DrawXAxis(dc, area);
    if (m_showYAxis)
        DrawYAxis(dc, area);

    dc.SetClippingRegion(area.left, area.top, area.right - area.left, area.bottom - area.top);
    for (cPlotSeries& series : m_series) {
        // Drawn against the plot's range; the series keeps its own bounds.
        const double bounds[4] = {series.m_xMin, series.m_xMax, series.m_yMin, series.m_yMax};
        series.m_xMin = m_xMin;
        series.m_xMax = m_xMax;
        series.m_yMin = m_yMin;
        series.m_yMax = m_yMax;
        series.Draw(dc, area.left, area.top, area.right, area.bottom, m_logX, m_logY);
        series.m_xMin = bounds[0];
        series.m_xMax = bounds[1];
        series.m_yMin = bounds[2];
        series.m_yMax = bounds[3];
    }
    dc.DestroyClippingRegion();
}

namespace {

// The grid lines of one axis; `line` draws one across the plot area at a pixel position.
// The first and last major lines are the frame, in the axis colour.
template <typename Line>
void DrawGrid(wxDC& dc, const Ticks& ticks, bool minors, const wxColour& axisColour,
              const wxColour& gridColour, Line line)
{
    if (ticks.count < 2)
        return;
    const wxPen frame(axisColour, 1, wxPENSTYLE_SOLID);
    const wxPen dotted(gridColour, 1, wxPENSTYLE_DOT);
    for (int i = 0; i < ticks.count; ++i) {
        dc.SetPen(i == 0 || i == ticks.count - 1 ? frame : dotted);
        line(ticks.Major(i));
        if (minors && i < ticks.count - 1) {
            dc.SetPen(dotted);
            for (int j = 1; j <= 9; ++j)
                line(ticks.Minor(i, j));
        }
    }
}

// The tick marks and labels of one axis: `mark` draws a mark of the given half length at a
// pixel position, `label` places a text measured as (width, height) at a major position.
// Labels are drawn only while the list fits the tick count.
template <typename Mark, typename Label>
void DrawAxis(wxDC& dc, const Ticks& ticks, bool minors, const std::vector<wxString>& labels,
              const wxColour& axisColour, Mark mark, Label label)
{
    if (ticks.count < 2)
        return;
    const bool withLabels = !labels.empty() && labels.size() <= static_cast<std::size_t>(ticks.count);
    dc.SetPen(wxPen(axisColour, 1, wxPENSTYLE_SOLID));
    for (int i = 0; i < ticks.count; ++i) {
        mark(ticks.Major(i), 6);
        if (minors && i < ticks.count - 1) {
            for (int j = 1; j <= 9; ++j)
                mark(ticks.Minor(i, j), 2);
        }
        if (withLabels && static_cast<std::size_t>(i) < labels.size()) {
            const wxString& text = labels[static_cast<std::size_t>(i)];
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(text, &tw, &th);
            dc.SetTextForeground(axisColour);
            label(ticks.Major(i), text, tw, th);
        }
    }
}

} // namespace

void cPlot::DrawXGrid(wxDC& dc, const Area& area)
{
    DrawGrid(dc, XTicks(*this, area), MinorsDrawable(m_xMinorTicks, m_logX, m_xMin), m_axisColour,
             m_gridColour, [&](int x) { dc.DrawLine(x, area.top, x, area.bottom); });
}

void cPlot::DrawYGrid(wxDC& dc, const Area& area)
{
    DrawGrid(dc, YTicks(*this, area), MinorsDrawable(m_yMinorTicks, m_logY, m_yMin), m_axisColour,
             m_gridColour, [&](int y) { dc.DrawLine(area.left, y, area.right, y); });
}

void cPlot::DrawXAxis(wxDC& dc, const Area& area)
{
    const int a = area.bottom;
    DrawAxis(
        dc, XTicks(*this, area), MinorsDrawable(m_xMinorTicks, m_logX, m_xMin), m_xLabels,
        m_axisColour, [&](int x, int half) { dc.DrawLine(x, a + half, x, a - half); },
        [&](int x, const wxString& text, int tw, int th) { dc.DrawText(text, x - tw / 2, a + th / 2); });
}

void cPlot::DrawYAxis(wxDC& dc, const Area& area)
{
    const int a = area.left;
    DrawAxis(
        dc, YTicks(*this, area), MinorsDrawable(m_yMinorTicks, m_logY, m_yMin), m_yLabels,
        m_axisColour, [&](int y, int half) { dc.DrawLine(a + half, y, a - half, y); },
        [&](int y, const wxString& text, int tw, int th) { dc.DrawText(text, a - tw - 10, y - th / 2); });
}
