#pragma once

#include <wx/dc.h>
#include <wx/panel.h>

// A vertical meter of the input's peak level on the scale of the trigger level (0 at the
// bottom, 1 at the top): a bar that follows each peak at once and falls back smoothly, a
// mark that holds the highest peak for two seconds, and the trigger level as a line. The
// bar turns green while the input reaches the trigger level, and red for two seconds after
// a sample at the end of the 16-bit scale.
class cLevelMeter : public wxPanel
{
public:
    static constexpr double kHoldSeconds = 2.0;
    static constexpr double kFallDbPerSecond = 20.0;
    // The largest 16-bit sample as a peak reads it; -32768 reads 1.
    static constexpr float kFullScale = 32767.0f / 32768.0f;

    explicit cLevelMeter(wxWindow* parent);

    // One reading, `seconds` after the one before; repaints when anything shown changed.
    void Feed(float peak, double seconds);
    bool Clipping() const { return m_clipAge < kHoldSeconds; }
    void OnPaint(wxPaintEvent& event);
    void Render(wxDC& dc);

    float m_level = 0.0f;
    float m_hold = 0.0f;
    double m_holdAge = 0.0;
    // Seconds since the input last reached full scale.
    double m_clipAge = kHoldSeconds;
    float m_triggerLevel = 0.5f;

    wxDECLARE_EVENT_TABLE();
};
