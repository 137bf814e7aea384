// The input device's clock: measured against a reference tone, remembered per device and
// applied to every reading from it.
#include "app/Main.h"

#include "app/DlgCalibrate.h"
#include "app/LiveInput.h"
#include "audio/AudioRecorder.h"

void cMain::OnMenuCalibrate(wxCommandEvent&)
{
    cDlgCalibrate dialog(this, m_calibration.Reference());
    // Leaving the dialog without OK changes nothing, so a calibration already waiting keeps its
    // reference.
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_calibration.Start(dialog.m_reference);
    m_calibrationStatus = L"Kalibrieren: den Bezugston " +
                          wxString::FromUTF8(cClockCalibration::ReferenceText(dialog.m_reference)) +
                          L" anschlagen oder abspielen (Esc bricht ab)";
    // The next capture is the reference, not a strike to show.
    DropProvisional();
    ShowStatus();
}

void cMain::CancelCalibration()
{
    m_calibration.Cancel();
    ShowStatus();
    // Written after ShowStatus, so that this message is the one left in field 0.
    m_statusBar->SetStatusText("Kalibrieren abgebrochen", 0);
}

void cMain::FollowDeviceClock()
{
    const double ppm = m_settings.ClockOf(m_recorder->getDevice());
    // Compared exactly: the live value is itself a copy of what ClockOf gave, so an unchanged
    // device does not set off ApplyReading.
    if (ppm == m_settings.reading.clockPpm)
        return;
    m_settings.reading.clockPpm = ppm;
    ApplyReading();
}

// Works on a copy of the live settings; a refused capture leaves the stored clocks as they were.
void cMain::Calibrate(const std::vector<double>& capture)
{
    // Read as it comes from the device, between the bins, against nothing.
    cReadingSettings settings = m_settings.reading;
    settings.fineFrequency = true;
    // The result replaces the device's entry instead of adding to it, so it must be the whole
    // error. With an old correction of 30 ppm left in, the same tone would measure about 0 and the
    // entry would be erased.
    settings.clockPpm = 0.0;
    settings.targetRatios.clear();
    settings.intendedNote = 0.0;
    settings.levelFloor = cReadingSettings::kNoLevelFloor;
    const cReader& reader = m_session.Read(capture, settings);
    double ppm = 0.0;
    std::string refusal;
    if (!m_calibration.Take(reader.m_analysis.m_partials, ppm, refusal)) {
        m_calibrationStatus = wxString::FromUTF8(refusal) + L" (Esc bricht ab)";
        ShowStatus();
        return;
    }
    const std::string device = m_recorder->getDevice();
    if (ppm == 0.0)
        m_settings.clocks.erase(device);
    else
        m_settings.clocks[device] = ppm;
    // Looks the correction up in the map, hence only after the entry is changed.
    FollowDeviceClock();
    ShowDetectorRange();
    SaveSettings();
    ShowStatus();
    // Empty has to be caught before substr(4), which throws on a text shorter than four
    // characters.
    const std::string clock = cClockCalibration::Text(ppm);
    m_statusBar->SetStatusText(L"Uhr von \u201e" + wxString::FromUTF8(device) + L"\u201c kalibriert: " +
                                   (clock.empty() ? wxString(L"genau") : wxString::FromUTF8(clock.substr(4))),
                               0);
}
