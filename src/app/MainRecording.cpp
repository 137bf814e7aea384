// Recordings on disk: the first strike of a sound file shown as if captured, and the
// capture shown written as a WAV file.
#include "app/Main.h"

#include "audio/SoundFile.h"
#include "dsp/FFT.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

const char* const kSoundFiles =
    "Tondateien (*.wav;*.flac;*.ogg;*.aiff;*.aif)|*.wav;*.WAV;*.flac;*.FLAC;*.ogg;*.OGG;*.aiff;*.aif"
    "|Alle Dateien|*";

}  // namespace

// Takes the trigger level and the FFT size from the window, as a live capture would. The strike is
// read into a local buffer, so any result other than Caught leaves m_capture and the display as
// they were.
bool cMain::OpenRecording(const wxString& path)
{
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    // Undoes the slider's scale of hundredths: position 35 gives 0.35.
    const auto level = static_cast<float>(m_levelSlider->GetValue() / 100.0);
    if (cSoundFile::ReadFirstStrike(path.utf8_string(), level, m_fftSize, capture, rate, message) !=
        cSoundFile::Caught) {
        ShowError(message);
        return false;
    }
    // The file's own rate; everything else as set in the window.
    cFFT fft(static_cast<int32_t>(rate), m_fftSize);
    fft.SetWindow(m_fft->m_windowType);
    // Swapping avoids copying the samples; the previous capture is freed with the local buffer.
    m_capture.swap(capture);
    ShowCapture(rate, fft, *m_noteTable, m_analysis);
    return true;
}

// Writes with m_shown.rate, not m_sampleRate: a capture from a file recorded at 44100 Hz would
// play at the wrong speed and pitch if it were labelled with a device rate of 48000.
bool cMain::SaveRecording(const wxString& path)
{
    if (!m_shown.valid) {
        ShowError("Es wird kein Anschlag angezeigt, der gespeichert werden könnte.");
        return false;
    }
    std::string message;
    if (!cSoundFile::Write(path.utf8_string(), m_capture, m_shown.rate, message)) {
        ShowError(message);
        return false;
    }
    return true;
}

void cMain::OnMenuOpenRecording(wxCommandEvent&)
{
    wxFileDialog dialog(this, L"Aufnahme öffnen", "", "", kSoundFiles, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        OpenRecording(dialog.GetPath());
}

void cMain::OnMenuSaveRecording(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Aufnahme speichern", "", "", "WAV-Dateien (*.wav)|*.wav",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxFileName name(dialog.GetPath());
    if (name.GetExt().empty())
        name.SetExt("wav");
    SaveRecording(name.GetFullPath());
}
