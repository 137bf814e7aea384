#include "app/App.h"
#include "app/Main.h"
#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/window.h>

namespace {

using zelomar::test::Pump;
using zelomar::test::PumpUntil;

cApp& App()
{
    return *static_cast<cApp*>(wxTheApp);
}

// Destroys the window the way the toolkit does after a close, and waits until it is gone.
void CloseMainWindow(cApp& app)
{
    wxWindow* frame = app.m_mainWindow;
    frame->Close(true);
    ASSERT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return wxTopLevelWindows.IndexOf(frame) == wxNOT_FOUND;
    }));
    app.m_mainWindow = nullptr;
}

TEST(Main, StartsWithItsSettingsAndStaysResponsive)
{
    cApp& app = App();
    EXPECT_EQ(app.m_mainWindow, nullptr);
    ASSERT_TRUE(app.OnInit());
    cMain* main = app.m_mainWindow;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(main->GetTitle(), "Zelomar");
    EXPECT_EQ(main->GetName(), "frame");
    EXPECT_EQ(main->GetMinSize(), wxSize(800, 600));
    EXPECT_GE(main->GetSize().GetWidth(), 800);
    EXPECT_GE(main->GetSize().GetHeight(), 600);

    EXPECT_EQ(main->m_sampleRate, 48000u);
    EXPECT_EQ(main->m_fftSize, 65536u);
    EXPECT_EQ(main->m_noteTable->m_referencePitch, 442.0);
    EXPECT_EQ(main->m_fft->m_sampleRate, 48000);
    EXPECT_EQ(main->m_fft->m_fftSize, 65536u);
    ASSERT_EQ(main->m_fft->m_window.size(), 65536u);
    EXPECT_EQ(main->m_fft->m_window[0], 0.0f);  // Hann
    EXPECT_EQ(main->m_recorder->m_captureLength, 65536);
    EXPECT_EQ(main->m_recorder->m_threshold.load(), 0.5f);
    EXPECT_EQ(main->m_timer->GetId(), cMain::kTimerId);
    EXPECT_EQ(main->m_timer->GetInterval(), 10);
    EXPECT_TRUE(main->m_timer->IsRunning());
    EXPECT_FALSE(main->m_timer->IsOneShot());

    // The timer ticks into the window while the event loop runs.
    int ticks = 0;
    main->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) { ++ticks; event.Skip(); });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }, std::chrono::seconds(5)));

    CloseMainWindow(app);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelomar::test::StartToolkit(argc, argv, new cApp);
    return RUN_ALL_TESTS();
}
