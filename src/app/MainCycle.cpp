// The measurement cycle and the strike shown: every display is drawn from it.
#include "app/Main.h"

#include "app/BenchPanel.h"
#include "app/LiveInput.h"
#include "app/MenuId.h"
#include "app/ProjectPanel.h"
#include "audio/AudioRecorder.h"
#include "dsp/PeakDetector.h"
#include "plot/Plot.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"

#include <algorithm>
#include <cmath>

void cMain::OnTimer(wxTimerEvent& event)
{
    event.Skip();
    m_live->Tick();
    // The window's settings are the ones in use. While the next capture measures the
    // device's clock, nothing is read provisionally.
    m_session.m_settings = m_settings.reading;
    m_session.SetProvisional(m_settings.provisional && !m_calibration.Calibrating());
    m_session.Tick();
}

bool cMain::OnCapture(const std::vector<double>& capture)
{
    // The device in use may have changed under the recorder (a fallback to the default one).
    FollowDeviceClock();
    m_session.m_settings = m_settings.reading;
    if (!m_calibration.Calibrating())
        return true;
    Calibrate(capture);
    return false;
}

void cMain::OnStrike(const cSession::cStrike& strike)
{
    if (strike.provisional) {
        ShowProvisional(strike);
        return;
    }
    m_capture = m_session.m_capture;
    m_enginePending = false;
    ++m_capturesShown;
    Origin origin;
    origin.level = strike.level;
    if (m_bench->m_onBench) {
        origin.bar = m_bench->m_bar.name;
        origin.steps = m_bench->m_bar.history.size();
    }
    // The hint takes tens of milliseconds: the session's, where it worked it out, is used.
    ShowReading(m_session.m_reader, strike.settings, origin, 0, strike.settings.fineFrequency ? &strike.step : nullptr);
    if (m_storeWhenWhole) {
        m_storeWhenWhole = false;
        // Outside the timer's event: storing may ask for the bar's name in a modal dialog.
        CallAfter([this] {
            wxCommandEvent save(wxEVT_MENU, MenuSave);
            OnMenuSave(save);
        });
    }
}

void cMain::ShowProvisional(const cSession::cStrike& strike)
{
    m_reading->Show(strike.settings, strike.analysis->m_partials, strike.clipped);
    m_provisionalShown = true;
    EnableSaving();
    ShowStatus();
}

void cMain::DropProvisional()
{
    if (!m_provisionalShown)
        return;
    m_provisionalShown = false;
    // Its capture will not be read whole: nothing is stored for it.
    m_storeWhenWhole = false;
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
    // While the reading is provisional, "Speichern" stores the strike once it is whole.
    m_menuFile->Enable(MenuSave, (whole && !m_shown.partials.empty()) || m_provisionalShown);
    m_menuFile->Enable(MenuSaveRecording, whole);
}

void cMain::ShowCapture(const cReadingSettings& settings, const Origin& origin, int64_t storedId)
{
    ShowReading(m_session.Read(m_capture, settings), settings, origin, storedId);
}

void cMain::ShowReading(const cReader& reader, const cReadingSettings& settings, const Origin& origin, int64_t storedId,
                        const cBarStep* step)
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

    const cAnalysis& analysis = reader.m_analysis;
    const std::vector<double>& spectrum = analysis.m_spectrum;
    const double binWidth = reader.m_fft->m_binWidth;

    // A bar whose strongest partial lies below what the detector tests shows a weak upper
    // partial or noise as its note, or nothing; say so. Bins up to 20 Hz (a DC offset) do not
    // count, nor a silence.
    std::size_t strongest = 0;
    for (std::size_t m = static_cast<std::size_t>(20.0 / binWidth) + 1; m < spectrum.size(); ++m) {
        if (strongest == 0 || spectrum[m] > spectrum[strongest])
            strongest = m;
    }
    const uint32_t firstTested = cPeakDetector(cPeakDetector::kDefaultSpan, 0.0).FirstTestedBin();
    const bool overdriven = cStrikeTrigger::Clipped(m_capture);
    // Mains hum below the detector's range is not the bar: a larger FFT would only name it.
    const double strongestHz = static_cast<double>(strongest) * binWidth;
    const double hum = analysis.m_humHz;
    const bool strongestIsHum = hum > 0.0 && std::abs(strongestHz - hum * std::round(strongestHz / hum)) <= 2.0 * binWidth;
    // What the reading says first, then where the strongest partial lies; fine frequency
    // off at the bench last, the bench says that itself.
    wxString warning;
    for (const cWarning& w : analysis.m_warnings)
        if (warning.empty() && w.code != "coarse")
            warning = wxString::FromUTF8(w.message);
    bool belowRange = false;
    if (overdriven) {
        warning = L"Übersteuert \u2013 Eingangspegel verringern";
    } else if (warning.empty() && strongest != 0 && spectrum[strongest] > 0.0 && strongest < firstTested &&
               !strongestIsHum) {
        warning = wxString::Format(L"Stärkster Teilton unter %.0f Hz \u2013 größere FFT wählen", firstTested * binWidth);
        belowRange = true;
    }
    for (const cWarning& w : analysis.m_warnings)
        if (warning.empty())
            warning = wxString::FromUTF8(w.message);
    // Made whole before it replaces the strike shown, which `settings` and `origin` may be.
    Shown shown;
    shown.valid = true;
    shown.settings = settings;
    shown.partials = analysis.m_partials;
    shown.warning = warning;
    shown.belowRange = belowRange;
    shown.storedId = storedId;
    shown.storedBar = origin.kind == Origin::Stored                      ? origin.bar
                      : storedId != 0 && storedId == m_shown.storedId ? m_shown.storedBar
                                                                      : std::string();
    shown.overdriven = overdriven;
    shown.origin = origin;
    shown.warnings = analysis.m_warnings;
    m_shown = std::move(shown);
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
    ShowBench(step);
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
    // A stored strike keeps the settings it was stored with, all of them: one concert pitch
    // and one target in every display of it.
    if (m_shown.origin.kind == Origin::Stored) {
        ShowCapture(m_shown.settings, m_shown.origin, m_shown.storedId);
        return;
    }
    const cReadingSettings inUse = ReadingInUse();
    cReadingSettings settings = m_shown.settings;
    settings.referencePitch = inUse.referencePitch;
    settings.targetRatios = inUse.targetRatios;
    settings.fineFrequency = inUse.fineFrequency;
    settings.levelFloor = inUse.levelFloor;
    settings.intendedNote = inUse.intendedNote;
    settings.barModes = inUse.barModes;
    settings.barEOverGMeasured = inUse.barEOverGMeasured;
    settings.temperature = inUse.temperature;
    settings.referenceTemperature = inUse.referenceTemperature;
    settings.centsPerDegree = inUse.centsPerDegree;
    ShowCapture(settings, m_shown.origin, m_shown.storedId);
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
    // The step of a strike no longer shown goes with it.
    ShowBench();
}

void cMain::ShowStatus()
{
    // The input's trouble goes before anything said of the reading shown; without either,
    // what the start said stays.
    wxString text = m_live->DeviceProblem();
    if (text.empty() && m_calibration.Calibrating())
        text = m_calibrationStatus;
    if (text.empty() && m_provisionalShown)
        text = m_storeWhenWhole ? L"Wird nach der Aufnahme gespeichert" : L"Vorläufig \u2013 Aufnahme läuft";
    if (text.empty() && !m_shown.valid && !m_passingStatusShown)
        return;
    m_passingStatusShown = !text.empty();
    if (text.empty() && m_shown.valid) {
        if (m_enginePending)
            text = L"Neue FFT-Einstellung gilt ab dem nächsten Anschlag";
        else if (m_shown.partials.empty() && !m_shown.belowRange)
            text = L"Kein Teilton im letzten Anschlag \u2013 Anzeige vom vorigen";
        else
            text = m_shown.warning;
        // Not the strike just caught: say whose reading this is.
        if (text.empty() && m_shown.origin.kind == Origin::Recording)
            text = L"Aufnahme \u201e" + m_shown.origin.file + L"\u201c";
        if (text.empty() && m_shown.origin.kind == Origin::Stored)
            text = L"Gespeicherter Anschlag vom " + cProjectPanel::LocalTime(m_shown.origin.time);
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
    wxString text = wxString::Format(L"Teiltöne %.0f \u2013 %.0f Hz", detector.FirstTestedBin() * binWidth,
                                     detector.LastTestedBin(m_fftSize / 2) * binWidth);
    const std::string clock = cClockCalibration::Text(m_settings.reading.clockPpm);
    if (!clock.empty())
        text += L"  \u00b7  " + wxString::FromUTF8(clock);
    const std::string temperature = ReadingInUse().TemperatureText();
    if (!temperature.empty())
        text += L"  \u00b7  " + wxString::FromUTF8(temperature);
    // Wide enough for the range, the clock and the temperature, never narrower than the range
    // alone had.
    const int width = clock.empty() && temperature.empty()
                          ? FromDIP(200)
                          : std::max(FromDIP(200), m_statusBar->GetTextExtent(text).x + FromDIP(24));
    if (m_statusBar->GetStatusWidth(1) != width) {
        const int widths[] = {-1, width};
        m_statusBar->SetStatusWidths(2, widths);
    }
    m_statusBar->SetStatusText(text, 1);
}
