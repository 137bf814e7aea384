#include "app/Main.h"

#include "app/MenuId.h"

#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/PeakDetector.h"
#include "plot/LevelMeter.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"

#include <algorithm>
#include <cmath>

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    UpdateLiveFeedback();

    // Taking the capture re-arms the recorder.
    if (!m_recorder->TakeCapture(m_incoming))
        return;
    // A capture cut short by a change of settings has too few samples for a spectrum; the
    // capture shown stays as it is.
    if (m_incoming.size() < m_fftSize)
        return;
    m_capture.swap(m_incoming);
    // A recorder that never started reports no rate; the configured one is the one asked for.
    const unsigned rate = m_recorder->getSampleRate();
    ShowCapture(rate != 0 ? rate : m_sampleRate, *m_fft, *m_noteTable, m_analysis);
}

void cMain::ShowCapture(uint32_t rate, cFFT& fft, const cNoteTable& notes, cAnalysis& analysis)
{
    const std::size_t n = m_capture.size();
    const double dt = 1.0 / static_cast<double>(rate);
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

    analysis.Run(m_capture, fft, notes);
    const std::vector<double>& spectrum = analysis.m_spectrum;
    const double binWidth = fft.m_binWidth;

    // A bar whose strongest partial lies below what the detector tests shows a weak upper
    // partial or noise as its note; say so. Bins up to 20 Hz (a DC offset) do not count.
    std::size_t strongest = 0;
    for (std::size_t m = static_cast<std::size_t>(20.0 / binWidth) + 1; m < spectrum.size(); ++m) {
        if (strongest == 0 || spectrum[m] > spectrum[strongest])
            strongest = m;
    }
    const uint32_t firstTested = cPeakDetector(cPeakDetector::kDefaultSpan, 0.0).FirstTestedBin();
    m_statusBar->SetStatusText(
        strongest != 0 && strongest < firstTested
            ? wxString::Format(L"Stärkster Teilton unter %.0f Hz \u2013 größere FFT wählen",
                               firstTested * binWidth)
            : wxString(),
        0);
    std::vector<std::pair<double, double>>& points = m_fftSeries->m_points;
    points.resize(spectrum.size());
    for (std::size_t m = 0; m < spectrum.size(); ++m)
        points[m] = {static_cast<double>(m) * binWidth, spectrum[m]};
    m_fftSeries->PointsChanged();
    m_fftSeries->m_xMin = 1.0;
    m_fftSeries->m_xMax = 100000.0;
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);

    const bool withTarget = !analysis.m_targetRatios.empty();
    if (withTarget != (m_peakList->GetColumnCount() > 3))
        SetUpPeakColumns(withTarget);
    m_peakList->DeleteAllItems();
    for (const cPartial& partial : analysis.m_partials) {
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
    m_shown = {true, rate, fft.m_fftSize, fft.m_windowType, notes.m_referencePitch,
               analysis.m_targetRatios, analysis.m_fineFrequency, analysis.m_levelFloor,
               analysis.m_partials};
    m_menuFile->Enable(MenuSave, true);
    m_menuFile->Enable(MenuSaveRecording, true);
    // Computed only while it can be seen; otherwise once it is shown again.
    m_waterfallStale = true;
    if (m_mainSizer->IsShown(m_waterfallSizer))
        ShowWaterfall();
    ShowTargets();
    if (!analysis.m_partials.empty()) {
        const cPartial& lowest = analysis.m_partials.front();
        // Decided on the unrounded deviation: +4.996 is in tune though it reads +5.00.
        m_noteText->SetForegroundColour(std::fabs(lowest.cents) < 5.0 ? wxColour(0, 255, 0, 255)
                                                                        : wxColour(255, 0, 0, 255));
        m_noteText->SetLabel(wxString::FromUTF8(lowest.noteText));
        m_centText->SetLabel(wxString::FromUTF8(lowest.centText));
        // The texts change width; keep them centred above each other.
        m_peaksSizer->Layout();
    }
}

void cMain::ShowWaterfall()
{
    if (!m_shown.valid)
        return;
    m_waterfall->m_xMin = m_fftPlot->m_xMin;
    m_waterfall->m_xMax = m_fftPlot->m_xMax;
    m_waterfall->m_sonogram.Run(m_capture, m_shown.rate, m_shown.window);
    m_waterfall->SonogramChanged(static_cast<double>(m_capture.size()) / m_shown.rate);
    m_waterfallStale = false;
}

void cMain::ShowTargets()
{
    const std::vector<double>& ratios = m_analysis.m_targetRatios;
    for (std::size_t k = 0; k < m_targetTexts.size() && k + 1 < ratios.size(); ++k) {
        const double ratio = ratios[k + 1];
        const cPartial* answer = nullptr;
        for (const cPartial& partial : m_shown.partials) {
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

void cMain::UpdateLiveFeedback()
{
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_lastTick).count();
    m_lastTick = now;
    m_inputMeter->Feed(m_recorder->m_inputPeak.load(std::memory_order_relaxed), seconds);

    const uint32_t length = static_cast<uint32_t>(m_recorder->m_captureLength);
    const uint32_t collected = std::min(m_recorder->m_collected.load(std::memory_order_relaxed), length);
    if (m_captureProgress->GetRange() != static_cast<int>(length))
        m_captureProgress->SetRange(static_cast<int>(length));
    if (m_captureProgress->GetValue() != static_cast<int>(collected))
        m_captureProgress->SetValue(static_cast<int>(collected));
    const wxString text =
        collected == 0 ? wxString(L"Warte auf Anschlag …")
                       : wxString::Format(L"Aufnahme: noch %.1f s",
                                          (length - collected) / static_cast<double>(m_sampleRate));
    if (m_progressText->GetLabel() != text)
        m_progressText->SetLabel(text);
}

void cMain::ShowDetectorRange()
{
    const cPeakDetector detector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor);
    const double binWidth = m_fft->m_binWidth;
    m_statusBar->SetStatusText(
        wxString::Format(L"Teiltöne %.0f \u2013 %.0f Hz", detector.FirstTestedBin() * binWidth,
                         detector.LastTestedBin(m_fftSize / 2) * binWidth),
        1);
}

void cMain::OnPeaksResized(wxSizeEvent& event)
{
    event.Skip();
    // The group's share of the window, not its height itself: that also grows with the
    // fonts set here, and would not come back when the window shrinks again.
    int groups = 1;
    for (wxStaticBoxSizer* group : {m_liveAudioSizer, m_fftSizer, m_waterfallSizer, m_projectSizer})
        groups += m_mainSizer->IsShown(group) ? 1 : 0;
    const double share = GetClientSize().GetHeight() / static_cast<double>(groups);
    const double scale = std::clamp(share / FromDIP(kPeaksReferenceShare), 0.6, 4.0);
    const int note = static_cast<int>(std::lround(52 * scale));
    if (m_noteText->GetFont().GetPointSize() == note)
        return;
    auto resize = [](wxWindow* window, int points) {
        wxFont font = window->GetFont();
        font.SetPointSize(points);
        window->SetFont(font);
    };
    resize(m_noteText, note);
    resize(m_centText, static_cast<int>(std::lround(20 * scale)));
    for (wxStaticText* text : m_targetTexts)
        resize(text, static_cast<int>(std::lround(16 * scale)));
    CallAfter([this] { m_peaksSizer->Layout(); });
}
