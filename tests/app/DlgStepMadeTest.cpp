/*
 * Drives the dialog that confirms a finished cutting step, from the proposed values through its
 * text fields to the result in m_made. Each test builds the dialog from the same two-cut step and
 * the same bar. ShowModal blocks, so the edits and clicks are handed to AnswerNextModal beforehand
 * and run while the dialog is up. After that the tests compare either m_made or the refusal in
 * m_message. The main rule checked is that untouched fields give back the exact proposed numbers,
 * while edited ones give what was typed.
 */
#include "app/DlgStepMade.h"

#include "support/Keys.h"
#include "support/WxEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using zelomar::test::AnswerNextModal;
using zelomar::test::PumpUntil;

// A rosewood bar of 460 mm, thinned to 8 mm at its centre.
cBar Bar()
{
    cBar bar;
    bar.name = "F4";
    bar.length = 460.0;
    bar.width = 60.0;
    // Position and thickness in mm. The refusal texts expected below depend on these points and on
    // the length, so they must change together.
    bar.profile = {{0.0, 23.5}, {60.0, 23.5}, {230.0, 8.0}, {400.0, 23.5}, {460.0, 23.5}};
    bar.preset = "Palisander";
    return bar;
}

// Two cuts mirrored about the centre, at positions and depths no one would type.
cBarStep Step()
{
    cBarStep step;
    // Mirrored in 460 mm: 460 - 180.04 = 279.96 and 460 - 205 = 255. The extra decimals are lost
    // in the displayed text, so a result read back from the fields would differ from the proposal.
    step.cuts = {{180.04, 205.0, 0.63, 0.63, 0.63}, {255.0, 279.96, 0.6349, 0.6349, 0.6349}};
    step.trimEachEnd = 0.347;
    return step;
}

// Handles the click synchronously: when this returns, the button's handler has run, so callers can
// read IsModal and the message at once.
void Press(wxButton* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Compares in order and without tolerance on purpose: 0.63 in place of 0.6349 has to count as a
// difference.
bool SameCuts(const std::vector<cBarCut>& a, const std::vector<cBarCut>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].from != b[i].from || a[i].to != b[i].to || a[i].depth != b[i].depth ||
            a[i].depthFrom != b[i].depthFrom || a[i].depthTo != b[i].depthTo)
            return false;
    }
    return true;
}

TEST(DlgStepMade, ShowsTheStepAsProposedAndTakesItUntouchedExactly)
{
    cDlgStepMade dialog(nullptr, Step(), Bar());
    EXPECT_EQ(dialog.GetTitle(), L"Schnitt ausgeführt");
    // Fatal, because the loop below indexes three rows.
    ASSERT_EQ(dialog.m_cutFields.size(), 3u) << "the two proposed and one for a cut not proposed";
    // Positions are rounded to whole millimetres and depths to two decimals with a comma: 279.96
    // shows as 280, 0.6349 as 0,63.
    const char* const shown[3][4] = {{"180", "205", "0,63", "0,63"}, {"255", "280", "0,63", "0,63"}, {"", "", "", ""}};
    for (std::size_t c = 0; c < 3; ++c) {
        const cDlgStepMade::CutFields& f = dialog.m_cutFields[c];
        EXPECT_EQ(f.from->GetValue(), shown[c][0]) << c;
        EXPECT_EQ(f.to->GetValue(), shown[c][1]) << c;
        EXPECT_EQ(f.depthFrom->GetValue(), shown[c][2]) << c;
        EXPECT_EQ(f.depthTo->GetValue(), shown[c][3]) << c;
    }
    EXPECT_EQ(dialog.m_trimField->GetValue(), "0,35");

    // Must be set up before ShowModal, which does not return until something ends the dialog.
    AnswerNextModal([](wxDialog& shownDialog) { Press(static_cast<cDlgStepMade&>(shownDialog).m_okButton); });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // What was proposed, not its rounded text.
    EXPECT_TRUE(SameCuts(dialog.m_made.cuts, Step().cuts));
    // The field shows 0,35, so reading its text back would give 0.35 and fail here.
    EXPECT_EQ(dialog.m_made.trimEachEnd, 0.347);
    EXPECT_EQ(dialog.m_made.time, "") << "the project stamps it when it records it";
}

TEST(DlgStepMade, RecordsWhatWasCutAndRefusesWhatCannotHaveBeen)
{
    using Fields = cDlgStepMade::CutFields;
    struct Case
    {
        const char* what;
        std::function<void(cDlgStepMade&)> edit;
        const wchar_t* refusal;        // empty: taken
        // The third number of a cut is its overall depth, which has no field: in the taper case,
        // ends of 0 and 0.8 give 0.8.
        std::vector<cBarCut> cuts;     // when taken
        double trim;
    };
    // Stays exact in the cases that edit another row, which shows that one edit does not make the
    // other cuts be read from their rounded text.
    const cBarCut second = Step().cuts[1];
    auto set = [](const Fields& f, const char* from, const char* to, const char* depthFrom, const char* depthTo) {
        f.from->SetValue(from);
        f.to->SetValue(to);
        f.depthFrom->SetValue(depthFrom);
        f.depthTo->SetValue(depthTo);
    };
    // A row that is blank, or whose depths are both 0, drops out of the result. Limits are tested
    // at their edge: a depth of 23,5 equals the thickness at 60 mm and is already refused. For the
    // cut from 200 to 260 mm, the bar is about 10.7 mm thick at both ends, so 9 mm passes there
    // and only the 8 mm at 230 mm refuses it.
    const Case cases[] = {
        {"decimal commas, a taper",
         [&](cDlgStepMade& d) { set(d.m_cutFields[0], "180,5", "205", "0", "0,8"); },
         L"", {{180.5, 205.0, 0.8, 0.0, 0.8}, second}, 0.347},
        {"a cut cleared",
         [&](cDlgStepMade& d) { set(d.m_cutFields[0], "", "", "", " "); },
         L"", {second}, 0.347},
        {"depths of 0",
         [&](cDlgStepMade& d) { set(d.m_cutFields[0], "180", "205", "0", "0,0"); },
         L"", {second}, 0.347},
        {"a cut not proposed, no trim",
         [&](cDlgStepMade& d) {
             set(d.m_cutFields[2], "20", "40.5", "1", "1");
             // The added cut is expected last although it lies nearest the start of the bar:
             // results follow the order of the rows, not the positions. Its 40.5 also shows that a
             // decimal point is taken like a comma.
             d.m_trimField->SetValue("0");
         },
         L"", {Step().cuts[0], second, {20.0, 40.5, 1.0, 1.0, 1.0}}, 0.0},
        {"the trim typed", [&](cDlgStepMade& d) { d.m_trimField->SetValue("1,5"); }, L"", {Step().cuts[0], second}, 1.5},
        {"no number", [&](cDlgStepMade& d) { d.m_cutFields[1].to->SetValue("28o"); },
         L"Schnitt 2, bis: \u201e28o\u201c ist keine Zahl.", {}, 0.0},
        {"half a cut", [&](cDlgStepMade& d) { set(d.m_cutFields[2], "20", "", "1", "1"); },
         L"Schnitt 3: \u201ebis\u201c fehlt", {}, 0.0},
        {"ends swapped", [&](cDlgStepMade& d) { set(d.m_cutFields[0], "205", "180", "1", "1"); },
         L"Schnitt 1: \u201evon\u201c muss kleiner als \u201ebis\u201c sein.", {}, 0.0},
        {"beyond the bar", [&](cDlgStepMade& d) { d.m_cutFields[1].to->SetValue("460,5"); },
         L"Schnitt 2, bis: muss zwischen 0 und 460 mm liegen", {}, 0.0},
        {"before the bar", [&](cDlgStepMade& d) { d.m_cutFields[0].from->SetValue("-1"); },
         L"Schnitt 1, von: muss zwischen 0 und 460 mm liegen", {}, 0.0},
        {"a negative depth", [&](cDlgStepMade& d) { d.m_cutFields[0].depthTo->SetValue("-0,2"); },
         L"Schnitt 1, Tiefe bei bis: darf nicht kleiner als 0 sein.", {}, 0.0},
        // 23.5 mm at 60 mm, falling to 8 at the centre.
        {"through the bar at an end", [&](cDlgStepMade& d) { set(d.m_cutFields[2], "60", "100", "23,5", "1"); },
         L"Schnitt 3, Tiefe bei von: muss kleiner sein als die Dicke dort (23.5 mm).", {}, 0.0},
        {"through the bar between the ends", [&](cDlgStepMade& d) { set(d.m_cutFields[0], "200", "260", "9", "9"); },
         L"Schnitt 1: bei 230 mm ist der Stab nur 8 mm dick", {}, 0.0},
        {"too much trim", [&](cDlgStepMade& d) { d.m_trimField->SetValue("20,5"); },
         L"Kürzen je Ende muss zwischen 0 und 20 mm liegen.", {}, 0.0},
        {"a negative trim", [&](cDlgStepMade& d) { d.m_trimField->SetValue("-0.1"); },
         L"Kürzen je Ende muss zwischen 0 und 20 mm liegen.", {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so that no edit carries over into the next.
        cDlgStepMade dialog(nullptr, Step(), Bar());
        wxString message;
        bool open = false;
        AnswerNextModal([&](wxDialog&) {
            c.edit(dialog);
            Press(dialog.m_okButton);
            // Read before the dialog is ended below, since afterwards a refusal would look the
            // same as an acceptance.
            open = dialog.IsModal();
            message = dialog.m_message->GetLabel();
            // A refused dialog has to be ended here or ShowModal would never return; an accepted
            // one has already ended itself.
            if (open)
                dialog.EndModal(wxID_CANCEL);
        });
        dialog.ShowModal();
        if (*c.refusal) {
            EXPECT_TRUE(open) << "refused, the dialog stays open";
            // Only the beginning is compared, so the message may go on after the expected text.
            EXPECT_TRUE(message.StartsWith(c.refusal)) << message;
            continue;
        }
        EXPECT_FALSE(open) << message;
        EXPECT_TRUE(SameCuts(dialog.m_made.cuts, c.cuts));
        EXPECT_EQ(dialog.m_made.trimEachEnd, c.trim);
    }
}

TEST(DlgStepMade, EnterConfirmsAndEscapeCancels)
{
    struct Key
    {
        int code;
        const char* depth;  // typed into the first cut's far depth first
        int answer;         // 0: stays open, with a message
    };
    // 30 mm is more than the bar's greatest thickness of 23.5 mm, so Enter must be refused there.
    const Key keys[] = {{WXK_RETURN, "0,5", wxID_OK}, {WXK_RETURN, "30", 0}, {WXK_ESCAPE, "0,5", wxID_CANCEL}};
    for (const Key& key : keys) {
        SCOPED_TRACE(key.code);
        cDlgStepMade dialog(nullptr, Step(), Bar());
        bool pressed = false;
        AnswerNextModal([&](wxDialog&) {
            wxTextCtrl* field = dialog.m_cutFields[0].depthTo;
            field->SetValue(key.depth);
            // The key goes to whatever has the focus, so it is pressed only once the field has it.
            pressed = zelomar::test::Focus(field) && zelomar::test::PressKey(key.code);
            // Unlike Press, a key takes effect through the event loop, so this waits for one of
            // its two outcomes: the dialog closes or a message appears.
            PumpUntil([&] { return !dialog.IsModal() || !dialog.m_message->GetLabel().empty(); });
            // wxID_ABORT is an answer neither key gives, which tells a dialog that stayed open
            // from one that was cancelled.
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        const int answer = dialog.ShowModal();
        EXPECT_TRUE(pressed);
        if (key.answer == 0) {
            EXPECT_EQ(answer, wxID_ABORT) << "refused, the dialog stays open";
            EXPECT_TRUE(dialog.m_message->GetLabel().StartsWith(L"Schnitt 1, Tiefe bei bis"));
            continue;
        }
        EXPECT_EQ(answer, key.answer);
        if (answer == wxID_OK) {
            ASSERT_EQ(dialog.m_made.cuts.size(), 2u);
            EXPECT_EQ(dialog.m_made.cuts[0].depthTo, 0.5);
        }
    }
}

} // namespace
