#pragma once

#include "session/Input.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class cLevelMeter;

// The live input's controls: the level slider with its text, the input meter and the
// progress of the capture under way, over the session's input (cInput), which holds the
// recorder, its device and rate, the hold-off and the device watch.
class cLiveInput
{
public:
    // The controls go into `box`, the waveform's group.
    cLiveInput(wxWindow* box, cInput& input);
    ~cLiveInput();

    // The level in hundredths of full scale: the slider, its text, the recorder and meter.
    void SetLevel(int percent);
    void SetHoldOff(bool on) { m_input.SetHoldOff(on); }
    bool Restart(const std::string& device, uint32_t rate, uint32_t length)
    {
        return m_input.Restart(device, rate, length);
    }
    // The meter and the progress, every tick; the device watch is the session's.
    void Tick();
    // What is wrong with the input, for the status line; empty while samples flow from the
    // device asked for.
    wxString DeviceProblem() const { return wxString::FromUTF8(m_input.m_problem); }

    // The user moved the slider to this many hundredths.
    std::function<void(int)> m_onLevelMoved;

    cInput& m_input;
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
