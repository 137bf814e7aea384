#pragma once

#include <wx/dc.h>
#include <wx/panel.h>

// A vertical meter of the input's peak level on the scale of the trigger level (0 at the
// bottom, 1 at the top): a bar that follows each peak at once and falls back smoothly, a
// mark that holds the highest peak for two seconds, and the trigger level as a line. The
// bar turns green while the input reaches the trigger level.
class cLevelMeter : public wxPanel
{
public:
    static constexpr double kHoldSeconds = 2.0;
    static constexpr double kFallDbPerSecond = 20.0;

    explicit cLevelMeter(wxWindow* parent);

    // One reading, `seconds` after the one before; repaints when anything shown changed.
    void Feed(float peak, double seconds);
    void OnPaint(wxPaintEvent& event);
    void Render(wxDC& dc);

    float m_level = 0.0f;
    float m_hold = 0.0f;
    double m_holdAge = 0.0;
    float m_triggerLevel = 0.5f;

    wxDECLARE_EVENT_TABLE();
};
