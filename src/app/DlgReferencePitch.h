#pragma once

#include "dsp/ReadingSettings.h"
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

// Asks for the concert pitch: A4 in Hz, 400.0 to 480.0 in steps of 0.1. What is typed is
// read as typed, with a decimal point or a decimal comma; a text that is no pitch in range
// keeps the dialog open and says so, it is never clamped. The opener reads m_pitch after "Ok".
class cDlgReferencePitch : public wxDialog
{
public:
    static constexpr double kLowest = cReadingSettings::kLowestReferencePitch;
    static constexpr double kHighest = cReadingSettings::kHighestReferencePitch;

    explicit cDlgReferencePitch(double pitch);
    ~cDlgReferencePitch() override;

    // The pitch the field's value stands for: the field's own steps of 0.1, not the binary
    // fraction a spin control may hold.
    static double Rounded(double fieldValue);
    // The pitch a typed text stands for, in the field's steps; false, with the reason in
    // German naming the range, for a text that is no number or one outside the range.
    static bool Parse(const wxString& typed, double& pitch, wxString& refusal);

    void OnOk(wxCommandEvent& event);

    wxSpinCtrlDouble* m_pitchField = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    double m_pitch;

    // The field's text has been read: taken as this value, or refused for this reason.
    void TextRead(bool taken, double value, const wxString& refusal);
    // The field writes its value back as text after reading it; true keeps the text as typed
    // instead, when it was refused and the value is still the one it left.
    bool TextLeft(double value);

    bool m_refused = false;
    wxString m_refusal;
    double m_valueRead = 0.0;

private:
    void ShowRefusal(const wxString& refusal);
};
