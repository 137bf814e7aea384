#pragma once

#include "plot/PlotSeries.h"

#include <wx/panel.h>

#include <vector>

// A chart: a plot area inside fixed margins with grid, ticks and labels, linear or
// logarithmic axes, and any number of series drawn against one common range, the union
// of the series' bounds.
class cPlot : public wxPanel
{
public:
    // The plot area's frame in pixels: columns left .. right, rows top .. bottom.
    struct Area
    {
        int left;
        int top;
        int right;
        int bottom;
    };

    explicit cPlot(wxWindow* parent);
    ~cPlot() override;

    void AddSeries(const cPlotSeries& series);
    void ReplaceSeries(int index, const cPlotSeries& series);
    void SetLogX();
    void SetLogY();
    void UpdateRange();
    void BuildXLabels();
    void BuildYLabels();
    // Recomputes range and labels and asks for a repaint.
    void Update() override;
    void OnPaint(wxPaintEvent& event);
    void Render(wxDC& dc);
    // Inside the margins, each widened where a label would not fit whole, and left and
    // right as wide as those of m_alignedWith while both are shown.
    Area PlotArea(wxDC& dc) const;
    // The widths of the margins this plot's own labels need.
    Area Margins(wxDC& dc) const;
    // What lies in the plot area beneath the grid; nothing in a plain chart.
    virtual void DrawUnderGrid(wxDC& dc, const Area& area);
    void DrawXGrid(wxDC& dc, const Area& area);
    void DrawYGrid(wxDC& dc, const Area& area);
    void DrawXAxis(wxDC& dc, const Area& area);
    void DrawYAxis(wxDC& dc, const Area& area);

    int m_xTickCount = 11;
    int m_yTickCount = 11;
    int m_marginRight = 20;
    int m_marginLeft = 50;
    int m_marginTop = 10;
    int m_marginBottom = 30;
    double m_xMin = 0.0;
    double m_xMax = 1.0;
    double m_yMin = 0.0;
    double m_yMax = 1.0;
    bool m_logX = false;
    bool m_logY = false;
    bool m_showXAxis = true;
    bool m_showYAxis = true;
    bool m_xMinorTicks = true;
    bool m_yMinorTicks = true;
    bool m_xGrid = true;
    bool m_yGrid = true;
    wxColour m_backgroundColour{0, 0, 0};
    wxColour m_axisColour{255, 255, 255};
    wxColour m_gridColour{150, 150, 150, 255};
    // Another plot drawn against the same x range, whose columns this one keeps: a value of
    // x lies at the same pixel in both.
    const cPlot* m_alignedWith = nullptr;
    // After each y label ("s" gives "1.25 s").
    wxString m_yUnit;
    std::vector<wxString> m_xLabels;
    std::vector<wxString> m_yLabels;
    std::vector<cPlotSeries> m_series;

    wxDECLARE_EVENT_TABLE();
};
