#pragma once

#include "dsp/BarHint.h"
#include "dsp/BarModel.h"

#include <wx/dc.h>
#include <wx/panel.h>

#include <vector>

// The bar on the bench seen from the side, to scale: its top flat, its underside as its
// thickness profile gives it, the material the next step takes off shaded (the cuts on the
// underside, the trims at both ends). Below it, each target partial's deviation as it is
// now and as the model expects it after the step.
class cBarView : public wxPanel
{
public:
    explicit cBarView(wxWindow* parent);

    // A bar without a step: its shape only. Without a length nothing is drawn.
    void Set(const cBarModel& bar, const cBarStep& step, const std::vector<double>& ratios);
    void Clear();

    void OnPaint(wxPaintEvent& event);
    void Render(wxDC& dc);

    // Where the side view lies at this size: mm to pixels, and the pixel of position 0 and
    // of the top face.
    struct Frame
    {
        double scale = 0.0;
        int left = 0;
        int top = 0;
    };
    Frame SideFrame(const wxSize& size) const;

    static const wxColour kRemoved;

    cBarModel m_bar;
    cBarStep m_step;
    std::vector<double> m_ratios;

    wxDECLARE_EVENT_TABLE();
};
