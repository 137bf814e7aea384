#include "app/DlgReferencePitch.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

cDlgReferencePitch::cDlgReferencePitch(double pitch)
    : wxDialog(nullptr, wxID_ANY, "Kammerton", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
    , m_pitch(pitch)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "A4 ="), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    m_pitchField = new wxSpinCtrlDouble(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                        wxSP_ARROW_KEYS, kLowest, kHighest, pitch, 0.1);
    m_pitchField->SetDigits(1);
    row->Add(m_pitchField, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(new wxStaticText(this, wxID_ANY, "Hz"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 0, wxEXPAND | wxALL, 5);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &cDlgReferencePitch::OnOk, this);
}

double cDlgReferencePitch::Rounded(double fieldValue)
{
    return std::round(fieldValue * 10.0) / 10.0;
}

void cDlgReferencePitch::OnOk(wxCommandEvent&)
{
    m_pitch = Rounded(m_pitchField->GetValue());
    EndModal(wxID_OK);
}
