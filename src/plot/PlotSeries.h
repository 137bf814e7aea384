#pragma once

#include <wx/dc.h>
#include <wx/pen.h>

#include <cstdint>
#include <utility>
#include <vector>

// One curve of a chart: its points in data units, their bounding box and the pen.
class cPlotSeries
{
public:
    cPlotSeries();

    // Replaces the points and derives the bounds from them; an empty list keeps the bounds.
    void SetPoints(const std::vector<std::pair<double, double>>& points);
    // The same for points written into m_points in place: an owner that refills them
    // for every capture neither copies nor allocates.
    void PointsChanged();
    // Appends a point and widens the bounds to include it.
    void AppendPoint(double x, double y);
    // Appends a point and drops the first: a window of fixed length.
    void ScrollPoint(double x, double y);
    // One polyline of the points, mapped from the bounds onto the pixel rectangle.
    void Draw(wxDC& dc, int left, int top, int right, int bottom, bool logX, bool logY);
    // Its vertices: at most four per pixel column, drawing the same pixels as all points.
    std::vector<wxPoint> Vertices(int left, int top, int right, int bottom, bool logX,
                                  bool logY) const;

    double m_xMin = 0.0;
    double m_xMax = 0.0;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    std::vector<std::pair<double, double>> m_points;
    int32_t m_pointCount = 0;
    wxPen m_pen;

private:
    void DeriveBounds();
};
