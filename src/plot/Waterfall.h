#pragma once

#include "dsp/Sonogram.h"
#include "plot/Plot.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <array>

// The sonogram of a capture under its spectrum: frequency across on the spectrum's
// logarithmic axis and pixel columns (m_alignedWith), time running down over the capture,
// and the level as colour over the top kRangeDb, with a colour bar in the right margin.
class cWaterfall : public cPlot
{
public:
    static constexpr double kRangeDb = 80.0;

    explicit cWaterfall(wxWindow* parent);

    // After m_sonogram has been run on a capture of `duration` seconds: its image is
    // built at the next paint, and kept until the next capture or a change of size.
    void SonogramChanged(double duration);
    // The colour of a level from 0 (kRangeDb below the strongest, and anything lower) to
    // 1 (the strongest): lightness rises evenly in the OKLab space while the hue turns from
    // violet through blue and green to yellow, so that equal steps of level look equally
    // large everywhere on the scale.
    static wxColour LevelColour(double t);
    // One pixel per column of the plot area and one row per frame: each column shows the
    // strongest bin among those whose frequency the spectrum draws into that column, or
    // where no bin falls into it, the bin nearest to its middle.
    wxImage LevelImage(const Area& area) const;
    // The rows of the plot area between which the frames' image lies: each frame's row
    // centred on the middle of the frame in time.
    std::pair<int, int> ImageRows(const Area& area) const;

    void DrawUnderGrid(wxDC& dc, const Area& area) override;

    cSonogram m_sonogram;

private:
    void DrawColourBar(wxDC& dc, const Area& area);

    std::array<wxColour, 256> m_colours;
    wxBitmap m_image;
    Area m_imageArea{0, 0, 0, 0};
    bool m_imageStale = true;
};
