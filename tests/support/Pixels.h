#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <functional>

namespace zelomar::test {

// Draws into an offscreen bitmap of the given size and returns its pixels.
inline wxImage RenderToImage(int width, int height, const std::function<void(wxDC&)>& draw)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

// Lines are drawn with antialiasing at their ends and in their dots: colours are compared
// by kind, not by exact value.
inline bool IsRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 60 && image.GetGreen(x, y) < 40 && image.GetBlue(x, y) < 40;
}

inline bool IsGrey(const wxImage& image, int x, int y, int low, int high)
{
    const int r = image.GetRed(x, y);
    return r == image.GetGreen(x, y) && r == image.GetBlue(x, y) && r >= low && r <= high;
}

} // namespace zelomar::test
