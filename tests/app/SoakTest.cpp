// The whole window for minutes on end: struck bars and noise flow without pause into the
// capture device while the settings change under it. Every capture that completes must be
// analysed or be emptied on purpose, and the memory must not grow once every size has been
// used.
#include "app/Main.h"
#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "plot/PlotSeries.h"
#include "support/MainDriver.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

using zelomar::test::DestroyAndWait;
using zelomar::test::Pump;
using zelomar::test::PumpUntil;

// Plays an endless stream into the null sink through pacat: a struck bar every 0.35 s, with
// a partial set of its own each time, over a bed of noise.
class Feeder
{
public:
    Feeder()
    {
        m_pipe = popen("pacat --playback --raw --format=s16le --rate=48000 --channels=1 "
                       "--latency-msec=50 -d nullsink",
                       "w");
        if (m_pipe)
            m_thread = std::thread([this] { Run(); });
    }

    ~Feeder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_pipe)
            pclose(m_pipe);
    }

    bool Running() const { return m_pipe != nullptr; }

private:
    void Run()
    {
        const int rate = 48000;
        const std::size_t period = rate * 35 / 100;
        std::vector<int16_t> block(4800);
        uint32_t noise = 12345;
        std::size_t t = 0;
        double fundamental = 440.0;
        while (!m_stop) {
            for (int16_t& s : block) {
                const std::size_t phase = t % period;
                if (phase == 0)
                    fundamental = 200.0 + static_cast<double>((t / period * 137) % 900);
                const double time = static_cast<double>(phase) / rate;
                double x = 0.0;
                for (int p = 0; p < 3; ++p) {
                    const double ratio = p == 0 ? 1.0 : (p == 1 ? 4.0 : 10.0);
                    x += std::exp(-time * (6.0 + 4.0 * p)) *
                         std::sin(2.0 * M_PI * fundamental * ratio * time) / (p + 1);
                }
                noise = noise * 1664525u + 1013904223u;
                x = 0.6 * x + 0.02 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
                s = static_cast<int16_t>(std::lround(std::fmax(-1.0, std::fmin(0.99, x)) * 32767.0));
                ++t;
            }
            if (fwrite(block.data(), sizeof(int16_t), block.size(), m_pipe) != block.size())
                return;
        }
    }

    FILE* m_pipe = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

TEST(Soak, EveryCaptureIsAnalysedWhileSettingsChange)
{
    Feeder feeder;
    ASSERT_TRUE(feeder.Running());
    auto* main = new cMain();
    main->Show();
    ASSERT_TRUE(zelomar::test::PumpUntilDrawn(*main));

    // What the toolkit does when the user picks an item: radio items get the mark, check
    // items toggle it, then the command goes out.
    auto command = [&](int id) {
        main->m_menuBar->Check(id, !main->m_menuBar->IsChecked(id) || main->m_menuBar->FindItem(id)->IsRadio());
        zelomar::test::SendMenu(*main, id);
    };
    auto slide = [&](int value) { zelomar::test::MoveSlider(*main, value); };

    // Every capture the trigger completes is shown by the cycle, dropped by it (too short
    // for a spectrum), or emptied by the restart of a change of size before it was taken.
    int analysed = 0, analysedAtSize = 0;
    uint64_t shownBefore = main->m_capturesShown;
    auto settle = [&] {
        const uint64_t shown = main->m_capturesShown;
        analysed += static_cast<int>(shown - shownBefore);
        analysedAtSize += static_cast<int>(shown - shownBefore);
        shownBefore = shown;
    };

    slide(5);
    std::vector<long> resident;
    const int windows[] = {MenuWindowRectangular, MenuWindowHamming, MenuWindowHann};
    int step = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (int id = MenuFftSizeFirst; id <= MenuFftSizeLast; ++id, ++step) {
            command(id);
            command(windows[step % 3]);
            command(MenuViewLiveAudio + step % 2);  // hide one plot group, show it again below
            slide(3 + step % 6);
            // At least two seconds at each size, and at least one capture.
            analysedAtSize = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            EXPECT_TRUE(PumpUntil([&] {
                settle();
                return analysedAtSize >= 1 && std::chrono::steady_clock::now() > until;
            }, std::chrono::seconds(40))) << "no capture analysed at FFT size " << main->m_fftSize;
            command(MenuViewLiveAudio + step % 2);
        }
        resident.push_back(ResidentKiB());
        std::printf("pass %d: %d captures analysed, resident %ld KiB\n", pass + 1, analysed,
                    resident.back());
    }
    // Counted with the capture thread at rest: nothing completes while they are read.
    main->m_timer->Stop();
    main->m_recorder->stop();
    const auto [completed, discarded] = main->m_recorder->Completed();
    const uint64_t waiting = main->m_recorder->HasCapture() ? 1 : 0;
    EXPECT_EQ(completed, main->m_capturesShown + main->m_capturesDropped + discarded + waiting);
    EXPECT_EQ(main->m_capturesDropped, 0u);
    EXPECT_GE(analysed, 30);
#ifndef ZELOMAR_SANITIZED
    // The first pass is the warm-up that grows every buffer to the largest size.
    for (std::size_t pass = 2; pass < resident.size(); ++pass)
        EXPECT_LE(resident[pass], resident[1] * 105 / 100) << "pass " << pass + 1;
#endif
    EXPECT_TRUE(DestroyAndWait(main));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelomar::test::StartToolkit(argc, argv);
    return RUN_ALL_TESTS();
}
