#pragma once

// Drives a main window as the user and the recorder do: menu commands and slider moves as
// the toolkit's events, completed captures put where the recorder puts them.

#include "app/Main.h"
#include "audio/AudioRecorder.h"
#include "plot/Plot.h"
#include "plot/Waterfall.h"
#include "support/WxEnvironment.h"

#include <memory>
#include <vector>

namespace zelomar::test {

inline void SendMenu(cMain& main, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&main);
    main.ProcessWindowEvent(event);
}

// wxSlider::SetValue sends no event; the toolkit sends one when the user drags.
inline void MoveSlider(cMain& main, int value)
{
    main.m_levelSlider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, main.m_levelSlider->GetId());
    event.SetEventObject(main.m_levelSlider);
    event.SetInt(value);
    main.m_levelSlider->ProcessWindowEvent(event);
}

// A completed capture, waiting for the next tick.
inline void PutCapture(cMain& main, const std::vector<double>& capture)
{
    main.m_recorder->PutCapture(capture);
}

// Puts a capture and runs the event loop until a tick has taken it.
inline bool HandOver(cMain& main, const std::vector<double>& capture)
{
    PutCapture(main, capture);
    return PumpUntil([&] { return !main.m_recorder->HasCapture(); });
}

// Runs the event loop until the window's shown plots have painted what the window now holds;
// after Show, until the window is on screen and laid out.
inline bool PumpUntilDrawn(cMain& main)
{
    std::vector<wxWindow*> plots;
    for (wxWindow* plot : {static_cast<wxWindow*>(main.m_liveAudioPlot), static_cast<wxWindow*>(main.m_fftPlot),
                           static_cast<wxWindow*>(main.m_waterfall)}) {
        if (plot->IsShownOnScreen())
            plots.push_back(plot);
    }
    return PumpUntilPainted(plots);
}

// Runs the event loop until the window's timer has ticked `count` times: long enough for
// anything a tick would do to have been done. The counter stays bound: unbound, it leaves a
// hole in the window's handlers that an event handled inside another one (a resize inside a
// menu command) trips over in the toolkit's debug checks.
inline bool PumpTicks(cMain& main, int count)
{
    auto ticks = std::make_shared<int>(0);
    main.Bind(wxEVT_TIMER, [ticks](wxTimerEvent& event) {
        ++*ticks;
        event.Skip();
    });
    return PumpUntil([&] { return *ticks >= count; });
}

// Runs the event loop until the recorder has received `count` samples more than now, e.g.
// the silence that goes before a played strike.
inline bool PumpUntilReceived(cMain& main, uint64_t count)
{
    const uint64_t until = main.m_recorder->m_received.load() + count;
    return PumpUntil([&] { return main.m_recorder->m_received.load() >= until; });
}

} // namespace zelomar::test
