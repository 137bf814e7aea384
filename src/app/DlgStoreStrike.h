#pragma once

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>

#include <string>
#include <vector>

// Asks for the bar a strike is stored under: a name typed, or one of the open project's bars
// chosen from the list, the proposed name already filled in. The opener stores under Bar()
// after "Ok".
class cDlgStoreStrike : public wxDialog
{
public:
    cDlgStoreStrike(wxWindow* parent, const std::vector<std::string>& bars, const wxString& proposed);

    // The text in the name field.
    wxString GetValue() const { return m_nameField->GetValue(); }
    void SetValue(const wxString& name) { m_nameField->SetValue(name); }
    // The name typed, trimmed; one of the project's bars typed in other case is that bar, by
    // the name it has: the project view shows a bar by the name of its latest strike.
    wxString Bar() const;

    // The project's bars by name as it holds them; editable.
    wxComboBox* m_nameField = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;

private:
    std::vector<std::string> m_bars;
};
