// The window's settings as they reach the file: the input device remembered, the window's
// place, a rate the device refuses.
#include "app/LiveInput.h"
#include "app/Main.h"
#include "app/MenuId.h"
#include "app/SettingsStore.h"
#include "audio/AudioRecorder.h"
#include "app/DlgInputDevice.h"
#include "support/MainDriver.h"
#include "support/MainFixture.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace zelomar::test;

cSettings Saved()
{
    std::vector<wxString> reset;
    return cSettingsStore::Load(cMain::SettingsPath(), reset);
}

class MainSettings : public MainFixture
{
protected:
    // Opens the input-device dialog and confirms it as it opened, the device in use chosen.
    void ConfirmDevice(int32_t rate = 0)
    {
        AnswerNextModal([rate](wxDialog& shown) {
            auto& dialog = static_cast<cDlgInputDevice&>(shown);
            if (rate > 0)
                dialog.m_sampleRate = rate;
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            click.SetEventObject(dialog.m_okButton);
            dialog.m_okButton->ProcessWindowEvent(click);
        });
        Command(MenuInputDevice);
    }
};

TEST_F(MainSettings, AMissingDeviceStaysRememberedUntilTheUserPicksOne)
{
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    ASSERT_FALSE(devices.empty()) << "needs the test's sound server";
    const std::string missing = "Mikrofon Gr\xc3\xb6\xc3\x9f" "e (USB)";
    cSettings settings;
    settings.device = missing;
    ASSERT_TRUE(cSettingsStore::Save(cMain::SettingsPath(), settings));

    Open();
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), L"Einstellung zur\u00fcckgesetzt: Eingabeger\u00e4t");
    const std::string standIn = m_main->m_recorder->getDevice();
    EXPECT_NE(standIn, missing);

    // Whatever else is saved meanwhile, and a restart of the recorder on the device it has.
    MoveSlider(*m_main, 37);
    EXPECT_EQ(Saved().device, missing);
    Pick(MenuFftSizeFirst + 4);
    m_main->SetReferencePitch(440.0);
    EXPECT_EQ(Saved().level, 37);
    EXPECT_EQ(Saved().reading.fftSize, 32768u);
    EXPECT_EQ(Saved().device, missing);
    EXPECT_EQ(m_main->m_recorder->getDevice(), standIn);

    // Picked in the dialog, the device in use is the one remembered from now on.
    ConfirmDevice();
    EXPECT_EQ(Saved().device, standIn);
    EXPECT_EQ(m_main->m_recorder->getDevice(), standIn);
}

TEST_F(MainSettings, ARateTheDeviceRefusesIsToldAndTheRateBeforeStays)
{
    Open();
    ConfirmDevice(44100);
    ASSERT_EQ(m_main->m_recorder->getSampleRate(), 44100u);

    wxString message;
    AnswerNextMessage(wxID_OK, &message);
    ConfirmDevice(500000);
    EXPECT_EQ(message, L"Das Eingabeger\u00e4t nimmt die Abtastrate 500000 Hz nicht an; es bleibt bei 44100 Hz.");
    EXPECT_EQ(m_main->m_sampleRate, 44100u);
    EXPECT_EQ(m_main->m_recorder->getSampleRate(), 44100u);
    EXPECT_EQ(m_main->m_fft->m_sampleRate, 44100);
    wxFileConfig file(wxEmptyString, wxEmptyString, cMain::SettingsPath(), wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    EXPECT_EQ(file.Read("sampleRate", ""), "44100");

    // The device goes on delivering: nothing to reconnect, no trouble to tell.
    ASSERT_TRUE(PumpUntilReceived(*m_main, 3 * 44100 / 2));
    EXPECT_EQ(m_main->m_session.m_input.m_reconnects, 0);
    EXPECT_EQ(m_main->m_statusBar->GetStatusText(0), "");
}

// Counts the times a file is put in place in its folder, as the settings are: written beside
// it and renamed over it.
class Writes
{
public:
    explicit Writes(const wxString& path) : m_name(wxFileName(path).GetFullName().utf8_string())
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, wxFileName(path).GetPath().utf8_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~Writes() { close(m_fd); }

    int Count()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_count = 0;
};

bool SavedPlace(const wxRect& rect)
{
    const cSettings saved = Saved();
    return wxRect(saved.x, saved.y, saved.width, saved.height) == rect;
}

TEST_F(MainSettings, TheWindowsPlaceIsWrittenOnceItStaysPutAndWhenItCloses)
{
    Open();
    // Its place at start, written once the window stays put.
    ASSERT_TRUE(PumpUntil([&] { return SavedPlace(m_main->GetRect()); }));
    Writes writes(cMain::SettingsPath());

    // A drag: the toolkit reports each step, and nothing is written meanwhile.
    for (int step = 1; step <= 12; ++step) {
        SCOPED_TRACE(step);
        const wxRect rect(20 + 7 * step, 10 + 3 * step, 900 + 11 * step, 650 + 5 * step);
        m_main->SetSize(rect);
        ASSERT_TRUE(PumpUntil([&] { return m_main->GetRect() == rect; }));
        EXPECT_EQ(writes.Count(), 0);
    }
    const wxRect dropped = m_main->GetRect();
    EXPECT_TRUE(PumpUntil([&] { return SavedPlace(dropped); }));
    EXPECT_EQ(writes.Count(), 1);

    // Another setting written meanwhile takes the place with it.
    const wxRect moved(60, 40, 1000, 700);
    m_main->SetSize(moved);
    ASSERT_TRUE(PumpUntil([&] { return m_main->GetRect() == moved; }));
    MoveSlider(*m_main, 42);
    EXPECT_TRUE(SavedPlace(moved));
    EXPECT_EQ(Saved().level, 42);

    // Closed at once after a move, the place is not lost.
    const wxRect last(80, 50, 1024, 720);
    m_main->SetSize(last);
    ASSERT_TRUE(PumpUntil([&] { return m_main->GetRect() == last; }));
    const int before = writes.Count();
    cMain* main = m_main;
    m_main = nullptr;
    main->Close(true);
    EXPECT_TRUE(SavedPlace(last));
    EXPECT_EQ(writes.Count(), before + 1);
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(main) == wxNOT_FOUND;
    }));
}

} // namespace
