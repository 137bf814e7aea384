/*
 * Plots deviations in cents as coloured markers, one column per bar. SetBars stores the data and
 * fixes the scale m_range, and Row and Column turn cents and bar indices into pixels from it;
 * BarAt is the way back, from a click to a bar. Render records each text it writes in m_labels,
 * starting afresh on each call, and leaves out an arrow's number that would cover one of them. The
 * order of drawing therefore decides which text wins: scale and legend first, then the columns
 * from left to right.
 */
#include "plot/InstrumentChart.h"
#include "dsp/NoteTable.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMarginLeft = 40;
constexpr int kMarginRight = 8;
constexpr int kMarginBottom = 22;
constexpr int kMarginTop = 22;  // the legend
constexpr int kMarker = 4;

// One colour per partial, the fundamental first.
const wxColour kPartialColours[] = {{0, 0, 0}, {200, 0, 0}, {0, 0, 200}, {0, 140, 0},
                                    {160, 0, 160}, {200, 120, 0}, {0, 150, 150}, {120, 120, 120}};

} // namespace

wxBEGIN_EVENT_TABLE(cInstrumentChart, wxPanel)
    EVT_PAINT(cInstrumentChart::OnPaint)
    EVT_LEFT_DOWN(cInstrumentChart::OnClick)
wxEND_EVENT_TABLE()

cInstrumentChart::cInstrumentChart(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
              "instrumentChart")
{
    SetMinSize(FromDIP(wxSize(200, 120)));
    // The chart is drawn straight to a wxPaintDC, so buffering by the window is what keeps the
    // clear and redraw from flickering.
    SetDoubleBuffered(true);
}

void cInstrumentChart::SetBars(std::vector<Bar> bars, std::vector<std::string> legend)
{
    m_bars = std::move(bars);
    m_legend = std::move(legend);
    // The scale in steps a tuner reads at a glance: 25, 50 or 100 cents.
    double largest = 0.0;
    for (const Bar& bar : m_bars) {
        for (double cents : bar.cents) {
            // NaN marks a partial without an answer; it must not take part in the scale.
            if (std::isfinite(cents))
                largest = std::max(largest, std::fabs(cents));
        }
    }
    m_range = kSmallestRange;
    // Doubling from 25 passes through 50 to 100 and stops there. A largest deviation of 25 stays
    // at 25, one of 60 gives 100, and one of 300 gives 100 too and is drawn as an arrow.
    while (m_range < kLargestRange && largest > m_range)
        m_range *= 2.0;
    Refresh(false);
}

int cInstrumentChart::Row(double cents, int height) const
{
    // Values beyond the scale land on its edge, where Render puts the arrow. At height 120 and a
    // range of 25 the plot is 76 pixels high: +25 is row 22, 0 is row 60 and -25 is row 98.
    const double clamped = std::clamp(cents, -m_range, m_range);
    const double plotHeight = height - kMarginTop - kMarginBottom;
    return static_cast<int>(std::lround(kMarginTop + (m_range - clamped) / (2.0 * m_range) * plotHeight));
}

int cInstrumentChart::Column(std::size_t index, int width) const
{
    // The count is taken as at least 1, so that an empty chart does not divide by zero.
    const double step =
        (width - kMarginLeft - kMarginRight) / static_cast<double>(std::max<std::size_t>(m_bars.size(), 1));
    return static_cast<int>(kMarginLeft + step * (static_cast<double>(index) + 0.5));
}

int cInstrumentChart::BarAt(int x, int width) const
{
    // The margins belong to no bar. This test also keeps the difference below from going negative
    // before its cast to an unsigned index.
    if (m_bars.empty() || x < kMarginLeft || x >= width - kMarginRight)
        return -1;
    // Must stay the same step as in Column, or clicks and markers drift apart. At width 248 four
    // bars are 50 pixels wide each: the first is centred at 65, x = 89 still belongs to it and x =
    // 90 to the second.
    const double step = (width - kMarginLeft - kMarginRight) / static_cast<double>(m_bars.size());
    const auto index = static_cast<std::size_t>((x - kMarginLeft) / step);
    return index < m_bars.size() ? static_cast<int>(index) : -1;
}

std::size_t cInstrumentChart::LabelStep(wxDC& dc, int width) const
{
    if (m_bars.empty())
        return 1;
    int widest = 0;
    for (const Bar& bar : m_bars)
        widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(bar.name)).x);
    const double column = (width - kMarginLeft - kMarginRight) / static_cast<double>(m_bars.size());
    // The 6 is the gap between names. A widest name of 30 pixels over columns of 20 gives 36 / 20,
    // rounded up to 2: every second bar is named. The floor of one pixel guards the division in a
    // very narrow window.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 6) / std::max(column, 1.0))));
}

int cInstrumentChart::LegendWidth(wxDC& dc, const std::vector<std::string>& legend)
{
    int x = kMarginLeft;
    // The same advance as in Render's legend loop; the two have to change together. The gap of 12
    // after the last entry is taken off again below.
    for (const std::string& label : legend)
        x += 2 * kMarker + 3 + dc.GetTextExtent(wxString::FromUTF8(label)).x + 12;
    return x - (legend.empty() ? 0 : 12) + kMarginRight;
}

void cInstrumentChart::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void cInstrumentChart::OnClick(wxMouseEvent& event)
{
    const int bar = BarAt(event.GetX(), GetClientSize().x);
    if (bar >= 0 && m_onBarClicked)
        m_onBarClicked(static_cast<std::size_t>(bar));
    // Passes the press on, so that the window's default handling of it still runs.
    event.Skip();
}

void cInstrumentChart::Render(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    // The rectangles are those of the previous drawing, perhaps at another size; left in place
    // they would suppress numbers wrongly.
    m_labels.clear();
    auto write = [&](const wxString& text, int x, int y) {
        dc.DrawText(text, x, y);
        m_labels.emplace_back(wxPoint(x, y), dc.GetTextExtent(text));
    };
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // The band in which a partial is in tune, and the target line in it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(205, 240, 205)));
    // The positive bound is the upper row, as rows grow downwards. At height 120 and a range of
    // 25, +5 and -5 cents give rows 52 and 68, a band 16 high.
    const int bandTop = Row(cNoteTable::kInTuneCents, size.y);
    dc.DrawRectangle(kMarginLeft, bandTop, size.x - kMarginLeft - kMarginRight,
                     Row(-cNoteTable::kInTuneCents, size.y) - bandTop);
    dc.SetPen(wxPen(wxColour(120, 120, 120), 1, wxPENSTYLE_DOT));
    dc.DrawLine(kMarginLeft, Row(0.0, size.y), size.x - kMarginRight, Row(0.0, size.y));
    dc.SetTextForeground(*wxBLACK);
    for (double cents : {-m_range, 0.0, m_range}) {
        const wxString label = wxString::Format("%+.0f", cents);
        const wxSize extent = dc.GetTextExtent(label);
        write(label, kMarginLeft - extent.x - 4, Row(cents, size.y) - extent.y / 2);
    }

    // The legend along the top: each partial's colour and its ratio.
    int x = kMarginLeft;
    for (std::size_t p = 0; p < m_legend.size(); ++p) {
        // 8 is the length of the colour table; a ninth partial starts again with the first colour.
        // The markers below use the same index, which ties them to the legend.
        const wxColour& colour = kPartialColours[p % 8];
        dc.SetPen(wxPen(colour));
        dc.SetBrush(wxBrush(colour));
        const wxString label = wxString::FromUTF8(m_legend[p]);
        const wxSize extent = dc.GetTextExtent(label);
        dc.DrawCircle(x + kMarker, kMarginTop / 2, kMarker);
        dc.SetTextForeground(colour);
        write(label, x + 2 * kMarker + 3, kMarginTop / 2 - extent.y / 2);
        x += 2 * kMarker + 3 + extent.x + 12;
    }
    dc.SetTextForeground(*wxBLACK);

    const std::size_t labelStep = LabelStep(dc, size.x);
    for (std::size_t b = 0; b < m_bars.size(); ++b) {
        const Bar& bar = m_bars[b];
        const int column = Column(b, size.x);
        for (std::size_t p = 0; p < bar.cents.size(); ++p) {
            const double cents = bar.cents[p];
            if (!std::isfinite(cents))
                continue;
            const wxColour& colour = kPartialColours[p % 8];
            dc.SetPen(wxPen(colour));
            dc.SetBrush(wxBrush(colour));
            const int row = Row(cents, size.y);
            // Compared with the deviation itself: the row is already clamped and no longer tells
            // whether the value lay beyond the scale.
            if (std::fabs(cents) <= m_range) {
                dc.DrawCircle(column, row, kMarker);
                continue;
            }
            // Beyond the scale: an arrow at the edge pointing out, and how far.
            const int tip = cents > 0.0 ? row - kMarker : row + kMarker;
            // The arrow straddles the edge row, its tip outwards: upwards for a sharp partial,
            // downwards for a flat one.
            const int base = cents > 0.0 ? row + kMarker : row - kMarker;
            const wxPoint arrow[] = {{column, tip}, {column - kMarker, base}, {column + kMarker, base}};
            dc.DrawPolygon(3, arrow);
            // Its number beside it, unless that would run into a text already written: of
            // neighbouring columns far off alike, the first one says how far.
            const wxString number = wxString::Format("%+.0f", cents);
            const wxSize extent = dc.GetTextExtent(number);
            // Right of the arrow, or pushed left until it fits in the window, and on the inner
            // side of the edge row: below it at the top, above it at the bottom.
            const wxRect place(wxPoint(std::min(column + kMarker + 1, size.x - extent.x),
                                       cents > 0.0 ? row : row - extent.y),
                               extent);
            // Leaves out the number alone; the arrow is already drawn, and the loop goes on to the
            // next partial.
            if (std::any_of(m_labels.begin(), m_labels.end(), [&](const wxRect& r) { return r.Intersects(place); }))
                continue;
            dc.SetTextForeground(colour);
            write(number, place.x, place.y);
            dc.SetTextForeground(*wxBLACK);
        }
        // Comes after the markers, so that a bar without a name still shows its partials.
        if (b % labelStep != 0)
            continue;
        const wxString name = wxString::FromUTF8(bar.name);
        const wxSize extent = dc.GetTextExtent(name);
        // Centred under the column but kept inside the window, which matters for the first and
        // last names.
        write(name, std::clamp(column - extent.x / 2, 0, size.x - extent.x), size.y - kMarginBottom + 4);
    }
}
