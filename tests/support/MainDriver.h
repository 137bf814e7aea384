#pragma once

// Drives a main window as the user and the recorder do: menu commands and slider moves as
// the toolkit's events, completed captures put where the recorder puts them.

#include "app/Main.h"
#include "audio/AudioRecorder.h"
#include "support/WxEnvironment.h"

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

} // namespace zelomar::test
