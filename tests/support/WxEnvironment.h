#pragma once

#include <chrono>
#include <functional>
#include <vector>

class wxApp;
class wxDialog;
class wxWindow;
class wxString;

namespace zelomar::test {

// Starts the toolkit on $DISPLAY for a whole test binary; call from main() before
// RUN_ALL_TESTS. makeApp creates the application object (a plain wxApp when empty).
void StartToolkit(int argc, char** argv, std::function<wxApp*()> makeApp = {});

// Runs the event loop until done() holds or the timeout passes; returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop for a while, so timers fire and windows settle.
void Pump(std::chrono::milliseconds duration);

// Asks each window to repaint and runs the event loop until each has painted, and then until
// no event is pending: what is on screen is then what the windows are now. A window that
// is not yet mapped paints once the server maps it, so this also waits for a window's first
// showing. False when one of them has not painted before the timeout.
bool PumpUntilPainted(const std::vector<wxWindow*>& windows,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Destroys a top-level window as the toolkit does after a close and waits until it is gone.
bool DestroyAndWait(wxWindow* window);

// Answers the next modal dialog: once it runs its modal loop, `answer` is called with it
// (to press its buttons through events, or to end it).
void AnswerNextModal(std::function<void(wxDialog&)> answer);

// Answers the next message box or question without showing it: its ShowModal returns
// `answer` (wxID_OK, wxID_YES, wxID_NO) at once, and its text goes to *message.
void AnswerNextMessage(int answer, wxString* message);

} // namespace zelomar::test
