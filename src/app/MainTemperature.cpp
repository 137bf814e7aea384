// The room's temperature: every reading shown as at the reference temperature, by the
// coefficient of the bar on the bench's material.
#include "app/Main.h"

#include "app/DlgTemperature.h"

void cMain::OnMenuTemperature(wxCommandEvent&)
{
    cDlgTemperature dialog(this, m_settings.reading.temperature, m_settings.reading.referenceTemperature);
    if (dialog.ShowModal() == wxID_OK)
        SetTemperature(dialog.m_temperature, dialog.m_reference);
}

bool cMain::SetTemperature(double measured, double reference)
{
    if ((measured != cReadingSettings::kNoTemperature && !cReadingSettings::IsTemperature(measured)) ||
        !cReadingSettings::IsTemperature(reference))
        return false;
    m_settings.reading.temperature = measured;
    m_settings.reading.referenceTemperature = reference;
    // The strike shown is read again as at the new temperature, and the status line says it.
    ApplyReading();
    return true;
}
