#include "plot/InstrumentChart.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMarginLeft = 40;
constexpr int kMarginBottom = 22;
constexpr int kMarginTop = 8;

// One colour per partial, the fundamental first.
const wxColour kPartialColours[] = {{0, 0, 0}, {200, 0, 0}, {0, 0, 200}, {0, 140, 0},
                                    {160, 0, 160}, {200, 120, 0}, {0, 150, 150}, {120, 120, 120}};

} // namespace

wxBEGIN_EVENT_TABLE(cInstrumentChart, wxPanel)
    EVT_PAINT(cInstrumentChart::OnPaint)
wxEND_EVENT_TABLE()

cInstrumentChart::cInstrumentChart(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
              "instrumentChart")
{
    SetMinSize(FromDIP(wxSize(200, 120)));
    SetDoubleBuffered(true);
}

void cInstrumentChart::SetBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    Refresh(false);
}

int cInstrumentChart::Row(double cents, int height) const
{
    const double clamped = std::clamp(cents, -kRange, kRange);
    const double plotHeight = height - kMarginTop - kMarginBottom;
    return static_cast<int>(std::lround(kMarginTop + (kRange - clamped) / (2.0 * kRange) * plotHeight));
}

int cInstrumentChart::Column(std::size_t index, int width) const
{
    const double step = (width - kMarginLeft) / static_cast<double>(std::max<std::size_t>(m_bars.size(), 1));
    return static_cast<int>(kMarginLeft + step * (static_cast<double>(index) + 0.5));
}

void cInstrumentChart::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void cInstrumentChart::Render(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The band in which a partial is in tune, and the target line in it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(205, 240, 205)));
    const int bandTop = Row(5.0, size.y);
    dc.DrawRectangle(kMarginLeft, bandTop, size.x - kMarginLeft, Row(-5.0, size.y) - bandTop);
    dc.SetPen(wxPen(wxColour(120, 120, 120), 1, wxPENSTYLE_DOT));
    dc.DrawLine(kMarginLeft, Row(0.0, size.y), size.x, Row(0.0, size.y));
    dc.SetTextForeground(*wxBLACK);
    for (double cents : {-kRange, 0.0, kRange}) {
        const wxString label = wxString::Format("%+.0f", cents);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawText(label, kMarginLeft - extent.x - 4, Row(cents, size.y) - extent.y / 2);
    }
    for (std::size_t b = 0; b < m_bars.size(); ++b) {
        const Bar& bar = m_bars[b];
        const int x = Column(b, size.x);
        for (std::size_t p = 0; p < bar.cents.size(); ++p) {
            if (!std::isfinite(bar.cents[p]))
                continue;
            const wxColour& colour = kPartialColours[p % 8];
            dc.SetPen(wxPen(colour));
            dc.SetBrush(wxBrush(colour));
            dc.DrawCircle(x, Row(bar.cents[p], size.y), 4);
        }
        const wxString name = wxString::FromUTF8(bar.name);
        const wxSize extent = dc.GetTextExtent(name);
        dc.DrawText(name, x - extent.x / 2, size.y - kMarginBottom + 4);
    }
}
