#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace zelomar::test {

namespace {

class ToolkitEnvironment : public ::testing::Environment
{
public:
    ToolkitEnvironment(int argc, char** argv, std::function<wxApp*()> makeApp)
        : m_argc(argc), m_argv(argv), m_makeApp(std::move(makeApp)) {}

    void SetUp() override
    {
        // Settings the windows remember go to a folder of this process's own, not to the
        // user's, and no test inherits another's (unless a test that started this process
        // asks it to share its folder).
        char folder[] = "/tmp/zelomar-config.XXXXXX";
        if (!std::getenv("ZELOMAR_KEEP_CONFIG_HOME") && mkdtemp(folder)) {
            m_configHome = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
        // Without an application object the first frame aborts.
        wxApp::SetInstance(m_makeApp ? m_makeApp() : new wxApp);
        if (!wxEntryStart(m_argc, m_argv)) {
            const char* display = std::getenv("DISPLAY");
            std::fprintf(stderr, "the toolkit did not start on DISPLAY=%s\n",
                         display ? display : "(unset)");
            std::exit(2);
        }
        // A logged error or a failed assertion would otherwise open a modal box and hang
        // the run; a failed assertion fails the test instead.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                              const wxString& cond, const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line)
                << "toolkit assertion in " << func.utf8_str() << ": " << cond.utf8_str() << " "
                << msg.utf8_str();
        });
        wxInitAllImageHandlers();
    }

    void TearDown() override
    {
        wxEntryCleanup();
        if (!m_configHome.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_configHome, ignored);
        }
    }

private:
    std::string m_configHome;
    int m_argc;
    char** m_argv;
    std::function<wxApp*()> m_makeApp;
};

} // namespace

void StartToolkit(int argc, char** argv, std::function<wxApp*()> makeApp)
{
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment(argc, argv, std::move(makeApp)));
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

namespace {

// Counts paints through a member handler, so that it can be unbound again.
struct PaintProbe
{
    void OnPaint(wxPaintEvent& event)
    {
        ++paints;
        event.Skip();
    }
    int paints = 0;
};

} // namespace

bool PumpUntilPainted(const std::vector<wxWindow*>& windows, std::chrono::milliseconds timeout)
{
    std::vector<PaintProbe> probes(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        windows[i]->Bind(wxEVT_PAINT, &PaintProbe::OnPaint, &probes[i]);
        windows[i]->Refresh();
    }
    const bool painted = PumpUntil([&] {
        for (const PaintProbe& probe : probes) {
            if (probe.paints == 0)
                return false;
        }
        return !wxTheApp->Pending();
    }, timeout);
    for (std::size_t i = 0; i < windows.size(); ++i)
        windows[i]->Unbind(wxEVT_PAINT, &PaintProbe::OnPaint, &probes[i]);
    return painted;
}

bool DestroyAndWait(wxWindow* window)
{
    window->Destroy();
    return PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(window) == wxNOT_FOUND;
    });
}

namespace {

class AnswerHook : public wxModalDialogHook
{
public:
    explicit AnswerHook(std::function<void(wxDialog&)> answer) : m_answer(std::move(answer)) {}

    // Called before the modal loop starts, while the toolkit walks its list of hooks:
    // answer, and leave the list, from inside the loop.
    int Enter(wxDialog* dialog) override
    {
        if (!m_used) {
            m_used = true;
            wxTheApp->CallAfter([this, dialog] {
                Unregister();
                auto answer = std::move(m_answer);
                delete this;
                answer(*dialog);
            });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(wxDialog&)> m_answer;
    bool m_used = false;
};

} // namespace

void AnswerNextModal(std::function<void(wxDialog&)> answer)
{
    (new AnswerHook(std::move(answer)))->Register();
}

namespace {

class MessageHook : public wxModalDialogHook
{
public:
    void Arm(int answer, wxString* message)
    {
        m_answer = answer;
        m_message = message;
        if (!m_armed)
            Register();
        m_armed = true;
    }

    // Leaving the list here is safe: the toolkit stops walking it once a hook answers.
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box)
            return wxID_NONE;
        if (m_message)
            *m_message = box->GetMessage();
        Unregister();
        m_armed = false;
        return m_answer;
    }
    void Exit(wxDialog*) override {}

private:
    int m_answer = wxID_OK;
    wxString* m_message = nullptr;
    bool m_armed = false;
};

} // namespace

void AnswerNextMessage(int answer, wxString* message)
{
    static MessageHook hook;
    hook.Arm(answer, message);
}

} // namespace zelomar::test
