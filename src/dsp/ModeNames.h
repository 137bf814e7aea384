#pragma once

#include "dsp/Analysis.h"
#include "dsp/BarModel.h"
#include "dsp/NoteTable.h"

#include <string>
#include <vector>

// Which mode of the bar each partial of a strike is: bending, twisting or sideways, as the
// bar model predicts them, calibrated to the strike's own fundamental. A bar struck near a
// corner rings with its torsional modes, a bar struck off its axis with its sideways ones,
// and either may lie near a tuned partial and outsound it.
class cModeNames
{
public:
    // The lowest perKind modes of each kind as ratios to the fundamental, sorted by ratio;
    // none for a bar the model cannot solve. The ratios do not depend on Young's modulus:
    // one not known is taken as any.
    static std::vector<cBarMode> Predict(const cBarModel& bar, int perKind = kPerKind);

    // Names each partial by the predicted mode nearest to it, within kTolerance cents, each
    // mode once, nearest pairs first. The fundamental is the partial that answers ratio 1 of
    // a target on the intended note (cTuningTarget::Assign), and is bending 1.
    // The torsional modes scale with the root of the shear modulus, the weakest number of a
    // wooden bar's: unless its E/G was measured, their ratios are only known up to a common
    // factor. Then torsion 1 is the partial below bending 2, and no lower than makers find
    // it (kLowestTorsion) or than the prediction, that, taken for it, names the most
    // partials; the strongest of them where several do as well.
    static void Name(const std::vector<cBarMode>& modes, bool eOverGMeasured, const cNoteTable& notes,
                     double intendedNote, std::vector<cPartial>& partials);

    // The ratio of the partial named torsion 1 to that named bending 1; 0 without both.
    static double TorsionRatio(const std::vector<cPartial>& partials);
    // The bar's E/G for which the model's torsion 1 lies `ratio` times its bending 1; 0 where
    // that takes an E/G outside kLeastEOverG .. kMostEOverG.
    static double MeasureEOverG(cBarModel bar, double ratio);

    // "Biegung 2", "Torsion 1", "Seitlich 1"; empty for none.
    static std::string Text(const cBarMode& mode);
    // "bending", "torsion", "lateral"; empty for none.
    static const char* Kind(const cBarMode& mode);

    static constexpr int kPerKind = 6;
    // The model's ratios are good to a few percent; unmeasured, E/G moves bending 2 to 4 and
    // sideways 1 of a marimba bar by 17 to 71 cents between 6 and 12.
    static constexpr double kTolerance = 100.0;  // cents
    // Where makers find torsion 1 of a marimba bar, in times its fundamental: from 1.56 to
    // 2.12. Above, it is only known to lie below bending 2.
    static constexpr double kLowestTorsion = 1.56;
    static constexpr double kHighestTorsion = 2.12;
    static constexpr double kLeastEOverG = 1.0;
    static constexpr double kMostEOverG = 100.0;
};
