#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Asks for the room's temperature at the strikes and the temperature readings are shown as
// at. An empty room temperature is none: nothing is converted. Numbers are read as typed,
// with a decimal point or a decimal comma; one out of range keeps the dialog open and says
// so. The opener reads m_temperature and m_reference after "Ok".
class cDlgTemperature : public wxDialog
{
public:
    // `temperature` cReadingSettings::kNoTemperature for none.
    cDlgTemperature(wxWindow* parent, double temperature, double reference);

    // The field's text as a temperature: empty is none where `optional`. False, with the
    // German reason, for anything else than a number from -20 to 50.
    static bool Parse(const wxString& typed, bool optional, double& celsius, wxString& refusal);
    // "17,5", "20"; empty for none.
    static wxString Format(double celsius);

    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_temperatureField = nullptr;
    wxTextCtrl* m_referenceField = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    double m_temperature;
    double m_reference;
};
