// The shipped program as a user starts it: its window appears, stays up, and a click on the
// close box (the window manager's WM_DELETE_WINDOW) ends it with status 0, with or without
// a sound server.
#include "support/BuildFolder.h"

#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace {

// Searches depth first below `parent` and returns 0 when no title matches exactly. It has to
// descend because a window manager may put the program's window inside a frame of its own, so it
// need not be a direct child of the root.
Window FindWindow(Display* display, Window parent, const char* title)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
        if (!found)
            found = FindWindow(display, children[i], title);
    }
    if (children)
        XFree(children);
    return found;
}

// Waits up to `timeout` for the child to end; its exit status, or -1 if it still runs.
int WaitExit(pid_t pid, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        // A match also reaps the child, so its pid must not be waited for or signalled afterwards.
        // Death by a signal gives 128 plus its number, as in a shell: SIGSEGV, 11, gives 139.
        // Neither form can be mistaken for -1.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void StartWaitAndClose(const std::vector<std::string>& extraEnvironment)
{
    // The extra entries come first because getenv in glibc returns the first match, so they win
    // over inherited variables of the same name.
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    // Filled only once `environment` is complete: adding strings could move them and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = zelomar::test::BesideTestProgram(ZELOMAR_PROGRAM_FROM_TESTS);
    char* argv[] = {program.data(), nullptr};
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display";

    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        window = FindWindow(display, DefaultRootWindow(display), "Zelomar");
        if (!window && waitpid(pid, nullptr, WNOHANG) == pid) {
            // Marks the child as ended and reaped. The cleanup below tests for it, as kill with
            // pid 0 would signal the test's own process group.
            pid = 0;
            break;
        }
    }
    if (!window) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        XCloseDisplay(display);
        FAIL() << "no window titled Zelomar appeared";
    }
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_GE(attributes.width, 800);
    EXPECT_GE(attributes.height, 600);

    // Still up a while later.
    EXPECT_EQ(WaitExit(pid, std::chrono::seconds(2)), -1);

    // The message a window manager sends for the close box: type WM_PROTOCOLS, the protocol as the
    // first of its 32-bit items, then a timestamp. With an empty event mask, XSendEvent delivers
    // it to the client that created the window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    XCloseDisplay(display);

    const int status = WaitExit(pid, std::chrono::seconds(20));
    // A program that ignored the close is killed so that it does not outlive the test; the -1 then
    // fails the check below.
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
}

TEST(Executable, OpensStaysUpAndEndsWhenClosed)
{
    StartWaitAndClose({});
}

TEST(Executable, WorksWithoutASoundServer)
{
    // The socket path does not exist, and OpenAL Soft is held to its PulseAudio backend so that it
    // cannot fall back to another one.
    StartWaitAndClose({"PULSE_SERVER=unix:/nonexistent/zelomar-no-server", "ALSOFT_DRIVERS=pulse"});
}

} // namespace
