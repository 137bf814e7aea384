/*
 * Checks which columns, cells and cents texts the reading panel shows for given partials and
 * settings. The fixture builds a fresh frame and panel for each test; the test feeds hand-made
 * partials to Show and reads the result back from the live wxWidgets controls. Within a test one
 * panel takes several readings in a row, because columns and texts must disappear again as well as
 * appear. The tests set m_showDecay before the Show it is meant to affect, and look at widths and
 * positions only after a paint or a layout.
 */
#include "app/ReadingPanel.h"

#include "support/WxEnvironment.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <memory>

namespace {

using zelomar::test::DestroyAndWait;
using zelomar::test::PumpUntilPainted;

// A partial as a reading with fine frequency gives it.
cPartial Row(const char* note, double frequency, double uncertainty, double beat, double ratio = 0.0)
{
    // Cents and decay time are the same for every row, so the expected cells can repeat "+1.00
    // Cent" and "2.50 s"; only the arguments tell rows apart.
    cPartial p;
    p.frequency = frequency;
    p.noteText = note;
    p.frequencyText = wxString::Format("%4.2f Hz", frequency).utf8_string();
    p.centText = "+1.00 Cent";
    p.decaySeconds = 2.5;
    p.uncertaintyCents = uncertainty;
    p.beatHz = beat;
    p.targetRatio = ratio;
    // A ratio of 0.0 means no target and leaves the target texts at their defaults. %g drops
    // trailing zeros, so 1.0 becomes "1" followed by the multiplication sign.
    if (ratio != 0.0) {
        p.targetText = wxString::Format(L"%g\u00d7", ratio).utf8_string();
        p.targetFrequencyText = p.frequencyText;
        p.targetCentText = "+1.00 Cent";
    }
    return p;
}

// The reading panel alone in a window of its own, as the main window holds it.
class ReadingPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Peaks", wxDefaultPosition, wxSize(1270, 400));
        m_panel = std::make_unique<cReadingPanel>(m_frame);
        // From here on the frame owns the sizer, as wxWidgets windows do, and lays the panel's
        // controls out with it.
        m_frame->SetSizer(m_panel->m_sizer);
        m_frame->Show();
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(PumpUntilPainted({m_frame}));
    }
    void TearDown() override
    {
        // The panel goes while the frame it was built on still exists. The frame came from a plain
        // new and is destroyed through DestroyAndWait, not by a smart pointer.
        m_panel.reset();
        EXPECT_TRUE(DestroyAndWait(m_frame));
    }

    std::vector<wxString> Titles() const
    {
        // Taken from the control rather than derived from the settings, so a column left over from
        // an earlier Show turns up in the comparison.
        std::vector<wxString> titles;
        for (unsigned c = 0; c < m_panel->m_peakList->GetColumnCount(); ++c)
            titles.push_back(m_panel->m_peakList->GetColumn(c)->GetTitle());
        return titles;
    }
    std::vector<std::vector<wxString>> Cells() const
    {
        std::vector<std::vector<wxString>> cells;
        wxDataViewListCtrl* list = m_panel->m_peakList;
        // GetItemCount returns a signed int, whereas GetTextValue takes unsigned rows and columns,
        // hence the cast.
        for (unsigned r = 0; r < static_cast<unsigned>(list->GetItemCount()); ++r) {
            cells.emplace_back();
            for (unsigned c = 0; c < list->GetColumnCount(); ++c)
                cells.back().push_back(list->GetTextValue(r, c));
        }
        return cells;
    }

    wxFrame* m_frame = nullptr;
    std::unique_ptr<cReadingPanel> m_panel;
};

std::vector<wxString> Strings(std::initializer_list<const wchar_t*> texts)
{
    return {texts.begin(), texts.end()};
}

// The uncertainty and the beat come after the targets and before the decay time, and only
// with a reading that has them: any other table is the one the window always showed.
TEST_F(ReadingPanel, UncertaintyAndBeatAreColumnsOfTheReadingsThatHaveThem)
{
    // Each row lacks something: C5 has an uncertainty but no beat, C7 a beat but no uncertainty,
    // E8 an uncertainty but neither beat nor target. A column therefore has to appear as soon as
    // one row fills it, with blanks in the others.
    const std::vector<cPartial> read = {Row("C5", 525.88, 0.034, 0.0, 1.0), Row("C7", 2103.5, 0.0, 1.256, 4.0),
                                        Row("E8", 5258.8, 12.5, 0.0)};
    // The same partials with both values zero: a fine reading alone must not bring the two columns
    // up.
    std::vector<cPartial> unread = read;
    for (cPartial& p : unread)
        p.uncertaintyCents = p.beatHz = 0.0;
    struct Case
    {
        const char* name;
        bool fine;
        bool target;
        bool decay;
        // Points at read or unread above, which outlive the table of cases.
        const std::vector<cPartial>* partials;
        std::vector<wxString> titles;
        std::vector<wxString> firstRow;
    };
    // The order matters, since all cases run on one panel. The last repeats the first right after
    // the widest table, so nine columns have to shrink back to three. The second asks for the
    // decay time with a coarse reading and expects no such column.
    const Case cases[] = {
        {"coarse", false, false, false, &read, Strings({L"Note", L"Frequenz", L"Cent"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent"})},
        {"coarse with target and decay asked for", false, true, true, &read,
         Strings({L"Note", L"Frequenz", L"Cent", L"Ziel", L"Sollfrequenz", L"Abweichung"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent", L"1\u00d7", L"525.88 Hz", L"+1.00 Cent"})},
        {"fine, none read", true, false, true, &unread, Strings({L"Note", L"Frequenz", L"Cent", L"Abklingzeit"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent", L"2.50 s"})},
        {"fine", true, false, false, &read, Strings({L"Note", L"Frequenz", L"Cent", L"\u00b1", L"Schwebung"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent", L"0.03", L""})},
        {"fine with target and decay", true, true, true, &read,
         Strings({L"Note", L"Frequenz", L"Cent", L"Ziel", L"Sollfrequenz", L"Abweichung", L"\u00b1", L"Schwebung",
                  L"Abklingzeit"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent", L"1\u00d7", L"525.88 Hz", L"+1.00 Cent", L"0.03", L"",
                  L"2.50 s"})},
        {"coarse again", false, false, false, &read, Strings({L"Note", L"Frequenz", L"Cent"}),
         Strings({L"C5", L"525.88 Hz", L"+1.00 Cent"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cReadingSettings settings;
        settings.fineFrequency = c.fine;
        if (c.target)
            settings.targetRatios = {1.0, 4.0, 10.0};
        m_panel->m_showDecay = c.decay;
        m_panel->Show(settings, *c.partials);
        EXPECT_EQ(Titles(), c.titles);
        const std::vector<std::vector<wxString>> cells = Cells();
        // Fatal, because cells[0] below needs a row to exist.
        ASSERT_EQ(cells.size(), c.partials->size());
        EXPECT_EQ(cells[0], c.firstRow);
        for (const std::vector<wxString>& row : cells)
            EXPECT_EQ(row.size(), c.titles.size());
    }
    // The rows of the last fine one: an empty cell where there is nothing.
    cReadingSettings fine;
    fine.fineFrequency = true;
    m_panel->m_showDecay = false;
    m_panel->Show(fine, read);
    const std::vector<std::vector<wxString>> cells = Cells();
    EXPECT_EQ(cells[1][3], "");
    EXPECT_EQ(cells[1][4], "1.26 Hz");
    EXPECT_EQ(cells[2][3], "12.50");
    EXPECT_EQ(cells[2][4], "");
    // As wide as their widest text and their title, once the toolkit has laid them out.
    ASSERT_TRUE(PumpUntilPainted({m_frame}));
    // The sample texts are longer than anything in these rows: the columns must have room for
    // 99.99 and 999.99 Hz although they hold at most 12.50 and 1.26 Hz.
    for (unsigned c = 3; c < 5; ++c) {
        wxDataViewColumn* column = m_panel->m_peakList->GetColumn(c);
        EXPECT_GE(column->GetWidth(), m_panel->m_peakList->GetTextExtent(column->GetTitle()).x);
        EXPECT_GE(column->GetWidth(), m_panel->m_peakList->GetTextExtent(c == 3 ? "99.99" : "999.99 Hz").x);
    }
}

// With a bar on the bench whose modes are known, each row's mode in a column before the
// decay time, empty where none fits; without, the table it always was.
TEST_F(ReadingPanel, TheModeIsAColumnBeforeTheDecayWhileABarIsOnTheBench)
{
    std::vector<cPartial> read = {Row("C5", 525.88, 0.0, 0.0, 1.0), Row("A5", 980.0, 0.0, 0.0),
                                  Row("C7", 2103.5, 0.0, 0.0, 4.0), Row("E7", 2600.0, 0.0, 0.0)};
    // The mode names are put in by hand, so this tests only their display, not the matching of
    // modes to partials. E7 gets none and must end up with an empty cell.
    read[0].modeText = "Biegung 1";
    read[1].modeText = "Torsion 1";
    read[2].modeText = "Biegung 2";
    cReadingSettings settings;
    settings.fineFrequency = true;
    settings.targetRatios = {1.0, 4.0, 10.0};
    m_panel->m_showDecay = true;
    m_panel->Show(settings, read);
    // Taken while barModes is empty although the partials already carry mode names: the names
    // alone must not add the column.
    const std::vector<wxString> plain = Titles();
    EXPECT_EQ(plain.back(), L"Abklingzeit");

    // The ratios fit the rows above: 1.86 times 525.88 Hz is about 978 Hz, close to the A5 at 980,
    // and 4 times is about 2103.5 Hz, the C7.
    settings.barModes = {{cBarMode::Bending, 1, 1.0}, {cBarMode::Torsion, 1, 1.86}, {cBarMode::Bending, 2, 4.0}};
    m_panel->Show(settings, read);
    std::vector<wxString> withMode = plain;
    // end() - 1 is the position of the decay time, so the new title lands just before it.
    withMode.insert(withMode.end() - 1, L"Mode");
    EXPECT_EQ(Titles(), withMode);
    const std::vector<std::vector<wxString>> cells = Cells();
    ASSERT_EQ(cells.size(), read.size());
    // The last column but one: with eight titles this is index 6, and the decay time is index 7.
    const std::size_t mode = withMode.size() - 2;
    EXPECT_EQ(cells[0][mode], L"Biegung 1");
    EXPECT_EQ(cells[1][mode], L"Torsion 1");
    EXPECT_EQ(cells[2][mode], L"Biegung 2");
    EXPECT_EQ(cells[3][mode], L"");
    EXPECT_EQ(cells[0].back(), L"2.50 s");

    settings.barModes.clear();
    m_panel->Show(settings, read);
    EXPECT_EQ(Titles(), plain);
}

// Beneath the cents, the uncertainty of the partial whose cents they are, and of no other.
TEST_F(ReadingPanel, TheCentsCarryTheUncertaintyOfThePartialShownLarge)
{
    // Lower than C5 and with an uncertainty of its own, so the text would read 3.00 instead of
    // 1.26 if the hum were not passed over.
    cPartial hum = Row("G1", 50.0, 3.0, 0.0);
    hum.hum = true;
    struct Case
    {
        const char* name;
        bool fine;
        // Frequency of the intended note in Hz, or 0.0 for none; the loop sets target ratios only
        // when there is one.
        double intended;
        std::vector<cPartial> partials;
        const wchar_t* shown;  // null: hidden
    };
    // Without an intended note the lowest partial that is not hum counts. With one it is the
    // partial of target ratio 1, even when A4 lies below it; a C7 at ratio 4 doesn't stand in for
    // it, so its 0.25 must not appear.
    const Case cases[] = {
        {"the lowest", true, 0.0, {Row("C5", 525.88, 0.034, 0.0), Row("C7", 2103.5, 0.5, 0.0)}, L"\u00b1 0.03 Cent"},
        {"over the hum", true, 0.0, {hum, Row("C5", 525.88, 1.256, 0.0)}, L"\u00b1 1.26 Cent"},
        {"the lowest has none", true, 0.0, {Row("C5", 525.88, 0.0, 0.0), Row("C7", 2103.5, 0.5, 0.0)}, nullptr},
        {"the fundamental of the intended note", true, 523.25,
         {Row("A4", 440.0, 0.5, 0.0), Row("C5", 525.88, 0.25, 0.0, 1.0)}, L"\u00b1 0.25 Cent"},
        {"no fundamental", true, 523.25, {Row("A4", 440.0, 0.5, 0.0), Row("C7", 2103.5, 0.25, 0.0, 4.0)}, nullptr},
        {"coarse", false, 0.0, {Row("C5", 525.88, 0.0, 0.0)}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case after a strike that shows one, so that hiding it is seen.
        cReadingSettings fine;
        fine.fineFrequency = true;
        m_panel->Show(fine, {Row("D5", 590.0, 0.75, 0.0)});
        ASSERT_TRUE(m_panel->m_uncertaintyText->IsShown());
        cReadingSettings settings;
        settings.fineFrequency = c.fine;
        settings.intendedNote = c.intended;
        if (c.intended > 0.0)
            settings.targetRatios = {1.0, 4.0, 10.0};
        m_panel->Show(settings, c.partials);
        EXPECT_EQ(m_panel->m_uncertaintyText->IsShown(), c.shown != nullptr);
        // The label is compared only when visible, as a hidden control's text is of no interest.
        if (c.shown) {
            EXPECT_EQ(m_panel->m_uncertaintyText->GetLabel(), c.shown);
        }
    }
    // A strike without partials keeps what was shown; the empty display shows none.
    cReadingSettings fine;
    fine.fineFrequency = true;
    m_panel->Show(fine, {Row("D5", 590.0, 0.75, 0.0)});
    m_panel->Show(fine, {});
    EXPECT_EQ(m_panel->m_uncertaintyText->GetLabel(), L"\u00b1 0.75 Cent");
    m_panel->Clear(fine);
    EXPECT_FALSE(m_panel->m_uncertaintyText->IsShown());
    // Beneath the cents, centred under them.
    m_panel->Show(fine, {Row("D5", 590.0, 0.75, 0.0)});
    // Clear had hidden the text, and sizers leave hidden windows out, so the positions must be
    // worked out anew before they are read.
    m_frame->Layout();
    const wxRect cents = m_panel->m_centText->GetRect();
    const wxRect below = m_panel->m_uncertaintyText->GetRect();
    EXPECT_GE(below.GetTop(), cents.GetBottom());
    // Left plus right is twice the centre, so a difference of 2 allows the centres to be one pixel
    // apart, as an odd width needs.
    EXPECT_LE(std::abs((below.GetLeft() + below.GetRight()) - (cents.GetLeft() + cents.GetRight())), 2);
    EXPECT_LT(m_panel->m_uncertaintyText->GetFont().GetPointSize(), m_panel->m_centText->GetFont().GetPointSize());
}

} // namespace
