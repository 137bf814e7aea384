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

namespace {

// The steps above C of the letters, B being B flat as the German names have it.
int32_t Semitone(char letter)
{
    switch (letter) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    case 'b': return 10;
    case 'h': return 11;
    default: return -1;
    }
}

bool Skip(const std::string& text, std::size_t& at, const char* word)
{
    const std::string w = word;
    if (text.compare(at, w.size(), w) != 0)
        return false;
    at += w.size();
    return true;
}

} // namespace

const cNote* cNoteTable::Find(const std::string& name) const
{
    std::string text;
    for (char c : name)
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.empty())
        return nullptr;
    const char letter = text[0];
    int32_t step = Semitone(letter);
    if (step < 0)
        return nullptr;
    std::size_t at = 1;
    // German names: "is" sharpens, "es" flattens ("es" and "as" alone); English ones: '#' and
    // 'b' (or the signs themselves) after C to A. B is already flat, and "B#" could mean B
    // or C, so B takes nothing but an English flat, H nothing but "is".
    const bool vowel = letter == 'e' || letter == 'a';
    if (letter == 'b') {
        if (!Skip(text, at, "b"))
            Skip(text, at, "\u266d");
    } else if (Skip(text, at, "is")) {
        ++step;
    } else if (letter != 'h' && (vowel ? Skip(text, at, "s") : Skip(text, at, "es"))) {
        --step;
    } else if (letter != 'h' && (Skip(text, at, "#") || Skip(text, at, "\u266f"))) {
        ++step;
    } else if (letter != 'h' && (Skip(text, at, "b") || Skip(text, at, "\u266d"))) {
        --step;
    }
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8')
        return nullptr;
    // Counted from A0 up; "His3" is C4 and "Ces4" H3, as the octave of a spelling is the
    // octave of its letter.
    const int32_t index = (text[at] - '0') * 12 + step - 9;
    if (index < 0 || index >= static_cast<int32_t>(m_notes.size()))
        return nullptr;
    return &m_notes[static_cast<std::size_t>(index)];
}
