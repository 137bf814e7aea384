/*
 * Paints a sonogram beneath a chart's grid as a colour image, with a colour bar beside it.
 * SonogramChanged sets the time range and marks the image stale; DrawUnderGrid then has LevelImage
 * turn powers into one pixel per column and frame, stretches the result to the rows from ImageRows
 * and keeps the bitmap for later paints. Image and colour bar share one colour table, filled in
 * the constructor, so a level looks the same in both. m_sonogram has to be filled before
 * SonogramChanged is called.
 */
#include "plot/Waterfall.h"

#include <algorithm>
#include <cmath>

namespace {

// sRGB encoding of a linear component, clamped to the gamut.
unsigned char Encoded(double linear)
{
    const double c = std::clamp(linear, 0.0, 1.0);
    const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<unsigned char>(std::lround(encoded * 255.0));
}

} // namespace

cWaterfall::cWaterfall(wxWindow* parent)
    : cPlot(parent)
{
    // Entry k stands for level k / 255; the table spares a LevelColour calculation for each pixel.
    for (std::size_t k = 0; k < m_colours.size(); ++k)
        m_colours[k] = LevelColour(static_cast<double>(k) / 255.0);
    m_yUnit = "s";
    m_yTickCount = 6;
    m_yMinorTicks = false;
    m_xMinorTicks = true;
    // The range runs backwards, with the later time in m_yMin, because time zero belongs at the
    // top.
    m_yMin = 1.0;
    m_yMax = 0.0;
    m_xMin = 1.0;
    m_xMax = 100000.0;
    SetLogX();
    BuildYLabels();
    m_backgroundColour = *wxWHITE;
    m_axisColour = *wxBLACK;
    m_gridColour = wxColour(255, 255, 255, 110);
    // Room for the colour bar and its labels.
    m_marginRight = FromDIP(26) + GetTextExtent("-80 dB").x;
}

wxColour cWaterfall::LevelColour(double t)
{
    t = t > 0.0 ? std::min(t, 1.0) : 0.0;  // NaN too
    const double pi = 3.14159265358979323846;
    // Halfway up the scale, t = 0.5 gives lightness 0.60 and a hue of 205 degrees.
    const double lightness = 0.25 + 0.70 * t;
    const double hue = (310.0 - 210.0 * t) * pi / 180.0;
    const double a = 0.10 * std::cos(hue);
    const double b = 0.10 * std::sin(hue);
    // OKLab to linear sRGB.
    const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3.0);
    const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3.0);
    const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3.0);
    return {Encoded(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            Encoded(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            Encoded(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

void cWaterfall::SonogramChanged(double duration)
{
    // ImageRows divides by m_yMin, so a duration of zero or less becomes one second.
    m_yMin = duration > 0.0 ? duration : 1.0;
    m_yMax = 0.0;
    BuildXLabels();
    BuildYLabels();
    m_imageStale = true;
    Refresh(false);
}

wxImage cWaterfall::LevelImage(const Area& area) const
{
    const cSonogram& s = m_sonogram;
    const int width = area.right - area.left;
    if (width <= 0 || s.m_frames == 0 || s.m_bins < 2)
        return {};
    wxImage image(width, static_cast<int>(s.m_frames), true);

    // The column of each bin, as the spectrum's series maps it, and for each column the
    // bins in it.
    const double binWidth = static_cast<double>(s.m_rate) / s.m_frameLength;
    const double start = std::log10(m_xMin);
    const double quotient = width / (std::log10(m_xMax) - start);
    std::vector<std::size_t> first(static_cast<std::size_t>(width) + 1, s.m_bins);
    // Bin 0 is left out, as frequency zero has no logarithm. Positions rise with the bin, so m
    // never goes back, and column c holds the bins from first[c] up to but not including first[c +
    // 1]. With m_xMin at 1, 100 pixels per decade and bins 10 Hz apart, bin 2 lies at 130.1, in
    // column 130.
    std::size_t m = 1;
    for (int c = 0; c <= width; ++c) {
        while (m < s.m_bins && quotient * (std::log10(static_cast<double>(m) * binWidth) - start) < c)
            ++m;
        first[static_cast<std::size_t>(c)] = m;
    }
    // The bins each column shows; a column no bin falls into shows the one nearest its
    // middle. Columns from the Nyquist frequency on show nothing and stay black.
    std::vector<std::pair<std::size_t, std::size_t>> bins;
    for (int c = 0; c < width && std::pow(10.0, start + c / quotient) <= s.m_rate / 2.0; ++c) {
        const std::size_t from = first[static_cast<std::size_t>(c)];
        const std::size_t to = first[static_cast<std::size_t>(c) + 1];
        if (from < to) {
            bins.emplace_back(from, to);
        } else {
            // With those numbers column 110 holds no bin; its middle is about 12.7 Hz, or 1.27
            // bins, so it shows bin 1. The clamp keeps the lowest columns off bin 0.
            const double middle = std::pow(10.0, start + (c + 0.5) / quotient);
            const auto nearest = static_cast<std::size_t>(
                std::clamp(std::lround(middle / binWidth), 1L, static_cast<long>(s.m_bins) - 1));
            bins.emplace_back(nearest, nearest + 1);
        }
    }

    const double scale = s.m_maxPower > 0.0f ? 1.0 / s.m_maxPower : 0.0;
    for (std::size_t f = 0; f < s.m_frames; ++f) {
        const float* power = s.m_power.data() + f * s.m_bins;
        unsigned char* pixel = image.GetData() + f * static_cast<std::size_t>(width) * 3;
        for (const auto& [from, to] : bins) {
            const float strongest = *std::max_element(power + from, power + to);
            // A hundredth of the greatest power is -20 dB, so t is 0.75 and the colour is entry
            // 191. Zero power has no logarithm and takes the bottom of the scale.
            const double level = strongest > 0.0f ? 10.0 * std::log10(strongest * scale) : -kRangeDb;
            const double t = std::clamp(1.0 + level / kRangeDb, 0.0, 1.0);
            const wxColour& colour = m_colours[static_cast<std::size_t>(t * 255.0 + 0.5)];
            *pixel++ = colour.Red();
            *pixel++ = colour.Green();
            *pixel++ = colour.Blue();
        }
    }
    return image;
}

std::pair<int, int> cWaterfall::ImageRows(const Area& area) const
{
    const cSonogram& s = m_sonogram;
    const double rate = s.m_rate;
    // A row spans one hop around its frame's middle, so the first starts half a hop before it: a
    // frame of 4096, a hop of 1024 and a rate of 48000 give (2048 - 512) / 48000 = 0.032 s.
    const double first = (s.m_frameLength / 2.0 - s.m_hop / 2.0) / rate;
    const double last = first + static_cast<double>(s.m_frames * s.m_hop) / rate;
    const double perSecond = (area.bottom - area.top) / m_yMin;
    return {area.top + static_cast<int>(std::lround(first * perSecond)),
            area.top + static_cast<int>(std::lround(last * perSecond))};
}

void cWaterfall::DrawUnderGrid(wxDC& dc, const Area& area)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // Rows before the first frame and after the last have no image and show this black.
    dc.DrawRectangle(area.left, area.top, area.right - area.left, area.bottom - area.top);
    const auto [top, bottom] = ImageRows(area);
    const bool sameArea = m_imageArea.left == area.left && m_imageArea.right == area.right &&
                          m_imageArea.top == area.top && m_imageArea.bottom == area.bottom;
    if (m_imageStale || !sameArea) {
        wxImage image = LevelImage(area);
        m_image = image.IsOk() && bottom > top
                      ? wxBitmap(image.Scale(image.GetWidth(), bottom - top, wxIMAGE_QUALITY_NORMAL))
                      : wxBitmap();
        m_imageArea = area;
        m_imageStale = false;
    }
    if (m_image.IsOk())
        dc.DrawBitmap(m_image, area.left, top);
    DrawColourBar(dc, area);
}

void cWaterfall::DrawColourBar(wxDC& dc, const Area& area)
{
    const int left = area.right + FromDIP(8);
    const int width = FromDIP(10);
    const int height = area.bottom - area.top;
    // The loop divides by height - 1, so it needs two rows or more; the top row gets entry 255,
    // the bottom one entry 0.
    if (height <= 1)
        return;
    for (int y = 0; y < height; ++y) {
        const wxColour& colour =
            m_colours[static_cast<std::size_t>(std::lround(255.0 * (height - 1 - y) / (height - 1)))];
        dc.SetPen(wxPen(colour));
        dc.DrawLine(left, area.top + y, left + width, area.top + y);
    }
    dc.SetTextForeground(*wxBLACK);
    dc.SetPen(*wxBLACK_PEN);
    for (int db = 0; db <= static_cast<int>(kRangeDb); db += 20) {
        // Scaling by height - 1 again puts each label beside its colour: of 401 rows, -20 dB is at
        // row 100 and -80 dB at row 400, the last.
        const int y = area.top + static_cast<int>(std::lround((height - 1) * db / kRangeDb));
        const wxString text = db == 0 ? wxString("0 dB") : wxString::Format("-%d", db);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawLine(left + width, y, left + width + 3, y);
        // Whole inside the widget, down to one too low for a label.
        const int lowest = std::max(0, dc.GetSize().y - extent.y);
        dc.DrawText(text, left + width + 5, std::min(std::max(y - extent.y / 2, 0), lowest));
    }
}
