/*
 * Asks for one frequency and hands it on only when cClockCalibration accepts it. The constructor
 * offers the last reference or a usual one; the button and the Enter key both lead to OnOk, which
 * either shows the refusal and stays open or sets m_reference and closes.
 */
#include "app/DlgCalibrate.h"

#include "dsp/ClockCalibration.h"

#include <wx/sizer.h>

namespace {

// In Hz, offered as long as no reference has been used.
constexpr double kUsualReference = 440.0;

} // namespace

cDlgCalibrate::cDlgCalibrate(wxWindow* parent, double reference)
    : wxDialog(parent, wxID_ANY, "Kalibrieren", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    const double offered = reference > 0.0 ? reference : kUsualReference;
    // The cut below needs a text that ends in the three characters " Hz"; a change of that format
    // has to be followed here.
    std::string text = cClockCalibration::ReferenceText(offered);
    text.resize(text.size() - 3);  // without " Hz": the field's unit stands beside it

    auto* explanation = new wxStaticText(
        this, wxID_ANY,
        L"Frequenz eines Tons, der genau bekannt ist (Stimmgabel, Tongenerator).\n"
        L"Nach \u201eOk\u201c den Ton anschlagen oder abspielen.");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, L"Bezugston"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Without wxTE_PROCESS_ENTER the field would send no wxEVT_TEXT_ENTER, which is bound below.
    m_referenceField = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition, wxDefaultSize,
                                      wxTE_PROCESS_ENTER, wxDefaultValidator, "reference");
    row->Add(m_referenceField, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(new wxStaticText(this, wxID_ANY, "Hz"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);

    m_message = new wxStaticText(this, wxID_ANY, "");
    m_message->SetForegroundColour(wxColour(200, 0, 0));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(explanation, 0, wxALL, 10);
    main->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    main->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Centre(wxBOTH);
    m_referenceField->SetFocus();
    // With the text selected, typing replaces the offered value at once.
    m_referenceField->SelectAll();

    m_okButton->Bind(wxEVT_BUTTON, &cDlgCalibrate::OnOk, this);
    m_referenceField->Bind(wxEVT_TEXT_ENTER, &cDlgCalibrate::OnOk, this);
}

// The controls still exist here; the base class destroys them after this body.
cDlgCalibrate::~cDlgCalibrate()
{
    m_okButton->Unbind(wxEVT_BUTTON, &cDlgCalibrate::OnOk, this);
    m_referenceField->Unbind(wxEVT_TEXT_ENTER, &cDlgCalibrate::OnOk, this);
}

void cDlgCalibrate::OnOk(wxCommandEvent&)
{
    std::string refusal;
    double hz = 0.0;
    if (!cClockCalibration::ParseReference(m_referenceField->GetValue().utf8_string(), hz, refusal)) {
        m_message->SetLabel(wxString::FromUTF8(refusal));
        // Wrap breaks the label as it stands, so it follows SetLabel, and the dialog is fitted
        // only once the new height is known.
        m_message->Wrap(FromDIP(360));
        GetSizer()->Fit(this);
        m_referenceField->SetFocus();
        return;
    }
    // Set only for an accepted value, so it stays 0 after a cancel.
    m_reference = hz;
    EndModal(wxID_OK);
}
