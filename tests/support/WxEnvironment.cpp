#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <thread>

namespace zelomar::test {

namespace {

class ToolkitEnvironment : public ::testing::Environment
{
public:
    ToolkitEnvironment(int argc, char** argv, wxApp* app)
        : m_argc(argc), m_argv(argv), m_app(app) {}

    void SetUp() override
    {
        // Without an application object the first frame aborts.
        wxApp::SetInstance(m_app ? m_app : new wxApp);
        if (!wxEntryStart(m_argc, m_argv)) {
            // Without a display there is nothing to test against; say so once.
            std::fprintf(stderr, "cannot start the toolkit: is DISPLAY set to a running X server?\n");
            std::exit(2);
        }
        // A logged error would otherwise open a modal box and hang the run.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
    }

    void TearDown() override { wxEntryCleanup(); }

private:
    int m_argc;
    char** m_argv;
    wxApp* m_app;
};

} // namespace

void StartToolkit(int argc, char** argv, wxApp* app)
{
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment(argc, argv, app));
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Pump(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace zelomar::test
