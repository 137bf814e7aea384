#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
    // A partial within this many cents of its note or target is shown in tune (green).
    static constexpr double kInTuneCents = 5.0;

    explicit cNoteTable(double referencePitch);

    cNote NearestNote(double frequency) const;
    // As NearestNote, among the 88 notes and those above C8 up to the top of hearing.
    cNote NearestAudibleNote(double frequency) const;
    // The note of a name as makers write it, in either case: the table's own ("F4", "GES4",
    // "H3", "B3" for B flat), German ("Fis4", "Es4", "Eis4" = F4, "His3" = C4, "Ces4" = H3) or
    // English ("F#4", "Bb3", "Eb4"); null if the table has no such note.
    const cNote* Find(const std::string& name) const;
    double Cents(double frequency, const cNote& note) const;

    static constexpr double kTopOfHearing = 20000.0;  // Hz

    std::array<cNote, 88> m_notes;
    // DES8 up to the first note at or above kTopOfHearing, by the same steps as m_notes:
    // the tenth partial of a bar from about A4 up lies there.
    std::vector<cNote> m_aboveC8;
    double m_referencePitch;
};
