#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>

// Asks for the concert pitch: A4 in Hz, 400.0 to 480.0 in steps of 0.1. The opener reads
// m_pitch after "Ok".
class cDlgReferencePitch : public wxDialog
{
public:
    static constexpr double kLowest = 400.0;
    static constexpr double kHighest = 480.0;

    explicit cDlgReferencePitch(double pitch);

    // The pitch the field's value stands for: the field's own steps of 0.1, not the binary
    // fraction a spin control may hold.
    static double Rounded(double fieldValue);

    void OnOk(wxCommandEvent& event);

    wxSpinCtrlDouble* m_pitchField = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    double m_pitch;
};
