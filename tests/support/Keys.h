#pragma once

// Key presses as the user makes them: through the X server's test extension, to the window
// that has the server's keyboard focus, and from there through the toolkit's own handling.

#include "support/WxEnvironment.h"

#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

namespace zelomar::test {

// Gives `window` the keyboard focus, and its top-level window the server's; false when the
// toolkit does not say so before the timeout.
inline bool Focus(wxWindow* window)
{
    auto* top = wxDynamicCast(wxGetTopLevelParent(window), wxTopLevelWindow);
    if (!top)
        return false;
    // Without a window manager, presenting a window is what gives it the server's focus.
    top->Raise();
    window->SetFocus();
    return PumpUntil([&] { return top->IsActive() && wxWindow::FindFocus() == window; });
}

// Presses and releases a key (WXK_RETURN, WXK_TAB, 'a') where the focus is now.
inline bool PressKey(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator keys;
    return keys.Char(key, modifiers);
}

} // namespace zelomar::test
