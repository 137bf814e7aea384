/*
 * Shows an input level as a falling bar with a held peak mark. Feed advances the level, the hold
 * and the time since clipping by the seconds it is given, with no clock of its own, and asks for a
 * repaint; Render only reads that state.
 */
#include "plot/LevelMeter.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

wxBEGIN_EVENT_TABLE(cLevelMeter, wxPanel)
    EVT_PAINT(cLevelMeter::OnPaint)
wxEND_EVENT_TABLE()

cLevelMeter::cLevelMeter(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE,
              "levelMeter")
{
    SetMinSize(FromDIP(wxSize(14, 60)));
    SetDoubleBuffered(true);
}

void cLevelMeter::Feed(float peak, double seconds)
{
    const float before[2] = {m_level, m_hold};
    const bool clippedBefore = Clipping();
    m_clipAge = peak >= kFullScale ? 0.0 : m_clipAge + seconds;
    // The drop in decibels as an amplitude factor: 0.05 seconds is 1 dB, a factor of about 0.891,
    // so 0.8 falls to about 0.713.
    const auto fall = static_cast<float>(std::pow(10.0, -kFallDbPerSecond * seconds / 20.0));
    m_level = std::max(peak, m_level * fall);
    // An equal peak counts as well and starts the hold time anew.
    if (peak >= m_hold) {
        m_hold = peak;
        m_holdAge = 0.0;
    } else {
        m_holdAge += seconds;
        // The age is not reset here, so the mark keeps falling on further readings until a peak
        // reaches it. It stops at the bar's level, which has to be updated first.
        if (m_holdAge > kHoldSeconds)
            m_hold = std::max(m_level, m_hold * fall);
    }
    if (m_level != before[0] || m_hold != before[1] || Clipping() != clippedBefore)
        Refresh(false);
}

void cLevelMeter::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Render(dc);
}

void cLevelMeter::Render(wxDC& dc)
{
    const wxSize size = dc.GetSize();
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    auto row = [&](float level) {
        // Level 1 is row 0 and level 0 the last row; in a height of 61, 0.5 is row 30.
        return static_cast<int>(std::lround((1.0 - std::clamp(level, 0.0f, 1.0f)) * (size.y - 1)));
    };
    const bool reached = m_level >= m_triggerLevel;
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Clipping goes before the trigger colour, since a clipped input has usually reached the
    // trigger level too.
    dc.SetBrush(wxBrush(Clipping() ? wxColour(220, 0, 0) : reached ? wxColour(0, 170, 0) : wxColour(90, 130, 200)));
    const int top = row(m_level);
    dc.DrawRectangle(0, top, size.x, size.y - top);
    dc.SetPen(wxPen(wxColour(120, 120, 120), 1, wxPENSTYLE_DOT));
    dc.DrawLine(0, row(m_triggerLevel), size.x, row(m_triggerLevel));
    if (m_hold > 0.0f) {
        dc.SetPen(wxPen(*wxBLACK, 2));
        dc.DrawLine(0, row(m_hold), size.x, row(m_hold));
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
}
