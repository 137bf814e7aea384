#include "app/Main.h"

#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "plot/PlotSeries.h"

#include <wx/settings.h>

wxBEGIN_EVENT_TABLE(cMain, wxFrame)
    EVT_TIMER(cMain::kTimerId, cMain::OnTimer)
wxEND_EVENT_TABLE()

cMain::cMain()
    : wxFrame(nullptr, wxID_ANY, "Zelomar", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame")
{
    SetSizeHints(800, 600);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));

    m_sampleRate = 48000;
    m_fftSize = 65536;

    m_noteTable = new cNoteTable(442.0);

    m_fft = new cFFT(static_cast<int32_t>(m_sampleRate), m_fftSize);
    m_fft->SetWindow(cFFT::Rectangular);
    m_fft->SetWindow(cFFT::Hann);

    m_recorder = new cAudioRecorder();
    m_recorder->m_captureLength = static_cast<int32_t>(m_fftSize);
    m_recorder->m_threshold = 0.5f;

    BuildLayout();
    SetUpPlots();

    // The recorder starts only once the whole window exists, and the timer last, so the
    // first tick finds every member in place.
    m_recorder->start(m_sampleRate);

    m_timer = new wxTimer(this, kTimerId);
    m_timer->Start(10, wxTIMER_CONTINUOUS);
}

cMain::~cMain()
{
    m_timer->Stop();

    for (int id : {1004, 1101, 1120, 1121, 1122, 1201, 1202, 1203, static_cast<int>(wxID_ABOUT)})
        Disconnect(id, wxEVT_MENU);
    for (int id = 1110; id <= 1119; ++id)
        Disconnect(id, wxEVT_MENU);

    delete m_timer;
    delete m_recorder;  // stops its capture thread first
    delete m_fft;
    delete m_noteTable;
    delete m_liveAudioSeries;
    delete m_levelSeries;
    delete m_fftSeries;
    delete m_fftSecondSeries;
}
