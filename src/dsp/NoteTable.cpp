#include "dsp/NoteTable.h"

#include <cctype>
#include <cmath>

namespace {

struct PitchClass
{
    const char* name;
    int32_t isAccidental;
};

constexpr PitchClass kPitchClasses[12] = {
    {"C", 0}, {"DES", 1}, {"D", 0}, {"ES", 1}, {"E", 0}, {"F", 0},
    {"GES", 1}, {"G", 0}, {"AS", 1}, {"A", 0}, {"B", 1}, {"H", 0},
};

} // namespace

cNoteTable::cNoteTable(double referencePitch)
    : m_referencePitch(referencePitch)
{
    // Each note is its lower neighbour times the semitone ratio; the accumulated rounding
    // is part of the table (A4 comes out as 441.99999999999886 for 442).
    const double step = std::pow(2.0, 0.08333333333333333);
    double f = std::pow(1.0 / step, 48.0) * m_referencePitch;
    int32_t pitchClass = 9;
    int32_t octave = 0;
    for (std::size_t k = 0; k < m_notes.size(); ++k) {
        cNote& note = m_notes[k];
        note.octave = octave;
        note.keyNumber = static_cast<int32_t>(k) + 21;
        note.frequency = f;
        note.name = kPitchClasses[pitchClass].name + std::to_string(octave);
        note.isAccidental = kPitchClasses[pitchClass].isAccidental;
        f *= step;
        if (++pitchClass > 11) {
            pitchClass = 0;
            ++octave;
        }
    }
    for (int32_t key = 109; m_aboveC8.empty() || m_aboveC8.back().frequency < kTopOfHearing; ++key) {
        cNote note;
        note.octave = octave;
        note.keyNumber = key;
        note.frequency = f;
        note.name = kPitchClasses[pitchClass].name + std::to_string(octave);
        note.isAccidental = kPitchClasses[pitchClass].isAccidental;
        m_aboveC8.push_back(note);
        f *= step;
        if (++pitchClass > 11) {
            pitchClass = 0;
            ++octave;
        }
    }
}

cNote cNoteTable::NearestNote(double frequency) const
{
    // Linear distance in Hz: the border between two notes is their arithmetic mean,
    // and a frequency exactly on it stays with the lower note.
    double bestDistance = 9999999.0;
    std::size_t best = 0;
    for (std::size_t k = 0; k < m_notes.size(); ++k) {
        const double distance = std::fabs(m_notes[k].frequency - frequency);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return m_notes[best];
}

cNote cNoteTable::NearestAudibleNote(double frequency) const
{
    cNote best = NearestNote(frequency);
    // Ties stay with the lower note, as in NearestNote.
    double bestDistance = std::fabs(best.frequency - frequency);
    for (const cNote& note : m_aboveC8) {
        const double distance = std::fabs(note.frequency - frequency);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = note;
        }
    }
    return best;
}

double cNoteTable::Cents(double frequency, const cNote& note) const
{
    return 1200.0 * std::log2(frequency / note.frequency);
}

const cNote* cNoteTable::Find(const std::string& name) const
{
    for (const cNote& note : m_notes) {
        bool same = note.name.size() == name.size();
        for (std::size_t i = 0; same && i < name.size(); ++i)
            same = note.name[i] == std::toupper(static_cast<unsigned char>(name[i]));
        if (same)
            return &note;
    }
    return nullptr;
}
