/*
 * Draws a bar's side view and, beneath it, one row per target partial. Set stores copies of the
 * model, the step and the ratios and asks for a repaint; the paint handler then hands a buffered
 * device context to Render, which works from those members. Render takes its millimetre to pixel
 * mapping from SideFrame and stops where the scale is zero, so without a drawable bar the rows
 * stay away too. Thickness supplies the underside for both the cuts and the end trims.
 */
#include "plot/BarView.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int kMargin = 10;
// The side view's share of the height; the partials' rows take the rest.
constexpr double kSideShare = 0.55;

const wxColour kWood(222, 184, 135);
const wxColour kNow(120, 120, 120);
const wxColour kAfter(0, 90, 200);

// The thickness at x, linear between the profile's points; at a step, the thickness after it.
double Thickness(const std::vector<cProfilePoint>& profile, double x)
{
    if (profile.empty())
        return 0.0;
    // Outside the profile the thickness is held at that of the nearest end point, not
    // extrapolated.
    if (x <= profile.front().position)
        return profile.front().thickness;
    // A step is two points at one position. With 0:20, 100:20, 100:10 and 200:10
    // (position:thickness), x = 100 is below neither 100, so the last pair answers with 10. The
    // test b > a also keeps the division from a zero width.
    for (std::size_t i = 1; i < profile.size(); ++i) {
        const cProfilePoint& a = profile[i - 1];
        const cProfilePoint& b = profile[i];
        if (x < b.position && b.position > a.position)
            return a.thickness + (b.thickness - a.thickness) * (x - a.position) / (b.position - a.position);
    }
    return profile.back().thickness;
}

} // namespace

const wxColour cBarView::kRemoved(210, 40, 30);

wxBEGIN_EVENT_TABLE(cBarView, wxPanel)
    EVT_PAINT(cBarView::OnPaint)
wxEND_EVENT_TABLE()

cBarView::cBarView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "barView")
{
    SetMinSize(FromDIP(wxSize(300, 140)));
    // wxAutoBufferedPaintDC requires this style: the background is left to the paint handler,
    // which clears it itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

void cBarView::Set(const cBarModel& bar, const cBarStep& step, const std::vector<double>& ratios)
{
    m_bar = bar;
    m_step = step;
    m_ratios = ratios;
    Refresh(false);
}

void cBarView::Clear()
{
    Set(cBarModel(), cBarStep(), {});
}

void cBarView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

cBarView::Frame cBarView::SideFrame(const wxSize& size) const
{
    Frame frame;
    double thickest = 0.0;
    for (const cProfilePoint& point : m_bar.m_profile)
        thickest = std::max(thickest, point.thickness);
    // Written as negated comparisons so that a NaN is turned away like a zero. The frame returned
    // then has scale 0, which Render takes as nothing to draw.
    if (!(m_bar.m_length > 0.0) || !(thickest > 0.0))
        return frame;
    // The room left between the margins. At 300 x 140 pixels it is 57; a bar 280 mm long and 21 mm
    // thick then gets scale min(280 / 280, 57 / 21) = 1, left 10 and top 28. A window too small
    // for the margins makes a quotient negative, and the max below turns that into 0.
    const double height = size.y * kSideShare - 2.0 * kMargin;
    // One scale for both directions: a bar to scale is long and flat.
    frame.scale = std::max(0.0, std::min((size.x - 2.0 * kMargin) / m_bar.m_length, height / thickest));
    frame.left = static_cast<int>(std::lround((size.x - m_bar.m_length * frame.scale) / 2.0));
    frame.top = static_cast<int>(std::lround(kMargin + (height - thickest * frame.scale) / 2.0));
    return frame;
}

void cBarView::Render(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const Frame frame = SideFrame(size);
    if (frame.scale <= 0.0)
        return;
    // Each position is rounded from the same origin, so that shapes meeting at one position share
    // the pixel and leave no gap.
    auto px = [&](double mm) { return wxCoord(std::lround(frame.left + mm * frame.scale)); };
    auto py = [&](double mm) { return wxCoord(std::lround(frame.top + mm * frame.scale)); };

    // The bar: the top face straight, the underside along the profile.
    std::vector<wxPoint> outline = {{px(0.0), py(0.0)}, {px(m_bar.m_length), py(0.0)}};
    // Backwards, from the right end to the left: the outline goes on from the top right corner,
    // and the polygon does not cross itself.
    for (auto point = m_bar.m_profile.rbegin(); point != m_bar.m_profile.rend(); ++point)
        outline.emplace_back(px(point->position), py(point->thickness));
    dc.SetPen(wxPen(*wxBLACK));
    dc.SetBrush(wxBrush(kWood));
    dc.DrawPolygon(static_cast<int>(outline.size()), outline.data());

    // What the step takes off: under each cut the strip between the underside and the
    // underside raised by the depth; at each end the trim across the whole thickness.
    dc.SetPen(wxPen(kRemoved));
    dc.SetBrush(wxBrush(kRemoved));
    for (const cBarCut& cut : m_step.cuts) {
        // The positions where the strip may bend: both ends of the cut and each profile point
        // strictly inside it. A cut from 40 to 120 over points at 0, 50, 100 and 200 gives 40, 50,
        // 100, 120.
        std::vector<double> at = {cut.from};
        for (const cProfilePoint& point : m_bar.m_profile)
            if (point.position > cut.from && point.position < cut.to)
                at.push_back(point.position);
        at.push_back(cut.to);
        std::vector<wxPoint> strip;
        for (double x : at)
            strip.emplace_back(px(x), py(Thickness(m_bar.m_profile, x)));
        // A taper's depth runs straight from one end of the cut to the other.
        const bool flat = cut.depthFrom == 0.0 && cut.depthTo == 0.0;
        // A taper from 1 to 3 between 40 and 80 is 2 deep at 60. With both end depths zero the
        // single depth holds along the whole cut.
        auto depth = [&](double x) {
            return flat ? cut.depth : cut.depthFrom + (cut.depthTo - cut.depthFrom) * (x - cut.from) / (cut.to - cut.from);
        };
        // Back from right to left to close the strip. Less thickness is a smaller y, so this edge
        // lies above the underside.
        for (auto x = at.rbegin(); x != at.rend(); ++x)
            strip.emplace_back(px(*x), py(Thickness(m_bar.m_profile, *x) - depth(*x)));
        dc.DrawPolygon(static_cast<int>(strip.size()), strip.data());
    }
    if (m_step.trimEachEnd > 0.0) {
        // At least one pixel, so that a trim of a fraction of a millimetre still shows.
        const wxCoord width = std::max<wxCoord>(1, px(m_step.trimEachEnd) - px(0.0));
        dc.DrawRectangle(px(0.0), py(0.0), width, py(Thickness(m_bar.m_profile, 0.0)) - py(0.0));
        dc.DrawRectangle(px(m_bar.m_length) - width, py(0.0), width,
                         py(Thickness(m_bar.m_profile, m_bar.m_length)) - py(0.0));
    }

    // Each partial's row: now in grey, after the step in blue, from the target line.
    const std::size_t rows = std::min(m_step.cents.size(), m_ratios.size());
    if (rows == 0)
        return;
    // The scale reaches at least 10 cents either way, so that tiny deviations do not fill the row.
    double range = 10.0;
    for (std::size_t i = 0; i < rows; ++i)
        range = std::max({range, std::abs(m_step.cents[i]), std::abs(m_step.predicted[i])});
    const int first = static_cast<int>(size.y * kSideShare);
    const int rowHeight = std::max(12, (size.y - first - kMargin) / static_cast<int>(rows));
    const int labels = dc.GetTextExtent(L"10\u00d7 +000.0 \u2192 +000.0 Cent").x + 2 * kMargin;
    // The target line halves the room right of the labels. With 300 pixels of width and 150 of
    // labels it stands at 220, and a range of 10 cents gives 7 pixels per cent: +10 ends at 290,
    // the right margin.
    const int zero = labels + (size.x - labels - kMargin) / 2;
    const double perCent = (size.x - labels - kMargin) / (2.0 * range);
    dc.SetPen(wxPen(wxColour(160, 160, 160), 1, wxPENSTYLE_DOT));
    dc.DrawLine(zero, first, zero, first + rowHeight * static_cast<int>(rows));
    dc.SetTextForeground(*wxBLACK);
    for (std::size_t i = 0; i < rows; ++i) {
        const int y = first + rowHeight * static_cast<int>(i);
        const wxString label = wxString::Format(L"%g\u00d7 %+.1f \u2192 %+.1f Cent", m_ratios[i], m_step.cents[i],
                                                m_step.predicted[i]);
        dc.DrawText(label, kMargin, y + (rowHeight - dc.GetTextExtent(label).y) / 2);
        // The two bars meet at the row's middle: in a row of 17 pixels each is 5 high, the grey
        // from 3 to 8, the blue from 8 to 13.
        const int bar = std::max(2, rowHeight / 3);
        for (const auto& [cents, colour, offset] :
             {std::tuple{m_step.cents[i], kNow, rowHeight / 2 - bar}, std::tuple{m_step.predicted[i], kAfter, rowHeight / 2}}) {
            const int end = static_cast<int>(std::lround(zero + cents * perCent));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(colour));
            // A negative deviation ends left of the target line, so the smaller x is the
            // rectangle's start. The width of at least 1 keeps a deviation of zero visible.
            dc.DrawRectangle(std::min(zero, end), y + offset, std::max(1, std::abs(end - zero)), bar);
        }
    }
}
