#pragma once

#include <wx/dc.h>
#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

// Where a whole instrument stands: one column per bar, ordered by pitch, with a marker at
// the deviation of each target partial (in cents, the fundamental first), the band of
// +-5 cents shaded, a legend of the partials and the bar's name below. The scale grows with
// the largest deviation from +-25 to +-100 cents; a deviation beyond it is an arrow at the
// edge with its number. The same chart shows one bar's strikes, oldest first.
class cInstrumentChart : public wxPanel
{
public:
    struct Bar
    {
        std::string name;         // UTF-8
        std::vector<double> cents;  // per target ratio; NaN where no partial answered
    };

    static constexpr double kSmallestRange = 25.0;
    static constexpr double kLargestRange = 100.0;

    explicit cInstrumentChart(wxWindow* parent);

    // `legend` names each partial's colour ("1×", "4×", …); empty for none.
    void SetBars(std::vector<Bar> bars, std::vector<std::string> legend = {});
    void OnPaint(wxPaintEvent& event);
    void OnClick(wxMouseEvent& event);
    void Render(wxDC& dc);
    // The pixel row of a deviation (at the edge beyond the scale) and the centre column of
    // bar `index`, at this size; the bar whose column holds x, or -1.
    int Row(double cents, int height) const;
    int Column(std::size_t index, int width) const;
    int BarAt(int x, int width) const;
    // Every how many bars a name is written, so that the names do not run into each other.
    std::size_t LabelStep(wxDC& dc, int width) const;
    // The width the scale and this legend take along the top: narrower, the legend is cut off.
    static int LegendWidth(wxDC& dc, const std::vector<std::string>& legend);

    // The user clicked the column of this bar.
    std::function<void(std::size_t)> m_onBarClicked;

    std::vector<Bar> m_bars;
    std::vector<std::string> m_legend;
    // Cents above and below the target the scale shows.
    double m_range = kSmallestRange;
    // Where Render last wrote each text; none overlaps another.
    std::vector<wxRect> m_labels;

    wxDECLARE_EVENT_TABLE();
};
