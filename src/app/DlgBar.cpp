/*
 * Shows one bar as a form and turns the form back into a checked bar. The constructor writes m_bar
 * into the fields, values not known as empty texts and sizes rounded. Read formats m_bar the same
 * way again, and an optional or profile field that still shows that text keeps the exact value
 * behind it. For this m_bar has to stay as it was shown until every check has passed, so Read
 * fills a copy and assigns it last; after a refusal the user corrects the field and presses "Ok"
 * again. The four material fields count only under "Eigene Werte".
 */
#include "app/DlgBar.h"

#include "dsp/NoteTable.h"
#include "dsp/ReadingSettings.h"
#include "dsp/TuningTarget.h"

#include <wx/sizer.h>
#include <wx/tokenzr.h>

#include <cmath>
#include <cstdlib>

namespace {

const wchar_t* const kOwnValues = L"Eigene Werte";

// Zero stands for a value not known and shows as an empty field; Read turns an emptied field back
// into 0.
wxString Number(double value)
{
    return value > 0.0 ? wxString::FromCDouble(value) : wxString();
}

// A temperature coefficient is negative for every bar known.
wxString Signed(double value)
{
    return value != 0.0 ? wxString::FromCDouble(value) : wxString();
}

// Sizes to a tenth of a millimetre, as a maker measures them.
wxString Tenth(double mm)
{
    // 230.04 goes over 2300.4 and 2300 to "230", so a shown text can differ from the value behind
    // it.
    return wxString::FromCDouble(std::round(mm * 10.0) / 10.0);
}

// A size of 0 is one not known. Profiles use Tenth instead, because their first position is a real
// 0 that has to be shown.
wxString Size(double mm)
{
    return mm > 0.0 ? Tenth(mm) : wxString();
}

// Gives "Die Länge muss zwischen 10 und 3000 mm liegen."; with an empty unit the blank before it
// goes too, as in "E/G muss zwischen 1 und 100 liegen."
std::string Range(const char* what, double low, double high, const char* unit)
{
    return std::string(what) + " muss zwischen " + wxString::FromCDouble(low).utf8_string() + " und " +
           wxString::FromCDouble(high).utf8_string() + (*unit ? " " : "") + unit + " liegen.";
}

} // namespace

// The controls are created in the order they stand in, which is also the order the Tab key visits
// them.
cDlgBar::cDlgBar(wxWindow* parent, const cBar& bar, bool isNew)
    : wxDialog(parent, wxID_ANY, isNew ? L"Neuer Stab" : L"Stab", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_bar(bar)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(10, 6));
    grid->AddGrowableCol(1);
    auto field = [&](const wchar_t* label, const wxString& value) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* text = new wxTextCtrl(this, wxID_ANY, value);
        grid->Add(text, 1, wxEXPAND);
        return text;
    };
    m_nameField = field(L"Name", wxString::FromUTF8(bar.name));
    m_nameField->SetEditable(isNew);
    m_noteField = field(L"Sollton (z. B. F4)", wxString::FromUTF8(bar.note));
    m_ratioField = field(L"Stimmziel (z. B. 1 : 4 : 10)", wxString::FromUTF8(cTuningTarget::Format(bar.ratios)));
    m_lengthField = field(L"Länge (mm)", Size(bar.length));
    m_widthField = field(L"Breite (mm)", Size(bar.width));
    m_profileField = field(L"Dicke (Position mm Dicke mm; …)", FormatProfile(bar.profile));
    grid->Add(new wxStaticText(this, wxID_ANY, L"Material"), 0, wxALIGN_CENTER_VERTICAL);
    m_materialChoice = new wxChoice(this, wxID_ANY);
    // The entries keep the order of kBarMaterials, so a selection is an index into that table and
    // the one after its end is "Eigene Werte". ShowMaterial and Read rely on this; sorting the
    // list would pick wrong materials.
    for (const cBarMaterial& material : kBarMaterials)
        m_materialChoice->Append(material.name);
    m_materialChoice->Append(kOwnValues);
    grid->Add(m_materialChoice, 1, wxEXPAND);
    m_densityField = field(L"Dichte (kg/m³)", Number(bar.density));
    m_youngsField = field(L"E-Modul (GPa, leer: aus dem Grundton)", Number(bar.youngsModulus));
    m_eOverGField = field(L"E/G", Number(bar.eOverG));
    m_centsPerDegreeField = field(L"Temperaturbeiwert (Cent/°C)", Signed(bar.centsPerDegree));
    m_tubeField = field(L"Rohrdurchmesser (mm)", Size(bar.tubeDiameter));
    // A preset name the list does not have, on a bar with a density, falls to "Eigene Werte", so
    // that the bar's own numbers stay in view.
    const int preset = m_materialChoice->FindString(wxString::FromUTF8(bar.preset));
    // A bar without a material yet is of rosewood until the maker says otherwise.
    m_materialChoice->SetSelection(preset != wxNOT_FOUND ? preset
                                   : bar.density == 0.0  ? 0
                                                         : static_cast<int>(m_materialChoice->GetCount()) - 1);
    // SetSelection sends no event, so the material fields have to be filled and locked here.
    ShowMaterial();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 1, wxEXPAND | wxALL, 10);
    m_message = new wxStaticText(this, wxID_ANY, "");
    m_message->SetForegroundColour(wxColour(200, 0, 0));
    main->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_okButton = new wxButton(this, wxID_OK, "Ok");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Abbrechen");
    m_okButton->SetDefault();
    buttons->Add(m_okButton, 0, wxALL, 5);
    buttons->Add(m_cancelButton, 0, wxALL, 5);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    SetSizerAndFit(main);
    // The fit settles the height; only the width is set anew, to give the profile's long text
    // room.
    SetSize(FromDIP(wxSize(560, -1)).GetWidth(), GetSize().GetHeight());
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &cDlgBar::OnOk, this);
    m_materialChoice->Bind(wxEVT_CHOICE, &cDlgBar::OnMaterial, this);
}

bool cDlgBar::ParseNumber(const wxString& typed, double& value)
{
    wxString text = wxString(typed).Strip(wxString::both);
    // With the comma turned into a point first, "23,5" reads as 23.5, while "1.234,5" ends up with
    // two points and is refused.
    text.Replace(",", ".");
    // Digits with at most one point and an optional sign: no exponent, no "inf", no hex.
    bool digit = false, point = false;
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return false;
    }
    // A lone "-" or "." has no digit and fails here. The last test refuses a run of digits too
    // long for a double.
    return digit && text.ToCDouble(&value) && std::isfinite(value);
}

// Checks only the form of the text; order, ends and thickness limits are left to Read. The points
// are gathered aside, so a refused text leaves `profile` as it was.
bool cDlgBar::ParseProfile(const wxString& text, std::vector<cProfilePoint>& profile, std::string& error)
{
    std::vector<cProfilePoint> points;
    // Only ";" separates pairs, which leaves the comma free as a decimal sign. Blank pieces are
    // skipped: a trailing ";" does no harm, and an empty text gives an empty profile.
    for (const wxString& pair : wxStringTokenize(text, ";", wxTOKEN_RET_EMPTY_ALL)) {
        if (pair.Strip(wxString::both).empty())
            continue;
        // A run of blanks or tabs counts as one separator. "60 23,5 mm" has three parts and is
        // refused.
        const wxArrayString numbers = wxStringTokenize(pair, " \t", wxTOKEN_STRTOK);
        cProfilePoint point;
        if (numbers.size() != 2 || !ParseNumber(numbers[0], point.position) ||
            !ParseNumber(numbers[1], point.thickness)) {
            error = "Im Profil ist \u201e" + pair.Strip(wxString::both).utf8_string() +
                    "\u201c kein Paar aus Position und Dicke in mm, zum Beispiel \u201e60 23,5\u201c.";
            return false;
        }
        points.push_back(point);
    }
    profile = points;
    return true;
}

// Writes what ParseProfile reads. Read also compares the field with this text to see whether the
// profile was edited, so both uses need the same format.
wxString cDlgBar::FormatProfile(const std::vector<cProfilePoint>& profile)
{
    wxString text;
    for (const cProfilePoint& point : profile)
        text += (text.empty() ? "" : "; ") + Tenth(point.position) + " " + Tenth(point.thickness);
    return text;
}

void cDlgBar::ShowMaterial()
{
    // "Eigene Werte" leaves the fields as they are: coming from a preset, the user starts from
    // that preset's numbers.
    const int chosen = m_materialChoice->GetSelection();
    const bool own = chosen == static_cast<int>(std::size(kBarMaterials));
    if (!own) {
        const cBarMaterial& material = kBarMaterials[chosen];
        m_densityField->SetValue(wxString::FromCDouble(material.density));
        m_youngsField->SetValue(wxString::FromCDouble(material.youngsModulus));
        m_eOverGField->SetValue(wxString::FromCDouble(material.eOverG));
        m_centsPerDegreeField->SetValue(wxString::FromCDouble(material.centsPerDegree));
    }
    for (wxTextCtrl* field : {m_densityField, m_youngsField, m_eOverGField, m_centsPerDegreeField})
        field->Enable(own);
}

void cDlgBar::OnMaterial(wxCommandEvent&)
{
    ShowMaterial();
}

// Stops at the first refusal, with its reason in `error`. The length has to be read before the
// profile, which is checked against it.
bool cDlgBar::Read(std::string& error)
{
    cBar bar = m_bar;
    bar.name = cBar::Trimmed(m_nameField->GetValue().utf8_string());
    if (bar.name.empty()) {
        error = "Bitte einen Namen für den Stab eingeben.";
        return false;
    }
    bar.note = cBar::Trimmed(m_noteField->GetValue().utf8_string());
    // The names do not depend on the concert pitch.
    const cNoteTable notes(442.0);
    // An accepted spelling is replaced by the table's own name for the note. A text without a
    // match is refused unless it is empty.
    if (const cNote* note = notes.Find(bar.note)) {
        bar.note = note->name;
    } else if (!bar.note.empty()) {
        error = "\u201e" + bar.note + "\u201c ist kein Ton von A0 bis C8; bitte so schreiben: F4, Fis4, F#4, GES4, H3.";
        return false;
    }
    wxString ratios = m_ratioField->GetValue().Strip(wxString::both);
    ratios.Replace(",", ".");
    // Cleared first, so that an emptied field removes the tuning target.
    bar.ratios.clear();
    if (!ratios.empty() && !cTuningTarget::Parse(ratios.utf8_string(), bar.ratios, error))
        return false;

    // Optional numbers: empty is "not known", anything else has to be in range.
    // A field as it was shown keeps the bar's value: the text may be rounded.
    auto optional = [&](wxTextCtrl* field, const wxString& shown, const char* what, double low, double high,
                        const char* unit, double& value) {
        // `shown` has to come from the helper the constructor used for this field, or an untouched
        // value would count as edited. A length of 230.04 shown as "230" stays 230.04.
        const bool kept = field->GetValue() == shown;
        const wxString text = field->GetValue().Strip(wxString::both);
        if (!kept)
            value = 0.0;
        if (text.empty())
            return true;
        if (!kept && !ParseNumber(text, value)) {
            error = std::string(what) + ": \u201e" + text.utf8_string() + "\u201c ist keine Zahl.";
            return false;
        }
        // Kept values are checked too, and the limits themselves are allowed. A typed 0 is not
        // "not known": as a length it lies below 10 and is refused.
        if (!(value >= low && value <= high)) {
            error = Range(what, low, high, unit);
            return false;
        }
        return true;
    };
    if (!optional(m_lengthField, Size(m_bar.length), "Die Länge", kShortest, kLongest, "mm", bar.length) ||
        !optional(m_widthField, Size(m_bar.width), "Die Breite", kNarrowest, kWidest, "mm", bar.width) ||
        !optional(m_tubeField, Size(m_bar.tubeDiameter), "Der Rohrdurchmesser", kNarrowestTube, kWidestTube, "mm",
                  bar.tubeDiameter))
        return false;
    // An untouched text keeps the stored points, whose positions may be finer than the tenths
    // shown.
    if (m_profileField->GetValue() != FormatProfile(m_bar.profile) &&
        !ParseProfile(m_profileField->GetValue(), bar.profile, error))
        return false;
    if (!bar.profile.empty()) {
        if (bar.length == 0.0) {
            error = "Ein Profil braucht die Länge des Stabs.";
            return false;
        }
        // The comparison is exact, so a bar shortened from 230 to 228 is refused until the last
        // point of its profile moves along.
        if (bar.profile.size() < 2 || bar.profile.front().position != 0.0 ||
            bar.profile.back().position != bar.length) {
            error = "Das Profil muss von 0 bis zur Länge des Stabs (" + wxString::FromCDouble(bar.length).utf8_string() +
                    " mm) reichen.";
            return false;
        }
        // "0 20; 60 20; 60 15; 230 8" passes with a step at 60. One more point at 60 would equal
        // the one two places before it; since positions never fall, that look back is enough.
        for (std::size_t i = 0; i < bar.profile.size(); ++i) {
            const cProfilePoint& point = bar.profile[i];
            if (i > 0 && point.position < bar.profile[i - 1].position) {
                error = "Die Positionen im Profil müssen aufsteigen.";
                return false;
            }
            // Two points at one position make a step; a third there would be no shape.
            if (i > 1 && point.position == bar.profile[i - 2].position) {
                error = "Höchstens zwei Punkte des Profils an einer Position.";
                return false;
            }
            if (!(point.thickness >= kThinnest && point.thickness <= kThickest)) {
                error = Range("Die Dicke", kThinnest, kThickest, "mm");
                return false;
            }
        }
    }

    const int chosen = m_materialChoice->GetSelection();
    if (chosen >= 0 && chosen < static_cast<int>(std::size(kBarMaterials))) {
        // A preset is kept by its name alone. The numbers are zeroed so that no values from
        // earlier stay beside it.
        bar.preset = kBarMaterials[chosen].name;
        bar.density = 0.0;
        bar.youngsModulus = 0.0;
        bar.eOverG = 0.0;
        bar.centsPerDegree = 0.0;
    } else {
        bar.preset.clear();
        if (!optional(m_densityField, Number(m_bar.density), "Die Dichte", kLightest, kHeaviest, "kg/m³",
                      bar.density) ||
            !optional(m_youngsField, Number(m_bar.youngsModulus), "Der E-Modul", kSoftest, kStiffest, "GPa",
                      bar.youngsModulus) ||
            !optional(m_eOverGField, Number(m_bar.eOverG), "E/G", kLowestEOverG, kHighestEOverG, "", bar.eOverG) ||
            !optional(m_centsPerDegreeField, Signed(m_bar.centsPerDegree), "Der Temperaturbeiwert",
                      -cReadingSettings::kLargestCentsPerDegree, cReadingSettings::kLargestCentsPerDegree, "Cent/°C",
                      bar.centsPerDegree))
            return false;
        // The modulus of elasticity and the temperature coefficient may stay empty; density and
        // E/G may not.
        if (bar.density == 0.0 || bar.eOverG == 0.0) {
            error = "Eigene Werte brauchen die Dichte und E/G.";
            return false;
        }
    }
    m_bar = bar;
    return true;
}

// The event is not skipped, so wxDialog's own handling of "Ok" does not close the dialog after a
// refusal. The error texts are UTF-8 and have to be converted for the label.
void cDlgBar::OnOk(wxCommandEvent&)
{
    std::string error;
    if (!Read(error)) {
        m_message->SetLabel(wxString::FromUTF8(error));
        Layout();
        return;
    }
    EndModal(wxID_OK);
}
