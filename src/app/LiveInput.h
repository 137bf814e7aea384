#pragma once

#include "audio/AudioRecorder.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class cLevelMeter;

// The live input: the recorder on its device and rate, the trigger level with its slider,
// the hold-off after a capture, the input meter and the progress of the capture under way.
class cLiveInput
{
public:
    // The controls go into `box`, the waveform's group.
    explicit cLiveInput(wxWindow* box);
    ~cLiveInput();

    // The level in hundredths of full scale: the slider, its text, the recorder and meter.
    void SetLevel(int percent);
    // After a capture, no trigger before 100 ms below the level at `rate`.
    void SetHoldOff(bool on, uint32_t rate);
    // Stops the recorder and starts it again on `device` (empty: the one it has, and
    // m_device stays) at `rate` for captures of `length` samples; false when the device refuses.
    bool Restart(const std::string& device, uint32_t rate, uint32_t length);
    // The meter, the progress and the device watch, every tick.
    void Tick();

    static constexpr std::chrono::seconds kSilentDevice{1};
    static constexpr std::chrono::seconds kReconnectInterval{2};
    // A device missing from the list for this long is gone for good: the default one is used.
    static constexpr std::chrono::seconds kDeviceGone{10};

    // The user moved the slider to this many hundredths.
    std::function<void(int)> m_onLevelMoved;
    // m_deviceProblem changed.
    std::function<void()> m_onDeviceProblem;

    // What is wrong with the input, for the status line; empty while samples flow from the
    // device asked for.
    wxString m_deviceProblem;
    // The device asked for: kept through a fallback to the default one, for the settings.
    std::string m_device;
    // Attempts to start a silent device again.
    int m_reconnects = 0;

    std::unique_ptr<cAudioRecorder> m_recorder;
    uint32_t m_sampleRate = cAudioRecorder::kDefaultSampleRate;
    wxSizer* m_levelColumn = nullptr;
    wxSizer* m_progressRow = nullptr;
    wxSlider* m_levelSlider = nullptr;
    wxStaticText* m_levelText = nullptr;
    cLevelMeter* m_inputMeter = nullptr;
    wxGauge* m_captureProgress = nullptr;
    wxStaticText* m_progressText = nullptr;

private:
    void OnSlider(wxCommandEvent& event);
    void Watch(std::chrono::steady_clock::time_point now);
    void Reconnect(std::chrono::steady_clock::time_point now);
    void SetDeviceProblem(const wxString& text);

    std::chrono::steady_clock::time_point m_lastTick = std::chrono::steady_clock::now();
    // Samples are expected: a start was asked for.
    bool m_listening = false;
    uint64_t m_lastReceived = 0;
    std::chrono::steady_clock::time_point m_lastSamples;
    std::chrono::steady_clock::time_point m_lastAttempt;
    std::chrono::steady_clock::time_point m_silentSince;
};
