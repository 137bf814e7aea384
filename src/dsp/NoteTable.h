#pragma once

#include <array>
#include <cstdint>
#include <string>

// One key of the piano range, named the German way (H for B natural, B for B flat).
struct cNote
{
    int32_t octave = 0;
    int32_t keyNumber = 0;
    double frequency = 0.0;
    std::string name;
    int32_t isAccidental = 0;
};

// The 88 equal-tempered notes A0 .. C8, tuned from a reference pitch for A4.
class cNoteTable
{
public:
    explicit cNoteTable(double referencePitch);

    cNote NearestNote(double frequency) const;
    // The note named as the table names it ("F4", "GES4", "H3"), in either case; null if
    // the table has none of that name.
    const cNote* Find(const std::string& name) const;
    double Cents(double frequency, const cNote& note) const;

    std::array<cNote, 88> m_notes;
    double m_referencePitch;
};
