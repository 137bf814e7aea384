/*
 * Shows one reading twice: large at a glance as note, cents, uncertainty and target deviations,
 * and in full as a table of partials. Show is the main path: it rebuilds the table's columns if
 * the settings call for others, fills the rows, updates the target texts and the note, then
 * measures the texts and lays them out. FitTo derives one scale from the group's size, which the
 * font sizes of the glance follow, and remembers its inputs so that SetUpTargets can repeat the
 * fit. Labels and fonts must be set before SizeTexts, and SizeTexts must run before the layout.
 */
#include "app/ReadingPanel.h"

#include <wx/statbox.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cmath>

namespace {

// The uncertainty beneath the cents, at the sizes of the smallest window; never below what
// is still read at a glance.
constexpr int kUncertaintyPoints = 11;
// At the smallest scale of 0.6 the 11 points would round to 7, and this limit raises them to 8.
constexpr int kSmallestPoints = 8;

// GetFont returns a copy, so the changed font has to be set again to take effect.
void SetPointSize(wxWindow* window, int points)
{
    wxFont font = window->GetFont();
    font.SetPointSize(points);
    window->SetFont(font);
}

} // namespace

cReadingPanel::cReadingPanel(wxWindow* frame)
{
    auto* box = new wxStaticBox(frame, wxID_ANY, "Peaks", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    m_sizer = new wxStaticBoxSizer(box, wxHORIZONTAL);
    m_barText = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_barText->SetFont(m_barText->GetFont().Bold());
    m_barText->Hide();
    m_noteText = new wxStaticText(box, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_noteText->Wrap(-1);
    m_noteText->SetFont(wxFont(52, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxEmptyString));
    m_centText = new wxStaticText(box, wxID_ANY, "- cent", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_centText->Wrap(-1);
    m_centText->SetFont(wxFont(20, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    m_uncertaintyText = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_uncertaintyText->SetFont(
        wxFont(kUncertaintyPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString));
    m_uncertaintyText->Hide();
    m_pitchText = new wxStaticText(box, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_peakList = new wxDataViewListCtrl(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_ROW_LINES,
                                        wxDefaultValidator);
    // Gives the table its first columns and sets the flags that Show compares against.
    SetUpColumns(false, false, false);
    auto* noteColumn = new wxBoxSizer(wxVERTICAL);
    noteColumn->Add(m_barText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_noteText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_centText, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_uncertaintyText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    noteColumn->Add(m_pitchText, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    // Stacks the target texts and starts another column when the height runs out.
    m_targetSizer = new wxWrapSizer(wxVERTICAL);
    auto* glance = new wxBoxSizer(wxHORIZONTAL);
    glance->Add(noteColumn, 1, wxEXPAND, 5);
    glance->Add(m_targetSizer, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    // The glance and the table get equal shares of the width, which is the half that FitTo reckons
    // with.
    m_sizer->Add(glance, 1, wxEXPAND, 5);
    m_sizer->Add(m_peakList, 1, wxEXPAND, 5);
}

// Rebuilds the table's columns and remembers which optional groups they include. The order here
// must be the order in which Show pushes the values of a row: target, spread, mode, decay.
void cReadingPanel::SetUpColumns(bool withTarget, bool withSpread, bool withDecay, bool withMode)
{
    m_withTarget = withTarget;
    m_withSpread = withSpread;
    m_withDecay = withDecay;
    m_withMode = withMode;
    // The rows go first, as their values were made for the old set of columns.
    m_peakList->DeleteAllItems();
    m_peakList->ClearColumns();
    // Each column's header and the widest text it shows, so that beside the glance the
    // target's columns fit whole into a window 1270 pixels wide.
    struct Column
    {
        const wchar_t* title;
        wxString widest;
    };
    std::vector<Column> columns = {{L"Note", L"GES8"}, {L"Frequenz", "23999.99 Hz"}, {L"Cent", "+1234.56 Cent"}};
    if (withTarget) {
        columns.insert(columns.end(), {{L"Ziel", L"4.75\u00d7"},
                                       {L"Sollfrequenz", "23999.99 Hz"},
                                       {L"Abweichung", wxString("+1234.56 Cent") + kDoubtMark}});
    }
    if (withSpread)
        columns.insert(columns.end(), {{kUncertaintyTitle, "99.99"}, {kBeatTitle, "999.99 Hz"}});
    if (withMode)
        columns.push_back({kModeTitle, L"Seitlich 10"});
    if (withDecay)
        columns.push_back({L"Abklingzeit", "12.34 s"});
    for (const Column& column : columns) {
        const wxString title = column.title;
        // The wider of header and sample text decides, plus a margin of 24 that scales with the
        // display.
        const int width = std::max(m_peakList->GetTextExtent(column.widest).x, m_peakList->GetTextExtent(title).x) +
                          m_peakList->FromDIP(24);
        m_peakList->AppendTextColumn(title, wxDATAVIEW_CELL_INERT, width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE)
            ->GetRenderer()
            ->EnableEllipsize(wxELLIPSIZE_END);
    }
}

// Creates one text for each ratio after the first; the first is the fundamental, which the large
// note stands for.
void cReadingPanel::SetUpTargets(const std::vector<double>& ratios)
{
    // Three ratios need two texts, and 2 + 1 equals 3. With no ratios there are no texts, and the
    // lower limit of 1 makes 0 + 1 match as well; without it the empty case would be rebuilt at
    // each call.
    if (ratios == m_ratios && m_targetTexts.size() + 1 == std::max<std::size_t>(ratios.size(), 1))
        return;
    m_ratios = ratios;
    // Destroying a text also takes it out of its sizer. The pointers kept here are dangling from
    // then on, so the list is cleared at once.
    for (wxStaticText* text : m_targetTexts)
        text->Destroy();
    m_targetTexts.clear();
    for (std::size_t k = 1; k < ratios.size(); ++k) {
        auto* text = new wxStaticText(m_sizer->GetStaticBox(), wxID_ANY, "");
        // New texts start at the scale in force, because FitTo may return before it sets their
        // fonts.
        text->SetFont(wxFont(static_cast<int>(std::lround(16 * m_scale)), wxFONTFAMILY_DEFAULT,
                             wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
        m_targetSizer->Add(text, 0, wxALL, 3);
        m_targetTexts.push_back(text);
    }
    // The width is zero until FitTo has run for the first time, and before that there is nothing
    // to repeat.
    if (m_width > 0)
        FitTo(m_share, m_width);  // the glance is wider with them
}

// Fills the table and the glance from one reading. With no partials the table is emptied, but the
// large note and cents stay as they were; Clear resets those itself before it calls this.
void cReadingPanel::Show(const cReadingSettings& settings, const std::vector<cPartial>& partials, bool overdriven)
{
    const bool withTarget = !settings.targetRatios.empty();
    const bool withDecay = m_showDecay && settings.fineFrequency;
    // Only a reading that has them: without them the table is the one it always was.
    const bool withSpread = settings.fineFrequency && std::any_of(partials.begin(), partials.end(), [](const cPartial& p) {
                                return p.uncertaintyCents > 0.0 || p.beatHz > 0.0;
                            });
    const bool withMode = !settings.barModes.empty();
    // Rebuilding only on a change keeps the column widths the user has dragged.
    if (withTarget != m_withTarget || withSpread != m_withSpread || withDecay != m_withDecay ||
        withMode != m_withMode)
        SetUpColumns(withTarget, withSpread, withDecay, withMode);
    m_peakList->DeleteAllItems();
    for (const cPartial& partial : partials) {
        wxVector<wxVariant> row;
        row.push_back(wxString::FromUTF8(partial.noteText));
        row.push_back(wxString::FromUTF8(partial.frequencyText));
        row.push_back(wxString::FromUTF8(partial.centText));
        if (withTarget) {
            row.push_back(wxString::FromUTF8(partial.targetText));
            row.push_back(wxString::FromUTF8(partial.targetFrequencyText));
            wxString deviation = wxString::FromUTF8(partial.targetCentText);
            // The doubt mark goes to partials matched to a target; a ratio of 0 means there was no
            // match.
            if (overdriven && partial.targetRatio != 0.0)
                deviation += kDoubtMark;
            row.push_back(deviation);
        }
        if (withSpread) {
            // Zero stands for a value that was not determined and leaves the cell blank. The cell
            // itself must still be pushed to keep the later columns in place.
            row.push_back(partial.uncertaintyCents > 0.0 ? wxString::Format("%.2f", partial.uncertaintyCents)
                                                         : wxString());
            row.push_back(partial.beatHz > 0.0 ? wxString::Format("%.2f Hz", partial.beatHz) : wxString());
        }
        if (withMode)
            row.push_back(wxString::FromUTF8(partial.modeText));
        if (withDecay)
            row.push_back(partial.decaySeconds > 0.0 ? wxString::Format("%.2f s", partial.decaySeconds) : wxString());
        m_peakList->AppendItem(row);
    }
    m_pitchText->SetLabel(wxString::Format("A4 = %.1f Hz", settings.referencePitch));
    SetUpTargets(settings.targetRatios);
    ShowTargets(settings.targetRatios, partials, overdriven);
    // With an intended note, the name shown is that of the note aimed at, and the cents are the
    // distance from it, not from the nearest note.
    if (!partials.empty() && settings.intendedNote > 0.0) {
        // The bar's own note, and how far its fundamental is from it.
        const cNote note = cNoteTable(settings.referencePitch).NearestNote(settings.intendedNote);
        const cPartial* fundamental = nullptr;
        for (const cPartial& partial : partials)
            if (partial.targetRatio == 1.0)
                fundamental = &partial;
        m_noteText->SetLabel(wxString::FromUTF8(note.name));
        if (fundamental) {
            m_noteText->SetForegroundColour(std::fabs(fundamental->targetCents) < cNoteTable::kInTuneCents ? wxColour(0, 255, 0, 255)
                                                                                     : wxColour(255, 0, 0, 255));
            m_centText->SetLabel(wxString::FromUTF8(fundamental->targetCentText));
        } else {
            // The bar's note is known but its fundamental was not found: the name stays visible in
            // grey, without a deviation.
            m_noteText->SetForegroundColour(wxColour(128, 128, 128));
            m_centText->SetLabel("- cent");
        }
        ShowUncertainty(fundamental);
    } else if (const auto bar = std::find_if(partials.begin(), partials.end(), [](const cPartial& p) { return !p.hum; });
               bar != partials.end()) {
        // Mains hum is never the note of the bar.
        const cPartial& lowest = *bar;
        // Decided on the unrounded deviation: +4.996 is in tune though it reads +5.00.
        m_noteText->SetForegroundColour(std::fabs(lowest.cents) < cNoteTable::kInTuneCents ? wxColour(0, 255, 0, 255)
                                                                        : wxColour(255, 0, 0, 255));
        // The first partial that is not hum is taken as the lowest, which relies on the list being
        // in rising order of frequency.
        m_noteText->SetLabel(wxString::FromUTF8(lowest.noteText));
        m_centText->SetLabel(wxString::FromUTF8(lowest.centText));
        ShowUncertainty(&lowest);
    }
    // The layout that follows goes by the minimum sizes set here, so the order matters.
    SizeTexts();
    // The texts change width; keep them centred above each other.
    m_sizer->Layout();
    if (m_uncertaintyText->IsShown() != m_uncertaintyTold) {
        // Noted before the callback, so that a call to Show from inside it does not report the
        // same change again.
        m_uncertaintyTold = m_uncertaintyText->IsShown();
        if (m_onGlanceResized)
            m_onGlanceResized();
    }
}

// An empty name hides the line, so that it takes no room above the note.
void cReadingPanel::ShowBar(const wxString& name)
{
    m_barText->SetLabel(name);
    m_barText->Show(!name.empty());
    SizeTexts();
    m_sizer->Layout();
}

// Puts the dashes in first, because Show leaves the note alone when the list is empty. Show then
// empties the table, brings columns and pitch up to date, and turns the targets to grey dashes.
void cReadingPanel::Clear(const cReadingSettings& settings)
{
    m_noteText->SetForegroundColour(wxNullColour);
    m_noteText->SetLabel("-");
    m_centText->SetLabel("- cent");
    ShowUncertainty(nullptr);
    Show(settings, {});
}

void cReadingPanel::ShowTargets(const std::vector<double>& ratios, const std::vector<cPartial>& partials,
                                bool overdriven)
{
    // Text k belongs to ratio k + 1, as SetUpTargets made none for the first. With the ratios 1, 4
    // and 10, text 0 shows 4 and text 1 shows 10.
    for (std::size_t k = 0; k < m_targetTexts.size() && k + 1 < ratios.size(); ++k) {
        const double ratio = ratios[k + 1];
        const cPartial* answer = nullptr;
        for (const cPartial& partial : partials) {
            // Compared exactly, so a partial has to carry the very value that stands in the list
            // of ratios.
            if (partial.targetRatio == ratio)
                answer = &partial;
        }
        wxStaticText* text = m_targetTexts[k];
        const wxString label = wxString::Format(L"%g\u00d7  ", ratio);
        if (answer) {
            text->SetLabel(label + wxString::FromUTF8(answer->targetCentText) + (overdriven ? kDoubtMark : L""));
            text->SetForegroundColour(std::fabs(answer->targetCents) < cNoteTable::kInTuneCents ? wxColour(0, 160, 0)
                                                                           : wxColour(255, 0, 0));
        } else {
            text->SetLabel(label + L"\u2013");
            text->SetForegroundColour(wxColour(128, 128, 128));
        }
    }
}

// Hides the line when there is no partial or its uncertainty is zero, so that no "± 0.00" claims a
// perfect reading.
void cReadingPanel::ShowUncertainty(const cPartial* shown)
{
    const bool read = shown && shown->uncertaintyCents > 0.0;
    m_uncertaintyText->SetLabel(read ? wxString::Format(L"\u00b1 %.2f Cent", shown->uncertaintyCents) : wxString());
    m_uncertaintyText->Show(read);
}

// Measures at fixed point sizes, not at the present scale. FitTo divides by the result, and a
// width that grew with the fonts would feed back into the next scale.
int cReadingPanel::GlanceWidth() const
{
    // The widest texts the glance shows, at the sizes of the smallest window.
    wxWindow* box = m_sizer->GetStaticBox();
    auto extent = [box](const wxString& text, int points) {
        const wxFont font(points, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
        int x = 0;
        int y = 0;
        box->GetTextExtent(text, &x, &y, nullptr, nullptr, &font);
        return x;
    };
    int width = std::max(extent("DES8", 52), extent("-49.99 Cent", 20));
    // One column of target texts is counted, however many there are. The 16 covers the border of 3
    // on both sides of a text and the 10 to the right of the column.
    if (!m_targetTexts.empty())
        width += extent(wxString(L"10\u00d7  -49.99 Cent") + kDoubtMark, 16) + box->FromDIP(16);
    return width;
}

void cReadingPanel::FitTo(double share, int width)
{
    // The group's share of the window, not its height itself: that also grows with the
    // fonts set here, and would not come back when the window shrinks again. Across, the
    // glance keeps to half the group, so that the table beside it keeps its columns.
    m_share = share;
    m_width = width;
    const double byHeight = share / m_sizer->GetStaticBox()->FromDIP(kReferenceShare);
    // A group 1200 wide with a glance of 400 gives 0.5 * 1200 / 400 = 1.5. If the height would
    // allow 2.0, the smaller 1.5 is used and the note gets 78 points.
    const double byWidth = 0.5 * width / GlanceWidth();
    m_scale = std::clamp(std::min(byHeight, byWidth), 0.6, 4.0);
    const int note = static_cast<int>(std::lround(52 * m_scale));
    // The note has the largest font and so shows a change of scale first. When its rounded size
    // stays the same, the fonts and the measuring are left alone.
    if (m_noteText->GetFont().GetPointSize() == note)
        return;
    SetPointSize(m_noteText, note);
    SetPointSize(m_centText, static_cast<int>(std::lround(20 * m_scale)));
    SetPointSize(m_uncertaintyText, std::max(kSmallestPoints, static_cast<int>(std::lround(kUncertaintyPoints * m_scale))));
    for (wxStaticText* text : m_targetTexts)
        SetPointSize(text, static_cast<int>(std::lround(16 * m_scale)));
    SizeTexts();
}

// Needed after each change of a label or a font in the glance. It sets the minimum sizes and
// leaves the layout to the caller. The extra 2 gives a little room beyond the measured width.
void cReadingPanel::SizeTexts()
{
    // Measured with the font itself: GTK takes a new font only on its next pass, and the
    // size the toolkit asks of it before then, the old font's, it keeps (the text clipped).
    std::vector<wxStaticText*> texts = {m_barText, m_noteText, m_centText, m_uncertaintyText, m_pitchText};
    texts.insert(texts.end(), m_targetTexts.begin(), m_targetTexts.end());
    for (wxStaticText* text : texts)
        text->SetMinSize(text->GetTextExtent(text->GetLabel()) + text->FromDIP(wxSize(2, 0)));
}
