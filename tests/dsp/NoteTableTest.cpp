#include "dsp/NoteTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

std::string Format(double cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", cents);
    return text;
}

TEST(NoteTable, BuiltByRepeatedMultiplication)
{
    const cNoteTable table(442.0);
    EXPECT_EQ(table.m_referencePitch, 442.0);
    EXPECT_EQ(table.m_notes[48].frequency, 441.99999999999886);
    EXPECT_EQ(table.m_notes[87].frequency, 4205.036358649617);
    EXPECT_NEAR(table.m_notes[0].frequency, 27.625, 1e-12);

    struct Expected { std::size_t index; const char* name; int32_t octave; int32_t key; int32_t accidental; };
    const Expected expected[] = {
        {0, "A0", 0, 21, 0},  {1, "B0", 0, 22, 1},   {2, "H0", 0, 23, 0},   {3, "C1", 1, 24, 0},
        {4, "DES1", 1, 25, 1}, {6, "ES1", 1, 27, 1}, {9, "GES1", 1, 30, 1}, {11, "AS1", 1, 32, 1},
        {48, "A4", 4, 69, 0}, {87, "C8", 8, 108, 0},
    };
    for (const Expected& e : expected) {
        const cNote& note = table.m_notes[e.index];
        EXPECT_EQ(note.name, e.name);
        EXPECT_EQ(note.octave, e.octave) << e.name;
        EXPECT_EQ(note.keyNumber, e.key) << e.name;
        EXPECT_EQ(note.isAccidental, e.accidental) << e.name;
    }
}

TEST(NoteTable, FindsANoteByItsNameInEitherCase)
{
    const cNoteTable table(442.0);
    const std::pair<const char*, std::size_t> found[] = {
        {"A4", 48}, {"a4", 48}, {"F4", 44}, {"ges4", 45}, {"Ges4", 45}, {"H3", 38}, {"B3", 37},
        {"A0", 0}, {"C8", 87}, {"es5", 54},
    };
    for (const auto& [name, index] : found) {
        const cNote* note = table.Find(name);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_EQ(note, &table.m_notes[index]) << name;
    }
    for (const char* name : {"", "F", "4", "F 4", " F4", "F4 ", "D8", "G0", "A-1", "F44", "\xc3\x9f" "4"})
        EXPECT_EQ(table.Find(name), nullptr) << name;
}

// Makers write notes the German way with "is" and "es" or the English way with '#' and 'b';
// each names the key the program names its own way, the octave being that of the letter.
TEST(NoteTable, FindsANoteAsMakersSpellIt)
{
    const cNoteTable table(442.0);
    const std::pair<const char*, const char*> spellings[] = {
        {"Fis4", "GES4"}, {"fis4", "GES4"}, {"FIS4", "GES4"}, {"F#4", "GES4"}, {"f#4", "GES4"},
        {"F\u266f4", "GES4"}, {"Gb4", "GES4"}, {"Cis5", "DES5"}, {"Db5", "DES5"}, {"Des5", "DES5"},
        {"Dis3", "ES3"}, {"Es3", "ES3"}, {"Eb4", "ES4"}, {"Gis2", "AS2"}, {"As2", "AS2"},
        {"Ab2", "AS2"}, {"Ais1", "B1"}, {"A#1", "B1"}, {"Bb3", "B3"}, {"bb3", "B3"}, {"B\u266d3", "B3"},
        {"Eis4", "F4"}, {"E#4", "F4"}, {"Fes4", "E4"}, {"Fb4", "E4"},
        // Across C the octave changes with the letter.
        {"His3", "C4"}, {"Ces4", "H3"}, {"Cb4", "H3"}, {"His7", "C8"}, {"Ces1", "H0"},
    };
    for (const auto& [spelling, name] : spellings) {
        const cNote* note = table.Find(spelling);
        ASSERT_NE(note, nullptr) << spelling;
        EXPECT_EQ(note->name, name) << spelling;
    }
    // Outside A0 .. C8, double or mixed signs, and B or H with a sign that could mean either.
    for (const char* name : {"Cis8", "As0", "Ces0", "Fisis4", "Fis#4", "Feses4", "Ees4", "Aes4", "Hes3", "H#3",
                             "Hb3", "B#3", "Bis3", "Bes3", "Fis", "#4", "Fi4", "F##4"})
        EXPECT_EQ(table.Find(name), nullptr) << name;
}

TEST(NoteTable, NearestNoteAndCents)
{
    const cNoteTable table(442.0);
    const double meanA4B4 = (table.m_notes[48].frequency + table.m_notes[49].frequency) / 2.0;
    EXPECT_EQ(meanA4B4, 455.1413438534031);

    struct Case { double frequency; const char* name; const char* cents; };
    const Case cases[] = {
        {442.0, "A4", "+0.00"},
        {440.0, "A4", "-7.85"},
        {455.0, "A4", "+50.18"},   // the border lies at the arithmetic mean, not halfway in cents
        {455.2, "B4", "-49.05"},
        {meanA4B4, "A4", "+50.72"},  // exactly on the border: the lower note
        {20.0, "A0", "-559.17"},     // below the table
        {5000.0, "C8", "+299.77"},   // above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const cNote note = table.NearestNote(c.frequency);
        EXPECT_EQ(note.name, c.name);
        EXPECT_EQ(Format(table.Cents(c.frequency, note)), c.cents);
    }
    // Nothing is within the starting distance: the first note.
    EXPECT_EQ(table.NearestNote(1e9).name, "A0");
}

TEST(NoteTable, AboveC8ByTheSameStepsUpToTheTopOfHearing)
{
    const cNoteTable table(440.0);
    ASSERT_GE(table.m_aboveC8.size(), 2u);
    const double step = std::pow(2.0, 0.08333333333333333);
    EXPECT_EQ(table.m_aboveC8.front().name, "DES8");
    EXPECT_EQ(table.m_aboveC8.front().keyNumber, 109);
    EXPECT_EQ(table.m_aboveC8.front().frequency, table.m_notes.back().frequency * step);
    EXPECT_LT(table.m_aboveC8[table.m_aboveC8.size() - 2].frequency, cNoteTable::kTopOfHearing);
    EXPECT_GE(table.m_aboveC8.back().frequency, cNoteTable::kTopOfHearing);

    struct Case { double frequency; const char* name; const char* cents; };
    const Case cases[] = {
        {5293.31, "E8", "+6.31"},    // the tenth partial of a bar near A4
        {4186.0, "C8", "-0.00"},     // C8 itself, as NearestNote names it
        {440.0, "A4", "+0.00"},      // below C8 nothing changes
        {8372.02, "C9", "+0.00"},
        {19000.0, "D10", "+18.82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const cNote note = table.NearestAudibleNote(c.frequency);
        EXPECT_EQ(note.name, c.name);
        EXPECT_EQ(Format(table.Cents(c.frequency, note)), c.cents);
    }
    // The table's own answer is untouched: the 88 keys end at C8.
    EXPECT_EQ(table.NearestNote(5293.31).name, "C8");
    EXPECT_EQ(Format(table.Cents(5293.31, table.NearestNote(5293.31))), "+406.31");
}

} // namespace
