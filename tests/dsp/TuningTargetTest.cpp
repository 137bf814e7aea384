/*
 * Checks the path from a typed ratio list to the target shown beside each partial. Parse and
 * Format are tested first, as text against numbers. Assign is then tested in two ways: through a
 * whole analysis of a synthesised bar, which shows that the measured frequencies are good enough,
 * and directly on hand-filled rows, where frequency, magnitude, decay and hum can be set exactly.
 * In both, a targetRatio of 0 marks a row that answers no target, and the expectations are listed
 * in the order of the rows.
 */
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/Signals.h"
#include "dsp/TuningTarget.h"
#include "support/DecimalComma.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TuningTarget, ParsesRatioLists)
{
    // The colon separates and spaces are optional, so a comma can only be a decimal mark. Comma
    // and point may be mixed within a list, though not within one number. Eight ratios are the
    // most a list may hold.
    const std::pair<const char*, std::vector<double>> valid[] = {
        {"1 : 4 : 10", {1.0, 4.0, 10.0}},
        {"1:3:6", {1.0, 3.0, 6.0}},
        {" 1 : 2.5 : 4.75 ", {1.0, 2.5, 4.75}},
        {"1", {1.0}},
        {"1 : 2 : 3 : 4 : 5 : 6 : 7 : 8", {1, 2, 3, 4, 5, 6, 7, 8}},
        // The decimal comma of a German keyboard.
        {"1 : 3,9 : 9,8", {1.0, 3.9, 9.8}},
        {"1:2,5", {1.0, 2.5}},
        {"1 : 2,5 : 4.75", {1.0, 2.5, 4.75}},
    };
    for (const auto& [text, expected] : valid) {
        std::vector<double> ratios;
        std::string error;
        EXPECT_TRUE(cTuningTarget::Parse(text, ratios, error)) << text << ": " << error;
        EXPECT_EQ(ratios, expected) << text;
    }
    // Format writes a point even where the user typed a comma, and leaves whole numbers without
    // decimals.
    EXPECT_EQ(cTuningTarget::Format({1.0, 4.0, 10.0}), "1 : 4 : 10");
    EXPECT_EQ(cTuningTarget::Format({1.0, 2.5}), "1 : 2.5");
}

// Lists as Format writes them.
const std::pair<std::vector<double>, const char*> kWrittenLists[] = {
    {{1.0, 4.0, 10.0}, "1 : 4 : 10"},
    {{1.0, 2.756, 9.8125}, "1 : 2.756 : 9.8125"},
    {{1.0, 1.0000001, 1.0000002}, "1 : 1.0000001 : 1.0000002"},
    {{1.0, 12122102.0}, "1 : 12122102"},
    {{1.0, 1.0 / 3.0 + 1.0}, "1 : 1.3333333333333333"},
    {{1.0, 4.123456789012345}, "1 : 4.123456789012345"},
};

// The settings file and the ratio dialog keep a list as Format writes it: every list Parse
// takes must come back from its text the same, or the next start resets it.
TEST(TuningTarget, WrittenListsReadBackTheSame)
{
    // The comparison is exact, so the text needs as many digits as the number does. With six
    // significant digits, 1.0000001 and 1.0000002 would both be written as 1, and Parse would then
    // refuse the list because it no longer ascends.
    for (const auto& [ratios, text] : kWrittenLists) {
        EXPECT_EQ(cTuningTarget::Format(ratios), text);
        std::vector<double> again;
        std::string error;
        EXPECT_TRUE(cTuningTarget::Parse(cTuningTarget::Format(ratios), again, error)) << text << ": " << error;
        EXPECT_EQ(again, ratios) << text;
    }
}

// The program's texts of ratios are its own, whatever decimal mark the C library's locale
// has: a German desktop's would turn "2.5" into 2 and write "2,5".
TEST(TuningTarget, ListsAreWrittenAndReadAlikeUnderADecimalComma)
{
    // The locale has to be in force before the first call below. Where it cannot be had the test
    // is skipped, since under a decimal point it would pass without showing anything.
    zelomar::test::DecimalComma comma;
    if (!comma.Set())
        GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef cannot make one";
    for (const auto& [ratios, text] : kWrittenLists) {
        EXPECT_EQ(cTuningTarget::Format(ratios), text);
        std::vector<double> again;
        std::string error;
        // Reads the literal text, not Format's output, so that a writer and a reader both using
        // the comma could not hide each other's mistake.
        EXPECT_TRUE(cTuningTarget::Parse(text, again, error)) << text << ": " << error;
        EXPECT_EQ(again, ratios) << text;
    }
    std::vector<double> typed;
    std::string error;
    ASSERT_TRUE(cTuningTarget::Parse("1 : 3,9 : 9,8", typed, error)) << error;
    EXPECT_EQ(typed, (std::vector<double>{1.0, 3.9, 9.8}));
}

TEST(TuningTarget, RefusesWhatIsNoRatioListAndSaysWhy)
{
    // Each text with a part of the message it must bring. "0" is a number but too small, while
    // "-4" and "4,5e1" are not taken as numbers, as signs and exponents are not part of the
    // notation. "1,4,10" is a single number with two commas, not a list of three.
    const std::pair<const char*, const char*> invalid[] = {
        {"", "Bitte Verhältnisse eingeben"},
        {"0", "größer als 0"},
        {"1 : 4 : 3", "aufsteigen"},
        {"1 : 4 : 4", "aufsteigen"},
        {"2 : 4", "erste Verhältnis muss 1"},
        {"1 : 2 : 3 : 4 : 5 : 6 : 7 : 8 : 9", "Höchstens 8"},
        {"1 : vier", "\"vier\" ist keine Zahl"},
        {"1,4,10", "Komma zu viel"},
        {"1 : 2,5.0", "Komma zu viel"},
        {"1 : 4,5,", "Komma zu viel"},
        {"1 : 4,5e1", "\"4,5e1\" ist keine Zahl"},
        {"1 : : 4", "fehlt eine Zahl"},
        {"1 : -4", "\"-4\" ist keine Zahl"},
    };
    for (const auto& [text, message] : invalid) {
        // Filled beforehand to show that a refused text leaves the caller's list as it was; Parse
        // may hand over its result only once the whole text has passed.
        std::vector<double> ratios = {1.0, 3.0};
        std::string error;
        EXPECT_FALSE(cTuningTarget::Parse(text, ratios, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
        EXPECT_EQ(ratios, (std::vector<double>{1.0, 3.0})) << "changed by " << text;
    }
}

// A bar whose partials lie at the given deviations (in cents) from ratio times the note's
// frequency, analysed with fine frequency against a target.
cAnalysis Bar(double note, const std::vector<std::pair<double, double>>& ratioAndCents,
              const std::vector<double>& target)
{
    std::vector<signals::Partial> partials;
    for (const auto& [ratio, cents] : ratioAndCents)
        partials.push_back({ratio * note * std::pow(2.0, cents / 1200.0), 0.4 / ratio + 0.1, 1.5});
    cFFT fft(48000, 65536);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    // The options must be set before Run, which does the whole analysis, targets included.
    analysis.m_fineFrequency = true;
    analysis.m_targetRatios = target;
    analysis.Run(signals::Strike(partials, 65536, 70.0, 5), fft, cNoteTable(442.0));
    return analysis;
}

TEST(TuningTarget, EachTargetPartialReadAgainstItsTarget)
{
    const cNoteTable notes(442.0);
    const double c4 = notes.m_notes[39].frequency;  // the nominal note of every bar here
    // The index is tied to the layout of the note table; this stops the test if C4 moves, before
    // wrong targets are blamed on the assignment.
    ASSERT_EQ(notes.m_notes[39].name, "C4");
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> partials;  // ratio, cents from it
        std::vector<double> target;
        std::vector<double> expected;  // each row's ratio, 0 for none
    };
    // Targets are multiples of the nominal note, not of the measured fundamental: with the
    // fundamental 10 cents flat, the partial at 4 still reads +3 and not +13. Each target goes to
    // one row at most, so of -40 and +30 cents around 4 : 1 the second row gets it and the first
    // stays empty. A partial at 7 : 1 lies some 617 cents below 10 : 1, far beyond the 100
    // allowed.
    const Case cases[] = {
        {"marimba bar in tune, overtones off", {{1, 0.0}, {4, 3.0}, {10, -7.0}}, {1, 4, 10}, {1, 4, 10}},
        {"fundamental 10 cents flat: the targets stay", {{1, -10.0}, {4, 3.0}, {10, 20.0}}, {1, 4, 10}, {1, 4, 10}},
        {"xylophone bar", {{1, 2.0}, {3, -4.0}, {6, 8.0}}, {1, 3, 6}, {1, 3, 6}},
        {"the 10 : 1 overtone missing", {{1, 0.0}, {4, 3.0}, {7, 0.0}}, {1, 4, 10}, {1, 4, 0}},
        {"more than 100 cents off is no answer", {{1, 0.0}, {4, 120.0}, {10, 0.0}}, {1, 4, 10}, {1, 0, 10}},
        {"two partials near 4 : 1, the nearer takes it", {{1, 0.0}, {4, -40.0}, {4, 30.0}}, {1, 4, 10}, {1, 0, 4}},
        {"a custom list", {{1, 0.0}, {2.5, 5.0}, {4.75, -5.0}}, {1, 2.5, 4.75}, {1, 2.5, 4.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cAnalysis analysis = Bar(c4, c.partials, c.target);
        // The rows are matched to the case by index, so a partial missed or found in excess must
        // end the test here.
        ASSERT_EQ(analysis.m_partials.size(), c.partials.size());
        for (std::size_t k = 0; k < c.partials.size(); ++k) {
            const cPartial& row = analysis.m_partials[k];
            EXPECT_EQ(row.targetRatio, c.expected[k]) << "row " << k;
            if (c.expected[k] == 0.0) {
                EXPECT_TRUE(row.targetText.empty());
                EXPECT_TRUE(row.targetCentText.empty());
                continue;
            }
            EXPECT_DOUBLE_EQ(row.targetFrequency, c.expected[k] * c4);
            // The deviation passes through a synthesised strike and its analysis, so 0.02 cents is
            // also the accuracy asked of the fine frequency.
            EXPECT_NEAR(row.targetCents, c.partials[k].second, 0.02) << "row " << k;
            char text[32];
            // What rounds to zero reads "+0.00".
            std::snprintf(text, sizeof text, "%+2.2f Cent", std::fabs(row.targetCents) < 0.005 ? 0.0 : row.targetCents);
            EXPECT_EQ(row.targetCentText, text);
        }
    }
}

TEST(TuningTarget, Texts)
{
    // 261 Hz is about 12 cents below C4. The target must come from the note: four times C4 is
    // 1051.26 Hz, where four times the played fundamental would be 1044.
    const cAnalysis analysis = Bar(261.0, {{1, 0.0}, {4, 0.0}, {10, 0.0}}, {1, 4, 10});
    ASSERT_EQ(analysis.m_partials.size(), 3u);
    EXPECT_EQ(analysis.m_partials[0].targetText, "1\u00d7");
    EXPECT_EQ(analysis.m_partials[1].targetText, "4\u00d7");
    EXPECT_EQ(analysis.m_partials[2].targetText, "10\u00d7");
    EXPECT_EQ(analysis.m_partials[1].targetFrequencyText, "1051.26 Hz");  // 4 x C4 at 442
}

TEST(TuningTarget, ADeviationThatRoundsToZeroReadsPlusZero)
{
    const cNoteTable notes(442.0);
    const double a4 = 442.0;
    struct Case
    {
        double cents;
        const char* text;
    };
    // Two decimals are shown, so the sign changes at half of the last one: -0.0049 rounds to zero
    // and loses its minus, -0.006 becomes -0.01.
    const Case cases[] = {{-0.001, "+0.00 Cent"}, {-0.0049, "+0.00 Cent"}, {0.001, "+0.00 Cent"},
                          {-0.006, "-0.01 Cent"}, {0.0, "+0.00 Cent"}};
    for (const Case& c : cases) {
        std::vector<cPartial> partials(2);
        // The first row lies exactly on A4 and fixes the nominal note, so the second row's
        // deviation is the case's own value. An analysis would add errors larger than the
        // thousandths tested here.
        partials[0].frequency = a4;
        partials[1].frequency = 4.0 * a4 * std::pow(2.0, c.cents / 1200.0);
        cTuningTarget::Assign({1.0, 4.0}, notes, partials);
        EXPECT_EQ(partials[1].targetCentText, c.text) << c.cents;
    }
}

TEST(TuningTarget, WithoutATargetTheRowsHaveNone)
{
    const cAnalysis analysis = Bar(261.0, {{1, 0.0}, {4, 0.0}}, {});
    for (const cPartial& row : analysis.m_partials) {
        EXPECT_EQ(row.targetRatio, 0.0);
        EXPECT_TRUE(row.targetText.empty());
    }
}

// A bar with an intended note: its partials' targets are that note's multiples, however far
// the bar is from it and whatever else the microphone hears, louder or not.
TEST(TuningTarget, TargetsHangOnTheIntendedNote)
{
    const cNoteTable notes(442.0);
    // F4 is about 350.8 Hz at this tuning. The pointer from Find is used unchecked, so the name
    // has to be one the table knows.
    const double f4 = notes.Find("F4")->frequency;
    auto at = [](double f, double cents) { return f * std::pow(2.0, cents / 1200.0); };
    struct Row
    {
        double frequency;
        double magnitude;
        double expected;  // ratio, 0 for none
    };
    struct Case
    {
        const char* name;
        std::vector<Row> rows;
    };
    // With an intended note a partial may be up to 300 cents off, against 100 without one; 299 and
    // 301 test that edge, and -301 tests it from below. The 150 Hz hum is about 1471 cents under
    // F4, so its strength does not matter. Within reach nearness decides: +20 cents at magnitude
    // 0.5 wins over -250 at 3.
    const Case cases[] = {
        {"a 150 Hz hum below a bar 60 cents sharp",
         {{150.0, 9.0, 0}, {at(f4, 60.0), 5.0, 1}, {at(4 * f4, 45.0), 2.0, 4}, {at(10 * f4, -70.0), 1.0, 10}}},
        {"a weaker stand resonance near the fundamental",
         {{at(f4, -200.0), 1.0, 0}, {at(f4, 60.0), 5.0, 1}, {at(4 * f4, 10.0), 2.0, 4}}},
        {"the nearer of two near a target, though weaker",
         {{at(f4, 5.0), 5.0, 1}, {at(4 * f4, -250.0), 3.0, 0}, {at(4 * f4, 20.0), 0.5, 4}}},
        {"more than 300 cents off is no answer",
         {{at(f4, 299.0), 5.0, 1}, {at(4 * f4, 301.0), 3.0, 0}, {at(10 * f4, -301.0), 1.0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cPartial> partials;
        for (const Row& row : c.rows) {
            cPartial partial;
            partial.frequency = row.frequency;
            partial.peak.magnitude = row.magnitude;
            partials.push_back(partial);
        }
        cTuningTarget::Assign({1.0, 4.0, 10.0}, notes, partials, f4);
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            const cPartial& row = partials[k];
            EXPECT_EQ(row.targetRatio, c.rows[k].expected) << "row " << k;
            if (c.rows[k].expected == 0.0) {
                EXPECT_TRUE(row.targetCentText.empty()) << "row " << k;
                continue;
            }
            // Exact, because the target is the ratio times the intended frequency as passed in,
            // not that of a note looked up again.
            EXPECT_EQ(row.targetFrequency, c.rows[k].expected * f4) << "row " << k;
            EXPECT_NEAR(row.targetCents, 1200.0 * std::log2(row.frequency / row.targetFrequency), 1e-12);
        }
    }
    // The hum's case without the intended note: the hum is taken for the fundamental.
    std::vector<cPartial> partials(2);
    partials[0].frequency = 150.0;
    partials[1].frequency = at(f4, 60.0);
    // The targets now hang on D3, the note nearest 150 Hz, at about 147.5 Hz. Four times that is
    // 590 Hz, and the bar at 363 Hz is some 840 cents below it, so it answers nothing.
    cTuningTarget::Assign({1.0, 4.0, 10.0}, notes, partials);
    EXPECT_EQ(partials[0].targetRatio, 1.0);
    EXPECT_EQ(partials[1].targetRatio, 0.0);
}

// What rings beside the bar: a louder neighbouring bar, a stand, the mains. A tone with a
// fitted decay is a partial of something struck; hum is never the bar.
TEST(TuningTarget, HumAnswersNothingAndTheNearestDecayingToneIsTheBar)
{
    const cNoteTable notes(442.0);
    const double f4 = notes.Find("F4")->frequency;
    auto at = [](double f, double cents) { return f * std::pow(2.0, cents / 1200.0); };
    struct Row
    {
        double frequency;
        double magnitude;
        double decaySeconds;
        bool hum;
        double expected;  // ratio, 0 for none
    };
    struct Case
    {
        const char* name;
        double intended;
        std::vector<Row> rows;
        double nominal;  // the frequency the targets hang on
    };
    // The order of choice for the fundamental: hum is left out first, then a fitted decay counts
    // before nearness, and nearness before strength. So a decaying tone 150 cents flat wins over a
    // stronger steady one only 10 cents off, but between two decaying tones the one 3 cents off
    // wins over the louder one at -100. A decaySeconds of 0 stands for no fitted decay, an
    // intended frequency of 0 for no intended note.
    const Case cases[] = {
        {"a louder neighbouring bar a semitone below",
         f4, {{at(f4, -100.0), 9.0, 1.2, false, 0}, {at(f4, 3.0), 3.0, 1.1, false, 1}, {at(4 * f4, 8.0), 1.0, 0.4, false, 4}}, f4},
        {"a louder neighbouring bar, neither fitted",
         f4, {{at(f4, -100.0), 9.0, 0.0, false, 0}, {at(f4, 3.0), 3.0, 0.0, false, 1}}, f4},
        {"a decaying tone before a stronger steady one",
         f4, {{at(f4, -150.0), 2.0, 1.0, false, 1}, {at(f4, 10.0), 9.0, 0.0, false, 0}}, f4},
        {"hum on the target, strongest and nearest",
         f4, {{at(f4, 1.0), 9.0, 0.0, true, 0}, {at(f4, 40.0), 3.0, 1.0, false, 1}}, f4},
        {"hum below the bar without an intended note",
         0.0, {{50.0, 9.0, 0.0, true, 0}, {150.0, 5.0, 0.0, true, 0}, {at(f4, 20.0), 3.0, 1.0, false, 1},
               {at(4 * f4, -30.0), 1.0, 0.4, false, 4}}, f4},
        {"only hum",
         0.0, {{50.0, 9.0, 0.0, true, 0}, {100.0, 5.0, 0.0, true, 0}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cPartial> partials;
        for (const Row& row : c.rows) {
            cPartial partial;
            partial.frequency = row.frequency;
            partial.peak.magnitude = row.magnitude;
            partial.decaySeconds = row.decaySeconds;
            partial.hum = row.hum;
            partials.push_back(partial);
        }
        cTuningTarget::Assign({1.0, 4.0}, notes, partials, c.intended);
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            EXPECT_EQ(partials[k].targetRatio, c.rows[k].expected) << "row " << k;
            // Rows without a target are left out, which is why the case with nothing but hum can
            // carry a nominal of 0.
            if (c.rows[k].expected != 0.0) {
                EXPECT_EQ(partials[k].targetFrequency, c.rows[k].expected * c.nominal) << "row " << k;
            }
        }
    }
}

} // namespace
