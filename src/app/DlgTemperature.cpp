/*
 * Asks for the room temperature and the temperature that readings are referred to, both in degrees
 * Celsius. Format turns the values into field text and Parse reads them back, with an empty text
 * standing for kNoTemperature in the room field. OnOk takes over both values together or, at the
 * first refusal, neither.
 */
#include "app/DlgTemperature.h"

#include "app/DlgBar.h"
#include "dsp/ReadingSettings.h"

#include <wx/sizer.h>

cDlgTemperature::cDlgTemperature(wxWindow* parent, double temperature, double reference)
    : wxDialog(parent, wxID_ANY, "Temperatur", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    , m_temperature(temperature)
    , m_reference(reference)
{
    auto* grid = new wxFlexGridSizer(3, wxSize(6, 6));
    grid->AddGrowableCol(1);
    // Adds one row of the three columns (label, field, unit) and returns the field.
    auto field = [&](const wchar_t* label, const wxString& value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* text = new wxTextCtrl(this, wxID_ANY, value);
        grid->Add(text, 1, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, L"\u00b0C"), 0, wxALIGN_CENTER_VERTICAL);
        return text;
    };
    m_temperatureField = field(L"Raumtemperatur (leer: keine)", Format(temperature));
    m_referenceField = field(L"Ablesungen wie bei", Format(reference));
    auto* note = new wxStaticText(this, wxID_ANY,
                                  L"Umgerechnet wird mit dem Material des Stabs auf der Werkbank;\n"
                                  L"ohne Stab oder Material bleiben die Ablesungen, wie gemessen.");

    m_message = new wxStaticText(this, wxID_ANY, "");
    m_message->SetForegroundColour(wxColour(200, 0, 0));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 0, wxEXPAND | wxALL, 10);
    main->Add(note, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    main->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Centre(wxBOTH);
    m_okButton->Bind(wxEVT_BUTTON, &cDlgTemperature::OnOk, this);
}

// celsius is written on success and refusal on failure; the other one stays untouched.
bool cDlgTemperature::Parse(const wxString& typed, bool optional, double& celsius, wxString& refusal)
{
    const wxString text = wxString(typed).Strip(wxString::both);
    if (text.empty() && optional) {
        celsius = cReadingSettings::kNoTemperature;
        return true;
    }
    double value = 0.0;
    // The range is tested on a number that has been read, never on a failed one. The limits in the
    // message are plain text, so a change to IsTemperature has to be repeated there.
    if (!cDlgBar::ParseNumber(text, value) || !cReadingSettings::IsTemperature(value)) {
        refusal = L"\u201e" + text + L"\u201c ist keine Temperatur von -20 bis 50 \u00b0C.";
        return false;
    }
    celsius = value;
    return true;
}

wxString cDlgTemperature::Format(double celsius)
{
    // Compared with ==, so the marker must be a value that equals itself; a NaN would not be
    // found.
    if (celsius == cReadingSettings::kNoTemperature)
        return {};
    wxString text = wxString::FromUTF8(cReadingSettings::Celsius(celsius));
    // The unit stands beside the field as a label, and Parse does not strip one before reading the
    // number.
    text.Replace(L" \u00b0C", "");
    return text;
}

void cDlgTemperature::OnOk(wxCommandEvent&)
{
    double temperature = 0.0, reference = 0.0;
    wxString refusal;
    // The || stops at the first refusal, so the message is about the room temperature when both
    // fields are wrong. An empty reference is refused, because readings need a temperature to be
    // referred to.
    if (!Parse(m_temperatureField->GetValue(), true, temperature, refusal) ||
        !Parse(m_referenceField->GetValue(), false, reference, refusal)) {
        m_message->SetLabel(refusal);
        GetSizer()->SetSizeHints(this);
        return;
    }
    m_temperature = temperature;
    m_reference = reference;
    EndModal(wxID_OK);
}
