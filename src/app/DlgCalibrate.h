#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Asks for the frequency of the reference tone the input device's clock is measured
// against. A text that is no frequency in range keeps the dialog open and says why; the
// opener reads m_reference after "Ok". The strike itself is waited for outside, with the
// window free (cClockCalibration).
class cDlgCalibrate : public wxDialog
{
public:
    // `reference`: the one used last, offered again; 0 for none yet.
    cDlgCalibrate(wxWindow* parent, double reference);
    ~cDlgCalibrate() override;

    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_referenceField = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    double m_reference = 0.0;
};
