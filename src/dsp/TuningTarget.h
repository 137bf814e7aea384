#pragma once

#include "dsp/NoteTable.h"

#include <string>
#include <vector>

struct cPartial;

// The ratios of the partials a bar is tuned to (1 : 4 : 10 for a marimba bar), and which
// partial of a strike answers which ratio.
class cTuningTarget
{
public:
    // The targets the program offers by name.
    static const std::vector<double> kMarimba;    // and vibraphone: 1 : 4 : 10
    static const std::vector<double> kXylophone;  // 1 : 3 : 6

    // "1 : 4 : 10": 1 to 8 positive numbers, the first 1, strictly ascending, "." or one ","
    // as the decimal separator ("1 : 3,9 : 9,8"). Otherwise false, with a German message
    // naming the problem.
    static bool Parse(const std::string& text, std::vector<double>& ratios, std::string& error);
    static std::string Format(const std::vector<double>& ratios);

    // Hum (cPartial::hum) answers no ratio, nor does a partial named a torsional or sideways
    // mode of the bar (cPartial::mode): a stronger one near a target is not the target's.
    // The target of ratio r is r times the frequency of the bar's nominal note, the note
    // nearest to the first partial, so that it stays put while the fundamental is out of tune. Ratio 1 belongs to the first partial; each
    // further ratio to the partial nearest to its target in cents, within 100 cents, unless
    // a nearer ratio has taken it.
    //
    // With the bar's intended note (its frequency, Hz) the targets hang on that note
    // instead, and each ratio, the first too, takes a partial within kIntendedWindow cents of
    // its target that no lower ratio has taken, the nearest to the target: a neighbouring
    // bar ringing along may be the louder. A partial with a fitted decay (cPartial::
    // decaySeconds) goes before any without, which may be a stand's resonance or a steady
    // tone; two tones a semitone apart defeat the fit, and without fine frequency none has one.
    static void Assign(const std::vector<double>& ratios, const cNoteTable& notes,
                       std::vector<cPartial>& partials, double intendedNote = 0.0);

    static constexpr double kIntendedWindow = 300.0;  // cents

    static constexpr std::size_t kMaxRatios = 8;
};
