#pragma once

#include <wx/dc.h>
#include <wx/panel.h>

#include <string>
#include <vector>

// Where a whole instrument stands: one column per bar, ordered by pitch, with a marker at
// the deviation of each target partial (in cents, the fundamental first), the band of
// +-5 cents shaded and the bar's name below.
class cInstrumentChart : public wxPanel
{
public:
    struct Bar
    {
        std::string name;         // UTF-8
        std::vector<double> cents;  // per target ratio; NaN where no partial answered
    };

    static constexpr double kRange = 25.0;  // cents above and below the target

    explicit cInstrumentChart(wxWindow* parent);

    void SetBars(std::vector<Bar> bars);
    void OnPaint(wxPaintEvent& event);
    void Render(wxDC& dc);
    // The pixel row of a deviation and the centre column of bar `index`, at this size.
    int Row(double cents, int height) const;
    int Column(std::size_t index, int width) const;

    std::vector<Bar> m_bars;

    wxDECLARE_EVENT_TABLE();
};
