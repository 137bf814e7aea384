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

    const bool withTarget = !m_analysis.m_targetRatios.empty();
    m_peakList->DeleteAllItems();
    for (const cPartial& partial : m_analysis.m_partials) {
        wxVector<wxVariant> row;
        row.push_back(wxString::FromUTF8(partial.noteText));
        row.push_back(wxString::FromUTF8(partial.frequencyText));
        row.push_back(wxString::FromUTF8(partial.centText));
        if (withTarget) {
            row.push_back(wxString::FromUTF8(partial.targetText));
            row.push_back(wxString::FromUTF8(partial.targetFrequencyText));
            row.push_back(wxString::FromUTF8(partial.targetCentText));
        }
        m_peakList->AppendItem(row);
    }
    ShowTargets();
    if (!m_analysis.m_partials.empty()) {
        const cPartial& lowest = m_analysis.m_partials.front();
        // Decided on the unrounded deviation: +4.996 is in tune though it reads +5.00.
        m_noteText->SetForegroundColour(std::fabs(lowest.cents) < 5.0 ? wxColour(0, 255, 0, 255)
                                                                        : wxColour(255, 0, 0, 255));
        m_noteText->SetLabel(wxString::FromUTF8(lowest.noteText));
        m_centText->SetLabel(wxString::FromUTF8(lowest.centText));
        // The texts change width; keep them centred above each other.
        m_peaksSizer->Layout();
    }
}

void cMain::ShowTargets()
{
    const std::vector<double>& ratios = m_analysis.m_targetRatios;
    for (std::size_t k = 0; k < m_targetTexts.size() && k + 1 < ratios.size(); ++k) {
        const double ratio = ratios[k + 1];
        const cPartial* answer = nullptr;
        for (const cPartial& partial : m_analysis.m_partials) {
            if (partial.targetRatio == ratio)
                answer = &partial;
        }
        wxStaticText* text = m_targetTexts[k];
        const wxString label = wxString::Format(L"%g\u00d7  ", ratio);
        if (answer) {
            text->SetLabel(label + wxString::FromUTF8(answer->targetCentText));
            text->SetForegroundColour(std::fabs(answer->targetCents) < 5.0 ? wxColour(0, 160, 0)
                                                                           : wxColour(255, 0, 0));
        } else {
            text->SetLabel(label + L"\u2013");
            text->SetForegroundColour(wxColour(128, 128, 128));
        }
    }
    m_peaksSizer->Layout();
}
