#include "app/Main.h"

#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "plot/PlotSeries.h"
#include "project/Project.h"

#include <wx/fileconf.h>
#include <wx/msgdlg.h>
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

    m_sampleRate = cAudioRecorder::kDefaultSampleRate;
    m_fftSize = FftSizeOfItem(MenuFftSize65536);

    m_noteTable = std::make_unique<cNoteTable>(m_referencePitch);

    m_fft = std::make_unique<cFFT>(static_cast<int32_t>(m_sampleRate), m_fftSize);
    m_fft->SetWindow(cFFT::Hann);

    m_recorder = std::make_unique<cAudioRecorder>();
    m_recorder->m_captureLength = static_cast<int32_t>(m_fftSize);
    m_recorder->m_threshold = kDefaultLevel;

    BuildLayout();
    SetUpPlots();
    ShowDetectorRange();
    LoadSettings();

    // The recorder starts only once the whole window exists, and the timer last, so the
    // first tick finds every member in place.
    if (!m_recorder->start(m_sampleRate) && m_sampleRate != cAudioRecorder::kDefaultSampleRate) {
        // A remembered rate the device refuses; where the default works, that is what it was.
        const uint32_t remembered = m_sampleRate;
        m_sampleRate = cAudioRecorder::kDefaultSampleRate;
        if (m_recorder->start(m_sampleRate)) {
            RebuildEngine();
            wxCommandEvent none;
            OnMenuRetriggerAfterTail(none);
            UpdateLevelLine(static_cast<float>(m_levelSlider->GetValue() / 100.0));
            m_settingsReset.push_back("Abtastrate");
        } else {
            m_sampleRate = remembered;
        }
    }
    if (!m_settingsReset.empty()) {
        wxString names;
        for (const wxString& name : m_settingsReset)
            names += (names.empty() ? "" : ", ") + name;
        m_statusBar->SetStatusText(L"Einstellung zurückgesetzt: " + names, 0);
    }

    m_timer = std::make_unique<wxTimer>(this, kTimerId);
    m_timer->Start(kTimerInterval, wxTIMER_CONTINUOUS);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { SaveSettings(); event.Skip(); });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) { SaveSettings(); event.Skip(); });
}

cMain::~cMain()
{
    // Nothing is saved any more while the members go.
    m_config.reset();
    m_timer->Stop();

    for (int id : m_boundMenuIds)
        Disconnect(id, wxEVT_MENU);

    // The timer goes before the recorder, and the recorder stops its capture thread before
    // anything it could reach is gone.
    m_timer.reset();
    m_recorder.reset();
}

void cMain::ShowError(const std::string& message)
{
    wxMessageBox(wxString::FromUTF8(message), "Zelomar", wxOK | wxICON_ERROR, this);
}
