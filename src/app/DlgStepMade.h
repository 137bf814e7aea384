#pragma once

#include "dsp/BarHint.h"
#include "project/Bar.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

// Asks what was really taken off a bar after a proposed step: each cut's ends and its depth
// at each end, and the trim of each end, filled in as proposed. A cut whose fields are all
// cleared, or whose depths are both 0, was not made; an empty row takes a cut that was not
// proposed. "Ok" on a value that is not one keeps the dialog open and says which; the opener
// records m_made after "Ok".
class cDlgStepMade : public wxDialog
{
public:
    cDlgStepMade(wxWindow* parent, const cBarStep& step, const cBar& bar);

    void OnOk(wxCommandEvent& event);

    // The most a maker would take off each end in one go, mm.
    static constexpr double kMostTrim = 20.0;

    struct CutFields
    {
        wxTextCtrl* from = nullptr;
        wxTextCtrl* to = nullptr;
        wxTextCtrl* depthFrom = nullptr;
        wxTextCtrl* depthTo = nullptr;
    };
    // The proposed cuts in order, then an empty row.
    std::vector<CutFields> m_cutFields;
    wxTextCtrl* m_trimField = nullptr;
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    cBarStepMade m_made;

private:
    bool Read(std::string& error);
    // The field's number; the proposed value itself while the text is as `shown` wrote it, so
    // that "Ok" on an untouched field takes what was proposed, not its rounded text.
    bool Value(wxTextCtrl* field, const std::string& what, double proposed, wxString (*shown)(double), double& value,
               std::string& error) const;
    // Most trim allowed for this bar.
    double MostTrim() const;

    cBarStep m_step;
    cBar m_bar;
};
