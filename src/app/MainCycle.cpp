#include "app/Main.h"

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();
}
