#include "app/Main.h"

#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"

#include <cmath>

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();

    // Taking the capture re-arms the recorder.
    if (!m_recorder->TakeCapture(m_capture))
        return;
    // A capture cut short by a change of settings has too few samples for a spectrum.
    if (m_capture.size() < m_fftSize)
        return;

    const std::size_t n = m_capture.size();
    // A recorder that never started reports no rate; the configured one is the one asked for.
    const unsigned rate = m_recorder->getSampleRate();
    const double dt = 1.0 / static_cast<double>(rate != 0 ? rate : m_sampleRate);
    std::vector<std::pair<double, double>>& wave = m_liveAudioSeries->m_points;
    wave.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        wave[i] = {static_cast<double>(i) * dt, m_capture[i]};
    m_liveAudioSeries->PointsChanged();
    m_liveAudioSeries->m_yMin = -1.0;
    m_liveAudioSeries->m_yMax = 1.0;
    m_liveAudioSeries->m_xMin = 0.0;
    m_liveAudioSeries->m_xMax = static_cast<double>(n) * dt;
    m_liveAudioPlot->ReplaceSeries(0, *m_liveAudioSeries);

    UpdateLevelLine(static_cast<float>(m_levelSlider->GetValue() / 100.0));

    m_analysis.Run(m_capture, *m_fft, *m_noteTable);
    const std::vector<double>& spectrum = m_analysis.m_spectrum;
    const double binWidth = m_fft->m_binWidth;
    std::vector<std::pair<double, double>>& points = m_fftSeries->m_points;
    points.resize(spectrum.size());
    for (std::size_t m = 0; m < spectrum.size(); ++m)
        points[m] = {static_cast<double>(m) * binWidth, spectrum[m]};
    m_fftSeries->PointsChanged();
    m_fftSeries->m_xMin = 1.0;
    m_fftSeries->m_xMax = 100000.0;
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);

    m_peakList->DeleteAllItems();
    for (const cPartial& partial : m_analysis.m_partials) {
        wxVector<wxVariant> row;
        row.push_back(wxString(partial.noteText));
        row.push_back(wxString(partial.frequencyText));
        row.push_back(wxString(partial.centText));
        m_peakList->AppendItem(row);
    }
    if (!m_analysis.m_partials.empty()) {
        const cPartial& lowest = m_analysis.m_partials.front();
        // Decided on the unrounded deviation: +4.996 is in tune though it reads +5.00.
        m_noteText->SetForegroundColour(std::fabs(lowest.cents) < 5.0 ? wxColour(0, 255, 0, 255)
                                                                        : wxColour(255, 0, 0, 255));
        m_noteText->SetLabel(lowest.noteText);
        m_centText->SetLabel(lowest.centText);
        // The texts change width; keep them centred above each other.
        m_peaksSizer->Layout();
    }
}
