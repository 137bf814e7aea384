// Capture through a real sound server: the default capture device is the monitor of the
// test's null sink, and paplay plays into that sink.
#include "audio/AudioRecorder.h"
#include "support/Audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <thread>

namespace {

using zelomar::test::PlayWav;
using zelomar::test::StruckBar;
using zelomar::test::TempPath;
using zelomar::test::WriteWav;

// Polls `done` until it holds or the timeout passes.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(AudioCapture, PlayedStrikeArrivesWholeAndAlignedAtTheTrigger)
{
    const int rate = 48000;
    std::vector<int16_t> played = StruckBar({523.0, 2092.0, 5230.0}, 0.9, rate, rate / 2, rate);
    // The full negative end of the scale must come through unchanged too.
    played[rate / 2 + 4000] = -32768;
    const std::string path = TempPath("strike.wav");
    WriteWav(path, played, rate);

    cAudioRecorder recorder;
    recorder.m_captureLength = 8192;
    recorder.m_threshold = 0.5f;
    ASSERT_TRUE(recorder.start(rate)) << "no capture device: is the test's sound server running?";
    EXPECT_EQ(recorder.getSampleRate(), static_cast<unsigned>(rate));
    // Let the ring fill with the silence before the strike.
    ASSERT_TRUE(WaitUntil([&] { return recorder.m_received.load() >= 8192 + 4800; }));
    ASSERT_TRUE(PlayWav(path));
    std::vector<double> capture;
    ASSERT_TRUE(WaitUntil([&] { return recorder.TakeCapture(capture); }));
    recorder.stop();
    std::remove(path.c_str());
    ASSERT_EQ(capture.size(), 8192u);

    std::size_t trigger = 0;
    while (std::abs(played[trigger] / 32768.0) < 0.5)
        ++trigger;
    const std::size_t preTrigger = 819;  // 8192 * 0.1, with silence enough before the strike
    ASSERT_GE(trigger, preTrigger);
    for (std::size_t i = 0; i < capture.size(); ++i)
        ASSERT_EQ(capture[i], played[trigger - (preTrigger - 1) + i] / 32768.0) << i;
}

TEST(AudioCapture, TheMeterReadsThePeakOfThePlayedBlocks)
{
    // A tone at 0.3 of full scale: its peak sample is the 16-bit value nearest 0.3.
    const int rate = 48000;
    std::vector<int16_t> tone(rate);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(std::lround(0.3 * 32768.0 * std::sin(2.0 * M_PI * 500.0 * static_cast<double>(i) / rate)));
    const std::string path = TempPath("tone.wav");
    WriteWav(path, tone, rate);

    cAudioRecorder recorder;
    recorder.m_threshold = 1.01f;  // no capture: only the meter counts here
    ASSERT_TRUE(recorder.start(rate));
    EXPECT_TRUE(WaitUntil([&] { return recorder.m_inputPeak.load() == 0.0f; })) << "silence";
    std::thread player([&] { PlayWav(path); });
    // The first block of the tone may hold less than a period, so its peak may fall short:
    // wait for the meter to reach the tone's peak, then check it does not overshoot.
    float loudest = 0.0f;
    EXPECT_TRUE(WaitUntil([&] {
        loudest = std::max(loudest, recorder.m_inputPeak.load());
        return loudest >= 0.3f - 1.0f / 32768.0f;
    }));
    player.join();
    std::remove(path.c_str());
    EXPECT_NEAR(loudest, 0.3f, 1.0f / 32768.0f);
    EXPECT_TRUE(WaitUntil([&] { return recorder.m_inputPeak.load() == 0.0f; })) << "silence again";
    recorder.stop();
}

TEST(AudioCapture, DefaultDeviceIsListed)
{
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    ASSERT_FALSE(devices.empty());
    EXPECT_EQ(devices.front(), sf::SoundRecorder::getDefaultDevice());
}

} // namespace
