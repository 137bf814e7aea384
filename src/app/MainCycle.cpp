// The measurement cycle and the strike shown: every display is drawn from it.
#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/LiveInput.h"
#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "dsp/PeakDetector.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    m_live->Tick();

    // Taking the capture re-arms the recorder.
    if (!m_recorder->TakeCapture(m_incoming)) {
        ShowProvisional();
        return;
    }
    // A capture cut short by a change of settings has too few samples for a spectrum; the
    // capture shown stays as it is.
    if (m_incoming.size() < m_fftSize) {
        ++m_capturesDropped;
        DropProvisional();
        return;
    }
    m_capture.swap(m_incoming);
    m_enginePending = false;
    ++m_capturesShown;
    ShowCapture(ReadingInUse(), 0);
}

void cMain::ShowProvisional()
{
    // A provisional reading goes with its capture: emptied by a restart, or forgotten with a
    // lost device.
    if (m_provisionalShown && !m_recorder->StillCapturing(m_provisionalOf))
        DropProvisional();
    const cReadingSettings settings = ReadingInUse();
    if (!m_settings.provisional || !settings.fineFrequency ||
        !m_recorder->CopyStart(cAnalysis::kProvisionalLength, m_provisionalOf, m_provisional))
        return;
    cReader& reader = ReaderFor(settings);
    reader.ReadProvisional(m_provisional);
    m_reading->Show(settings, reader.m_analysis.m_partials, cStrikeTrigger::Clipped(m_provisional));
    m_provisionalShown = true;
    EnableSaving();
    ShowStatus();
}

void cMain::DropProvisional()
{
    if (!m_provisionalShown)
        return;
    m_provisionalShown = false;
    if (m_shown.valid)
        m_reading->Show(m_shown.settings, m_shown.partials, m_shown.overdriven);
    else
        m_reading->Clear(ReadingInUse());
    EnableSaving();
    ShowStatus();
}

void cMain::EnableSaving()
{
    // Only the strike shown is stored or saved, not a provisional reading in its place; and
    // nothing of a strike without partials is stored (the status line says there are none).
    const bool whole = m_shown.valid && !m_provisionalShown;
    m_menuFile->Enable(MenuSave, whole && !m_shown.partials.empty());
    m_menuFile->Enable(MenuSaveRecording, whole);
}

cReader& cMain::ReaderFor(const cReadingSettings& settings)
{
    if (settings == m_reader.m_settings)
        return m_reader;
    if (!m_otherReader)
        m_otherReader = std::make_unique<cReader>(settings);
    else
        m_otherReader->Apply(settings);
    return *m_otherReader;
}

void cMain::ShowCapture(const cReadingSettings& settings, int64_t storedId)
{
    m_provisionalShown = false;
    const std::size_t n = m_capture.size();
    const double dt = 1.0 / static_cast<double>(settings.sampleRate);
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

    cReader& reader = ReaderFor(settings);
    reader.Read(m_capture);
    const cAnalysis& analysis = reader.m_analysis;
    const std::vector<double>& spectrum = analysis.m_spectrum;
    const double binWidth = reader.m_fft->m_binWidth;

    // A bar whose strongest partial lies below what the detector tests shows a weak upper
    // partial or noise as its note; say so. Bins up to 20 Hz (a DC offset) do not count.
    std::size_t strongest = 0;
    for (std::size_t m = static_cast<std::size_t>(20.0 / binWidth) + 1; m < spectrum.size(); ++m) {
        if (strongest == 0 || spectrum[m] > spectrum[strongest])
            strongest = m;
    }
    const uint32_t firstTested = cPeakDetector(cPeakDetector::kDefaultSpan, 0.0).FirstTestedBin();
    const bool overdriven = cStrikeTrigger::Clipped(m_capture);
    m_shown = {true, settings, analysis.m_partials,
               overdriven ? wxString(L"Übersteuert \u2013 Eingangspegel verringern")
               : strongest != 0 && strongest < firstTested
                   ? wxString::Format(L"Stärkster Teilton unter %.0f Hz \u2013 größere FFT wählen",
                                      firstTested * binWidth)
                   : wxString(),
               storedId, overdriven};
    UpdateLevelLine();

    std::vector<std::pair<double, double>>& points = m_fftSeries->m_points;
    points.resize(spectrum.size());
    for (std::size_t m = 0; m < spectrum.size(); ++m)
        points[m] = {static_cast<double>(m) * binWidth, spectrum[m]};
    m_fftSeries->PointsChanged();
    m_fftSeries->m_xMin = 1.0;
    m_fftSeries->m_xMax = 100000.0;
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);

    m_reading->Show(settings, m_shown.partials, overdriven);
    m_bench->Show(settings, m_shown.partials);
    // A step in words takes more lines than the request to strike: the window and the bench's
    // pane fit them, or the step's button would be cut off with nothing to scroll to.
    if (m_settings.viewBench)
        UpdateViews();
    EnableSaving();
    // Computed only while it can be seen; otherwise once it is shown again.
    m_waterfallStale = true;
    if (m_mainSizer->IsShown(m_waterfallSizer))
        ShowWaterfall();
    ShowStatus();
}

void cMain::ReadShownAgain()
{
    if (!m_shown.valid) {
        m_provisionalShown = false;
        m_reading->Show(ReadingInUse(), {});
        ShowStatus();
        return;
    }
    const cReadingSettings inUse = ReadingInUse();
    cReadingSettings settings = m_shown.settings;
    settings.referencePitch = inUse.referencePitch;
    settings.targetRatios = inUse.targetRatios;
    settings.fineFrequency = inUse.fineFrequency;
    settings.levelFloor = inUse.levelFloor;
    settings.intendedNote = inUse.intendedNote;
    ShowCapture(settings, m_shown.storedId);
}

void cMain::ClearShown()
{
    // The displays as at start.
    m_shown = Shown();
    m_provisionalShown = false;
    m_capture.clear();
    m_liveAudioSeries->m_points.clear();
    m_liveAudioSeries->PointsChanged();
    m_liveAudioPlot->ReplaceSeries(0, *m_liveAudioSeries);
    m_fftSeries->m_points.clear();
    m_fftSeries->PointsChanged();
    m_fftPlot->ReplaceSeries(0, *m_fftSeries);
    m_reading->Clear(ReadingInUse());
    UpdateLevelLine();
    EnableSaving();
    m_statusBar->SetStatusText("", 0);
}

void cMain::ShowStatus()
{
    // The input's trouble goes before anything said of the reading shown; without either,
    // what the start said stays.
    wxString text = m_live->m_deviceProblem;
    if (text.empty() && m_provisionalShown)
        text = L"Vorläufig \u2013 Aufnahme läuft";
    if (text.empty() && !m_shown.valid && !m_passingStatusShown)
        return;
    m_passingStatusShown = !text.empty();
    if (text.empty() && m_shown.valid) {
        if (m_enginePending)
            text = L"Neue FFT-Einstellung gilt ab dem nächsten Anschlag";
        else if (m_shown.partials.empty())
            text = L"Kein Teilton im letzten Anschlag \u2013 Anzeige vom vorigen";
        else
            text = m_shown.warning;
    }
    if (m_statusBar->GetStatusText(0) != text)
        m_statusBar->SetStatusText(text, 0);
}

void cMain::ShowWaterfall()
{
    if (!m_shown.valid)
        return;
    m_waterfall->m_xMin = m_fftPlot->m_xMin;
    m_waterfall->m_xMax = m_fftPlot->m_xMax;
    m_waterfall->m_sonogram.Run(m_capture, m_shown.settings.sampleRate, m_shown.settings.window);
    m_waterfall->SonogramChanged(static_cast<double>(m_capture.size()) / m_shown.settings.sampleRate);
    m_waterfallStale = false;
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
