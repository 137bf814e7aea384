#pragma once

#include "dsp/Analysis.h"
#include "dsp/BarModel.h"

#include <cstddef>
#include <string>
#include <vector>

// A change of the bar at mid-length and what the model expects of it, in cents: on the mode
// that collides and on each tuned partial.
struct cLeverEffect
{
    // "width": narrower by `amount` (both edges together); "centre": thinner by `amount` on
    // the underside.
    std::string lever;
    double from = 0.0;    // mm from the first end
    double to = 0.0;
    double amount = 0.0;  // mm
    double modeCents = 0.0;
    std::vector<double> partialCents;
};

// A torsional or sideways mode that sounds against a tuned partial: too far from it to merge
// with it, too near to be heard apart, and not weak beside it.
struct cBarCollision
{
    cBarMode mode;               // its kind and order, ratio to the fundamental
    double frequency = 0.0;      // Hz
    // Read in the strike; else the model's, calibrated to the measured fundamental.
    bool measured = false;
    std::size_t partial = 0;     // the tuned partial's index among the target's ratios
    double partialRatio = 0.0;
    double partialFrequency = 0.0;  // Hz, as measured
    double hz = 0.0;             // the mode less the partial
    double cents = 0.0;
    std::vector<cLeverEffect> levers;
};

// The makers' rule for the other modes of a tuned bar, and what would move one that breaks
// it: the width at mid-length (which the bending modes hardly feel) and the centre's thickness.
class cBarCollisions
{
public:
    enum class Verdict { Collides, Merged, Apart, Weak };

    // A mode at modeHz against the tuned partial at partialHz: merged within a few Hz, apart
    // by kApart critical bandwidths, or weak at no more than kWeak of the partial's amplitude
    // (`amplitude` is the mode's over the partial's; negative where not known).
    static Verdict Judge(double modeHz, double partialHz, double amplitude = -1.0);
    // Zwicker and Terhardt's approximation (1980): 25 + 75 (1 + 1.4 f^2)^0.69 Hz, f in kHz.
    static double CriticalBandwidth(double hz);
    // Within this many Hz of a partial at `hz` a mode is heard as part of it.
    static double MergedWithin(double hz);

    // The bar's torsional and sideways modes that collide with a tuned partial. measured and
    // ratios are the tuned partials as cBarHint::Next takes them; the model is calibrated to
    // the fundamental, with the bar's E/G. A mode that the strike's rows name (`partials`,
    // cModeNames) is taken as read, with its amplitude; the others are the model's.
    static std::vector<cBarCollision> Find(const cBarModel& bar, const std::vector<double>& measured,
                                           const std::vector<double>& ratios,
                                           const std::vector<cPartial>& partials = {});

    // Each collision and its levers in the maker's words (German, UTF-8), the tuned partials
    // named by their ratios; empty for none.
    static std::string Words(const std::vector<cBarCollision>& collisions, const std::vector<double>& ratios);

    static constexpr double kApart = 1.1;        // critical bandwidths
    static constexpr double kWeak = 0.2;         // of the partial's amplitude
    static constexpr int kPerKind = 6;
    // The levers: over kLeverSpan mm at mid-length, kNarrower mm off the width, or kThinner
    // mm off the underside.
    static constexpr double kLeverSpan = 20.0;
    static constexpr double kNarrower = 1.0;
    static constexpr double kThinner = 0.5;
};
