#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdint>

class cAudioRecorder;
class cFFT;
class cNoteTable;

// The main window: owns the capture settings, the recorder, the spectrum engine, the note
// table and the timer whose ticks run the measurement cycle.
class cMain : public wxFrame
{
public:
    static constexpr int kTimerId = 8128;

    cMain();
    ~cMain() override;

    // Measurement cycle (MainCycle.cpp).
    void OnTimer(wxTimerEvent& event);

    cAudioRecorder* m_recorder = nullptr;
    cFFT* m_fft = nullptr;
    cNoteTable* m_noteTable = nullptr;
    wxTimer* m_timer = nullptr;
    uint32_t m_sampleRate = 0;
    uint32_t m_fftSize = 0;

    wxDECLARE_EVENT_TABLE();
};
