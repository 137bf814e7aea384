/*
 * Offers a name field with the project's bars as a drop-down list and works out on request which
 * bar the text means. It has no handler for "Ok": wxDialog itself ends the dialog for wxID_OK and
 * wxID_CANCEL. Nothing is stored here; Bar reads the field anew at each call.
 */
#include "app/DlgStoreStrike.h"

#include "project/Bar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

cDlgStoreStrike::cDlgStoreStrike(wxWindow* parent, const std::vector<std::string>& bars, const wxString& proposed)
    : wxDialog(parent, wxID_ANY, "Anschlag speichern", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
    , m_bars(bars)
{
    wxArrayString names;
    for (const std::string& bar : bars)
        names.Add(wxString::FromUTF8(bar));

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(new wxStaticText(this, wxID_ANY, "Name des Stabs:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // Editable, so the proposed name may be one that is not in the list.
    m_nameField = new wxComboBox(this, wxID_ANY, proposed, wxDefaultPosition, FromDIP(wxSize(300, -1)), names,
                                 wxCB_DROPDOWN);
    main->Add(m_nameField, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    // Enter in the name stores, as it did when the name was a plain text field.
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    Centre(wxBOTH);
    m_nameField->SetFocus();
}

wxString cDlgStoreStrike::Bar() const
{
    const std::string typed = cBar::Trimmed(GetValue().utf8_string());
    for (const std::string& bar : m_bars) {
        // Both names are compared by cBar::Key, and the first bar that matches gives its own
        // spelling. A name that matches none is returned as typed, after trimming.
        if (cBar::Key(bar) == cBar::Key(typed))
            return wxString::FromUTF8(bar);
    }
    return wxString::FromUTF8(typed);
}
