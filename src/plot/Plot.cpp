#include "plot/Plot.h"

#include <wx/dcclient.h>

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

Ticks XTicks(const cPlot& plot, int w)
{
    return {plot.m_xTickCount, static_cast<double>(plot.m_marginLeft),
            (w - plot.m_marginRight - plot.m_marginLeft) / (plot.m_xTickCount - 1.0), plot.m_logX};
}

// Major y position i is h - bottom margin - i * step: the same form with a negative step.
Ticks YTicks(const cPlot& plot, int h)
{
    return {plot.m_yTickCount, static_cast<double>(h - plot.m_marginBottom),
            -((h - plot.m_marginTop - plot.m_marginBottom) / (plot.m_yTickCount - 1.0)),
            plot.m_logY};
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
            const double value = count > 1 ? (max - min) / (count - 1.0) * i + min : min;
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
}

void cPlot::BuildXLabels()
{
    m_xLabels = Labels(m_xTickCount, m_xMin, m_xMax, m_logX);
}

void cPlot::BuildYLabels()
{
    m_yLabels = Labels(m_yTickCount, m_yMin, m_yMax, m_logY);
}

void cPlot::Update()
{
    UpdateRange();
    BuildXLabels();
    BuildYLabels();
    // A hidden plot has nothing on screen to draw on; it is painted when shown again.
    if (!IsShownOnScreen())
        return;
    wxClientDC dc(this);
    Render(dc);
}

void cPlot::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void cPlot::Render(wxDC& dc)
{
    dc.SetBackground(wxBrush(m_backgroundColour, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    const wxSize size = dc.GetSize();
    if (m_xGrid)
        DrawXGrid(dc);
    if (m_yGrid)
        DrawYGrid(dc);
    if (m_showXAxis)
        DrawXAxis(dc);
    if (m_showYAxis)
        DrawYAxis(dc);

    const int right = size.x - m_marginRight;
    const int bottom = size.y - m_marginBottom;
    dc.SetClippingRegion(m_marginLeft, m_marginTop, right - m_marginLeft, bottom - m_marginTop);
    for (cPlotSeries& series : m_series) {
        // Drawn against the plot's range; the series keeps its own bounds.
        const double bounds[4] = {series.m_xMin, series.m_xMax, series.m_yMin, series.m_yMax};
        series.m_xMin = m_xMin;
        series.m_xMax = m_xMax;
        series.m_yMin = m_yMin;
        series.m_yMax = m_yMax;
        series.Draw(dc, m_marginLeft, m_marginTop, right, bottom, m_logX, m_logY);
        series.m_xMin = bounds[0];
        series.m_xMax = bounds[1];
        series.m_yMin = bounds[2];
        series.m_yMax = bounds[3];
    }
    dc.DestroyClippingRegion();
}

void cPlot::DrawXGrid(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const Ticks ticks = XTicks(*this, size.x);
    if (ticks.count < 2)
        return;
    const int top = m_marginTop;
    const int bottom = size.y - m_marginBottom;
    const bool minors = MinorsDrawable(m_xMinorTicks, m_logX, m_xMin);
    for (int i = 0; i < ticks.count; ++i) {
        const bool edge = i == 0 || i == ticks.count - 1;
        dc.SetPen(edge ? wxPen(m_axisColour, 1, wxPENSTYLE_SOLID) : wxPen(m_gridColour, 1, wxPENSTYLE_DOT));
        dc.DrawLine(ticks.Major(i), top, ticks.Major(i), bottom);
        if (minors && i < ticks.count - 1) {
            dc.SetPen(wxPen(m_gridColour, 1, wxPENSTYLE_DOT));
            for (int j = 1; j <= 9; ++j)
                dc.DrawLine(ticks.Minor(i, j), top, ticks.Minor(i, j), bottom);
        }
    }
}

void cPlot::DrawYGrid(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const Ticks ticks = YTicks(*this, size.y);
    if (ticks.count < 2)
        return;
    const int left = m_marginLeft;
    const int right = size.x - m_marginRight;
    const bool minors = MinorsDrawable(m_yMinorTicks, m_logY, m_yMin);
    for (int i = 0; i < ticks.count; ++i) {
        const bool edge = i == 0 || i == ticks.count - 1;
        dc.SetPen(edge ? wxPen(m_axisColour, 1, wxPENSTYLE_SOLID) : wxPen(m_gridColour, 1, wxPENSTYLE_DOT));
        dc.DrawLine(left, ticks.Major(i), right, ticks.Major(i));
        if (minors && i < ticks.count - 1) {
            dc.SetPen(wxPen(m_gridColour, 1, wxPENSTYLE_DOT));
            for (int j = 1; j <= 9; ++j)
                dc.DrawLine(left, ticks.Minor(i, j), right, ticks.Minor(i, j));
        }
    }
}

void cPlot::DrawXAxis(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const Ticks ticks = XTicks(*this, size.x);
    if (ticks.count < 2)
        return;
    const int a = size.y - m_marginBottom;
    const bool minors = MinorsDrawable(m_xMinorTicks, m_logX, m_xMin);
    const bool labels = !m_xLabels.empty() && m_xLabels.size() <= static_cast<std::size_t>(ticks.count);
    dc.SetPen(wxPen(m_axisColour, 1, wxPENSTYLE_SOLID));
    for (int i = 0; i < ticks.count; ++i) {
        const int x = ticks.Major(i);
        dc.DrawLine(x, a + 6, x, a - 6);
        if (minors && i < ticks.count - 1) {
            for (int j = 1; j <= 9; ++j)
                dc.DrawLine(ticks.Minor(i, j), a + 2, ticks.Minor(i, j), a - 2);
        }
        if (labels && static_cast<std::size_t>(i) < m_xLabels.size()) {
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(m_xLabels[static_cast<std::size_t>(i)], &tw, &th);
            dc.SetTextForeground(m_axisColour);
            dc.DrawText(m_xLabels[static_cast<std::size_t>(i)], x - tw / 2, a + th / 2);
        }
    }
}

void cPlot::DrawYAxis(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    const Ticks ticks = YTicks(*this, size.y);
    if (ticks.count < 2)
        return;
    const int a = m_marginLeft;
    const bool minors = MinorsDrawable(m_yMinorTicks, m_logY, m_yMin);
    const bool labels = !m_yLabels.empty() && m_yLabels.size() <= static_cast<std::size_t>(ticks.count);
    dc.SetPen(wxPen(m_axisColour, 1, wxPENSTYLE_SOLID));
    for (int i = 0; i < ticks.count; ++i) {
        const int y = ticks.Major(i);
        dc.DrawLine(a + 6, y, a - 6, y);
        if (minors && i < ticks.count - 1) {
            for (int j = 1; j <= 9; ++j)
                dc.DrawLine(a + 2, ticks.Minor(i, j), a - 2, ticks.Minor(i, j));
        }
        if (labels && static_cast<std::size_t>(i) < m_yLabels.size()) {
            wxCoord tw = 0, th = 0;
            dc.GetTextExtent(m_yLabels[static_cast<std::size_t>(i)], &tw, &th);
            dc.SetTextForeground(m_axisColour);
            dc.DrawText(m_yLabels[static_cast<std::size_t>(i)], a - tw - 10, y - th / 2);
        }
    }
}
