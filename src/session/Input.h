#pragma once

#include "audio/AudioRecorder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The live input, without a window: the recorder on its device and rate, the trigger level,
// the hold-off after a capture, and the watch that starts a silent device again and falls
// back to the default one when the device asked for stays gone.
class cInput
{
public:
    cInput();
    ~cInput();

    // The trigger level, 0 .. 1 of full scale.
    void SetLevel(double level);
    // After a capture, no trigger before 100 ms below the level at the rate in use.
    void SetHoldOff(bool on);
    // Stops the recorder and starts it again on `device` (empty: the one it has, and
    // m_device stays) at `rate` for captures of `length` samples; false when the device
    // refuses.
    bool Restart(const std::string& device, uint32_t rate, uint32_t length);
    // The device watch; every tick.
    void Tick();

    static constexpr std::chrono::seconds kSilentDevice{1};
    static constexpr std::chrono::seconds kReconnectInterval{2};
    // A device missing from the list for this long is gone for good: the default one is used.
    static constexpr std::chrono::seconds kDeviceGone{10};
    static const char kSilentText[];

    // m_problem changed.
    std::function<void()> m_onProblem;
    // What is wrong with the input (UTF-8); empty while samples flow from the device asked for.
    std::string m_problem;
    // The device asked for: kept through a fallback to the default one.
    std::string m_device;
    // Attempts to start a silent device again.
    int m_reconnects = 0;
    bool m_holdOff = false;

    std::unique_ptr<cAudioRecorder> m_recorder;
    uint32_t m_sampleRate = cAudioRecorder::kDefaultSampleRate;

private:
    void Watch(std::chrono::steady_clock::time_point now);
    void Reconnect(std::chrono::steady_clock::time_point now);
    void SetProblem(const std::string& text);

    // Samples are expected: a start was asked for.
    bool m_listening = false;
    uint64_t m_lastReceived = 0;
    std::chrono::steady_clock::time_point m_lastSamples;
    std::chrono::steady_clock::time_point m_lastAttempt;
    std::chrono::steady_clock::time_point m_silentSince;
};
