/*
 * Lets the user edit a list of ratios as one line of text. cTuningTarget does both conversions:
 * Format fills the field and Parse reads it on "Ok", giving the reason when it refuses. The dialog
 * ends with wxID_OK after a successful Parse and otherwise stays open with the message.
 */
#include "app/DlgTargetRatios.h"

#include "dsp/TuningTarget.h"

#include <wx/sizer.h>

cDlgTargetRatios::cDlgTargetRatios(const std::vector<double>& ratios)
    : wxDialog(nullptr, wxID_ANY, L"Eigene Verhältnisse", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
    , m_ratios(ratios)
{
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(new wxStaticText(this, wxID_ANY,
                               L"Verhältnisse der Teiltöne zum Grundton, zum Beispiel 1 : 4 : 10"),
              0, wxALL, 10);
    m_ratioField = new wxTextCtrl(this, wxID_ANY,
                                  wxString::FromUTF8(cTuningTarget::Format(ratios)));
    main->Add(m_ratioField, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_message = new wxStaticText(this, wxID_ANY, "");
    m_message->SetForegroundColour(wxColour(200, 0, 0));
    main->Add(m_message, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizer(main);
    SetSize(FromDIP(wxSize(460, 180)));
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &cDlgTargetRatios::OnOk, this);
}

void cDlgTargetRatios::OnOk(wxCommandEvent&)
{
    std::string error;
    // Parse writes straight into m_ratios, so the list is the user's choice only once it has
    // returned true.
    if (!cTuningTarget::Parse(m_ratioField->GetValue().utf8_string(), m_ratios, error)) {
        m_message->SetLabel(wxString::FromUTF8(error));
        // The window has a fixed starting size and does not grow for the message; Layout just
        // gives the new text its place.
        Layout();
        return;
    }
    EndModal(wxID_OK);
}
