#include "app/Main.h"

#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/PeakDetector.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"

#include <cmath>

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();

    {
        // Taking the capture re-arms the recorder; the lock is held for the copy only.
        std::lock_guard<std::mutex> guard(m_recorder->m_lock);
        if (!m_recorder->m_captureReady)
            return;
        m_capture.assign(m_recorder->m_captureBuffer.begin(), m_recorder->m_captureBuffer.end());
        m_recorder->m_captureBuffer.clear();
        m_recorder->m_captureReady = false;
    }
    // A capture cut short by a change of settings has too few samples for a spectrum.
    if (m_capture.size() < m_fftSize)
        return;

    const std::size_t n = m_capture.size();
    // A recorder that never started reports no rate; the configured one is the one asked for.
    const unsigned rate = m_recorder->getSampleRate();
    const double dt = 1.0 / static_cast<double>(rate != 0 ? rate : m_sampleRate);
    m_points.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_points[i] = {static_cast<double>(i) * dt, m_capture[i]};
    m_liveAudioSeries->SetPoints(m_points);
    m_liveAudioSeries->m_yMin = -1.0;
    m_liveAudioSeries->m_yMax = 1.0;
    m_liveAudioSeries->m_xMin = 0.0;
    m_liveAudioSeries->m_xMax = static_cast<double>(n) * dt;
    m_liveAudioPlot->ReplaceSeries(0, *m_liveAudioSeries);

    UpdateLevelLine(static_cast<float>(m_levelSlider->GetValue() / 100.0));

    m_fft->ComputeSpectrum(m_capture, m_spectrum);
    const double binWidth = m_fft->m_binWidth;
    m_points.resize(m_spectrum.size());
    for (std::size_t m = 0; m < m_spectrum.size(); ++m)
        m_points[m] = {static_cast<double>(m) * binWidth, m_spectrum[m]};
    m_fftSeries->SetPoints(m_points);
    m_fftSeries->m_xMin = 1.0;
    m_fftSeries->m_xMax = 100000.0;
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);

    const std::vector<cPeak> peaks = cPeakDetector(128, 4.0).FindPeaks(m_spectrum);
    m_peakList->DeleteAllItems();
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const double f = peaks[k].bin * binWidth;
        const cNote note = m_noteTable->NearestNote(f);
        const double cents = m_noteTable->Cents(f, note);
        const wxString name = wxString::Format("%s", note.name);
        const wxString centText = wxString::Format("%+2.2f Cent", cents);
        wxVector<wxVariant> row;
        row.push_back(name);
        row.push_back(wxString::Format("%4.2f Hz", f));
        row.push_back(centText);
        m_peakList->AppendItem(row);
        if (k == 0) {
            // Decided on the unrounded deviation: +4.996 is in tune though it reads +5.00.
            m_noteText->SetForegroundColour(std::fabs(cents) < 5.0 ? wxColour(0, 255, 0, 255)
                                                                    : wxColour(255, 0, 0, 255));
            m_noteText->SetLabel(name);
            m_centText->SetLabel(centText);
            // The texts change width; keep them centred above each other.
            m_peaksSizer->Layout();
        }
    }
}
