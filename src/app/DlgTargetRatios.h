#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

// Asks for the partial ratios of a tuning target of the user's own. "Ok" on a list that is
// not one keeps the dialog open and says what is wrong; the opener reads m_ratios after "Ok".
class cDlgTargetRatios : public wxDialog
{
public:
    explicit cDlgTargetRatios(const std::vector<double>& ratios);

    void OnOk(wxCommandEvent& event);

    wxTextCtrl* m_ratioField = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    std::vector<double> m_ratios;
};
