/*
 * Shows the proposed cuts and trim of a step in editable fields and turns them back into a
 * cBarStepMade when "Ok" is pressed. The constructor writes the proposals as rounded text; OnOk
 * calls Read, which takes each field through Value, checks the cuts against the bar's length and
 * thickness and stops at the first error. m_made is replaced after the last check has passed, so a
 * refused "Ok" leaves it as it was. Row c of m_cutFields belongs to cut c of m_step, and the row
 * after the last proposal has none.
 */
#include "app/DlgStepMade.h"

#include "app/DlgBar.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// With the decimal comma, as a German maker writes what a calliper says.
wxString Comma(double value)
{
    // FromCDouble writes a point whatever the locale, so the replacement finds it: 12.5 becomes
    // "12,5".
    wxString text = wxString::FromCDouble(value);
    text.Replace(".", ",");
    return text;
}

// Positions to a tenth of a millimetre, depths and trims to a hundredth: what a maker
// measures with a calliper.
wxString Position(double mm)
{
    // 123.46 becomes 1234.6, rounds to 1235 and is shown as "123,5".
    return Comma(std::round(mm * 10.0) / 10.0);
}

wxString Depth(double mm)
{
    // 1.237 becomes 123.7, rounds to 124 and is shown as "1,24".
    return Comma(std::round(mm * 100.0) / 100.0);
}

// For the error texts, which are put together as UTF-8 strings and converted in OnOk.
std::string Mm(double mm)
{
    return wxString::FromCDouble(mm).utf8_string() + " mm";
}

// Stands for "nothing proposed" in the extra row. Value tests the proposal with isfinite, so with
// this one it goes straight to reading the text.
const double kNone = std::numeric_limits<double>::quiet_NaN();

} // namespace

cDlgStepMade::cDlgStepMade(wxWindow* parent, const cBarStep& step, const cBar& bar)
    : wxDialog(parent, wxID_ANY, L"Schnitt ausgeführt", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
    , m_step(step)
    , m_bar(bar)
{
    auto* intro = new wxStaticText(this, wxID_ANY,
                                   L"Vorgeschlagen war, was hier steht; bitte eintragen, was wirklich "
                                   L"abgenommen wurde. Ein leerer Schnitt oder einer mit Tiefe 0 entfällt.");
    // Five columns: the row's name and its four fields. The spacer below fills the corner above
    // the names; without it the titles would stand one column too far left.
    auto* grid = new wxFlexGridSizer(5, wxSize(8, 6));
    for (int c = 1; c < 5; ++c)
        grid->AddGrowableCol(c);
    grid->AddSpacer(0);
    for (const wchar_t* title : {L"von (mm)", L"bis (mm)", L"Tiefe bei von (mm)", L"Tiefe bei bis (mm)"})
        grid->Add(new wxStaticText(this, wxID_ANY, title), 0, wxALIGN_BOTTOM);
    auto text = [&](const wxString& value) {
        auto* field = new wxTextCtrl(this, wxID_ANY, value);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    // Runs one past the last proposal on purpose: that pass adds the empty row. A step without
    // cuts still gets this one.
    for (std::size_t c = 0; c <= step.cuts.size(); ++c) {
        const bool proposed = c < step.cuts.size();
        grid->Add(new wxStaticText(this, wxID_ANY,
                                   proposed ? wxString::Format("Schnitt %zu", c + 1) : wxString(L"Weiterer Schnitt")),
                  0, wxALIGN_CENTER_VERTICAL);
        CutFields fields;
        const cBarCut cut = proposed ? step.cuts[c] : cBarCut();
        fields.from = text(proposed ? Position(cut.from) : wxString());
        fields.to = text(proposed ? Position(cut.to) : wxString());
        fields.depthFrom = text(proposed ? Depth(cut.depthFrom) : wxString());
        fields.depthTo = text(proposed ? Depth(cut.depthTo) : wxString());
        m_cutFields.push_back(fields);
    }
    auto* trimRow = new wxBoxSizer(wxHORIZONTAL);
    trimRow->Add(new wxStaticText(this, wxID_ANY, L"Kürzen je Ende (mm)"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    m_trimField = new wxTextCtrl(this, wxID_ANY, Depth(step.trimEachEnd));
    trimRow->Add(m_trimField, 0);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(intro, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    main->Add(grid, 0, wxEXPAND | wxALL, 10);
    main->Add(trimRow, 0, wxLEFT | wxRIGHT, 10);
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
    // Wrapped before Fit, so that the window takes its width from the wrapped text and not from
    // one long line.
    intro->Wrap(FromDIP(560));
    Fit();
    Centre(wxBOTH);

    m_okButton->Bind(wxEVT_BUTTON, &cDlgStepMade::OnOk, this);
}

double cDlgStepMade::MostTrim() const
{
    // Of a short bar, no more than a tenth of it from each end.
    return m_bar.length > 0.0 ? std::min(kMostTrim, m_bar.length / 10.0) : kMostTrim;
}

bool cDlgStepMade::Value(wxTextCtrl* field, const std::string& what, double proposed, wxString (*shown)(double),
                         double& value, std::string& error) const
{
    const wxString text = field->GetValue();
    // A depth proposed as 1.2345 is shown as "1,23"; as long as the field says exactly that,
    // 1.2345 is returned. `shown` must therefore be the function that filled the field in the
    // constructor.
    if (std::isfinite(proposed) && text == shown(proposed)) {
        value = proposed;
        return true;
    }
    if (!cDlgBar::ParseNumber(text, value)) {
        error = what + ": \u201e" + text.Strip(wxString::both).utf8_string() + "\u201c ist keine Zahl.";
        return false;
    }
    return true;
}

bool cDlgStepMade::Read(std::string& error)
{
    // Collected here and copied to m_made at the end, so that an error in a later row leaves no
    // half-read result.
    cBarStepMade made;
    const cBarModel model = m_bar.Model();
    // Without a profile there is no thickness to compare with, and the depths are checked for
    // being negative only.
    const bool thickness = !model.m_profile.empty();
    for (std::size_t c = 0; c < m_cutFields.size(); ++c) {
        const CutFields& fields = m_cutFields[c];
        const cBarCut proposed =
            c < m_step.cuts.size() ? m_step.cuts[c] : cBarCut{kNone, kNone, kNone, kNone, kNone};
        const std::string name = "Schnitt " + std::to_string(c + 1);
        wxTextCtrl* const all[] = {fields.from, fields.to, fields.depthFrom, fields.depthTo};
        const char* const titles[] = {"von", "bis", "Tiefe bei von", "Tiefe bei bis"};
        const double proposals[] = {proposed.from, proposed.to, proposed.depthFrom, proposed.depthTo};
        wxString (*const shown[])(double) = {Position, Position, Depth, Depth};
        double values[4] = {0.0, 0.0, 0.0, 0.0};
        bool empty[4];
        for (int f = 0; f < 4; ++f) {
            // An empty field keeps the value 0.0, so `empty` is what tells a cleared field from a
            // typed 0. A text that is no number is refused here, even in a row that would be
            // skipped below.
            empty[f] = all[f]->GetValue().Strip(wxString::both).empty();
            if (!empty[f] && !Value(all[f], name + ", " + titles[f], proposals[f], shown[f], values[f], error))
                return false;
        }
        // Not made: nothing in the row, or nothing deep.
        if (std::all_of(empty, empty + 4, [](bool e) { return e; }) ||
            ((empty[2] || values[2] == 0.0) && (empty[3] || values[3] == 0.0)))
            continue;
        // Reached when at least one depth is above or below 0. Depths of 0 and 2 make a cut that
        // slopes; a cleared field beside a 2 is refused.
        for (int f = 0; f < 4; ++f) {
            if (empty[f]) {
                error = name + ": \u201e" + titles[f] + "\u201c fehlt; ein Schnitt braucht beide Enden und beide Tiefen.";
                return false;
            }
        }
        cBarCut cut;
        cut.from = values[0];
        cut.to = values[1];
        cut.depthFrom = values[2];
        cut.depthTo = values[3];
        cut.depth = std::max(cut.depthFrom, cut.depthTo);
        // With no known length the upper limit is infinity, which leaves "not below 0" as the
        // condition.
        const double end = m_bar.length > 0.0 ? m_bar.length : std::numeric_limits<double>::infinity();
        for (int f = 0; f < 2; ++f) {
            // The conditions are written as !(…) here and below so that a NaN, for which each
            // comparison is false, would be refused too.
            if (!(values[f] >= 0.0 && values[f] <= end)) {
                error = name + ", " + titles[f] + ": " +
                        (m_bar.length > 0.0 ? "muss zwischen 0 und " + Mm(m_bar.length) + " liegen, der Länge des Stabs."
                                            : std::string("darf nicht kleiner als 0 sein."));
                return false;
            }
        }
        // An empty stretch is refused as well, which keeps the division by cut.to - cut.from
        // further down from being one by 0.
        if (!(cut.from < cut.to)) {
            error = name + ": \u201evon\u201c muss kleiner als \u201ebis\u201c sein.";
            return false;
        }
        for (int f = 2; f < 4; ++f) {
            if (!(values[f] >= 0.0)) {
                error = name + ", " + titles[f] + ": darf nicht kleiner als 0 sein.";
                return false;
            }
        }
        if (thickness) {
            // What is left under the cut, at its ends and wherever the profile bends between them.
            for (int f = 2; f < 4; ++f) {
                // Fields 2 and 3 are the depths at the places in fields 0 and 1. A depth equal to
                // the thickness is refused, since nothing would be left.
                const double at = values[f - 2];
                const double there = model.MinThickness(at, at);
                if (!(values[f] < there)) {
                    error = name + ", " + titles[f] + ": muss kleiner sein als die Dicke dort (" + Mm(there) + ").";
                    return false;
                }
            }
            for (const cProfilePoint& point : model.m_profile) {
                if (point.position <= cut.from || point.position >= cut.to)
                    continue;
                // The depth runs in a straight line between the ends: from 100 to 200 mm with
                // depths 2 and 4, it is 2 + 2 * 50 / 100 = 3 at 150 mm, so the bar must be thicker
                // than 3 mm there.
                const double depth =
                    cut.depthFrom + (cut.depthTo - cut.depthFrom) * (point.position - cut.from) / (cut.to - cut.from);
                if (!(depth < point.thickness)) {
                    error = name + ": bei " + Mm(point.position) + " ist der Stab nur " + Mm(point.thickness) +
                            " dick; so tief bliebe nichts von ihm.";
                    return false;
                }
            }
        }
        made.cuts.push_back(cut);
    }

    const double most = MostTrim();
    double trim = 0.0;
    // An empty trim field means 0, not an error.
    if (!m_trimField->GetValue().Strip(wxString::both).empty() &&
        !Value(m_trimField, "Kürzen je Ende", m_step.trimEachEnd, Depth, trim, error))
        return false;
    if (!(trim >= 0.0 && trim <= most)) {
        error = "Kürzen je Ende muss zwischen 0 und " + Mm(most) + " liegen.";
        return false;
    }
    made.trimEachEnd = trim;
    // Holds the cuts really made, without the skipped rows, so an index here need not match the
    // proposal's. With no row made and no trim it is accepted with an empty list.
    m_made = made;
    return true;
}

void cDlgStepMade::OnOk(wxCommandEvent&)
{
    std::string error;
    // The event is not skipped, so the dialog's own handling of wxID_OK does not close the window
    // after a refusal.
    if (!Read(error)) {
        m_message->SetLabel(wxString::FromUTF8(error));
        // Wrapped to the client width less the border of 10 on both sides; SetSizeHints then makes
        // room for the added lines.
        m_message->Wrap(GetClientSize().x - FromDIP(20));
        GetSizer()->SetSizeHints(this);
        return;
    }
    EndModal(wxID_OK);
}
