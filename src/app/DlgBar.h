#pragma once

#include "dsp/ResonatorTube.h"
#include "project/Bar.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>

// Asks for what a maker knows of a bar: its name, intended note, tuning target, size,
// thickness profile and material. "Ok" on a value that is not one keeps the dialog open and
// says which; nothing is clamped. The opener reads m_bar after "Ok". A bar being edited keeps
// its name: a new name would make another bar.
class cDlgBar : public wxDialog
{
public:
    cDlgBar(wxWindow* parent, const cBar& bar, bool isNew);

    void OnOk(wxCommandEvent& event);
    void OnMaterial(wxCommandEvent& event);

    // A number as typed, with a decimal point or a decimal comma; false for anything else.
    static bool ParseNumber(const wxString& text, double& value);
    // "0 23.5; 60 23.5; 230 8": positions and thicknesses in mm, pairs separated by ";".
    static bool ParseProfile(const wxString& text, std::vector<cProfilePoint>& profile, std::string& error);
    static wxString FormatProfile(const std::vector<cProfilePoint>& profile);

    // The limits of what is taken, in mm, kg/m^3, GPa.
    static constexpr double kShortest = 10.0, kLongest = 3000.0;
    static constexpr double kNarrowest = 5.0, kWidest = 500.0;
    static constexpr double kThinnest = 0.5, kThickest = 200.0;
    static constexpr double kLightest = 100.0, kHeaviest = 25000.0;
    static constexpr double kSoftest = 0.1, kStiffest = 1000.0;
    static constexpr double kLowestEOverG = 1.0, kHighestEOverG = 100.0;
    static constexpr double kNarrowestTube = cResonatorTube::kSmallestDiameter;
    static constexpr double kWidestTube = cResonatorTube::kLargestDiameter;

    wxTextCtrl* m_nameField = nullptr;
    wxTextCtrl* m_noteField = nullptr;
    wxTextCtrl* m_ratioField = nullptr;
    wxTextCtrl* m_lengthField = nullptr;
    wxTextCtrl* m_widthField = nullptr;
    wxTextCtrl* m_profileField = nullptr;
    // The presets by name, then "Eigene Werte".
    wxChoice* m_materialChoice = nullptr;
    wxTextCtrl* m_densityField = nullptr;
    wxTextCtrl* m_youngsField = nullptr;
    wxTextCtrl* m_eOverGField = nullptr;
    // Cents per °C, of own values; a preset shows its own.
    wxTextCtrl* m_centsPerDegreeField = nullptr;
    wxTextCtrl* m_tubeField = nullptr;  // mm; empty: no tube
    wxStaticText* m_message = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    cBar m_bar;

private:
    // The values of the material chosen shown in its fields, which only "Eigene Werte" edits.
    void ShowMaterial();
    bool Read(std::string& error);
};
