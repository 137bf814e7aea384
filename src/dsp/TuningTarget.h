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
    // "1 : 4 : 10": 1 to 8 positive numbers, the first 1, strictly ascending, "." as the
    // decimal separator. Otherwise false, with a German message naming the problem.
    static bool Parse(const std::string& text, std::vector<double>& ratios, std::string& error);
    static std::string Format(const std::vector<double>& ratios);

    // The target of ratio r is r times the frequency of the bar's nominal note, the note
    // nearest to the first partial, so that it stays put while the fundamental is out of
    // tune. Ratio 1 belongs to the first partial; each further ratio to the partial nearest
    // to its target in cents, within 100 cents, unless a nearer ratio has taken it.
    //
    // With the bar's intended note (its frequency, Hz) the targets hang on that note
    // instead, and each ratio, the first too, takes the strongest partial within
    // kIntendedWindow cents of its target that no lower ratio has taken: a hum or a stand's
    // resonance is weaker than the bar, and a bar far out of tune keeps its own targets.
    static void Assign(const std::vector<double>& ratios, const cNoteTable& notes,
                       std::vector<cPartial>& partials, double intendedNote = 0.0);

    static constexpr double kIntendedWindow = 300.0;  // cents

    static constexpr std::size_t kMaxRatios = 8;
};
