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
    // Stops the recorder and starts it again on `device` (empty: the one it has) at `rate`
    // for captures of `length` samples; false when the device refuses.
    bool Restart(const std::string& device, uint32_t rate, uint32_t length);
    // The meter and the progress, every tick.
    void Tick();

    // The user moved the slider to this many hundredths.
    std::function<void(int)> m_onLevelMoved;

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

    std::chrono::steady_clock::time_point m_lastTick = std::chrono::steady_clock::now();
};
