#pragma once

#include "dsp/BarCollisions.h"
#include "dsp/BarModel.h"

#include <array>
#include <string>
#include <vector>

// A cut on the underside of a bar: [from, to] in mm from the bar's first end. Its depth
// runs straight from depthFrom at `from` to depthTo at `to` (a taper where they differ);
// depth is the deeper of the two. mm throughout.
struct cBarCut
{
    double from = 0.0;
    double to = 0.0;
    double depth = 0.0;
    double depthFrom = 0.0;
    double depthTo = 0.0;
};

// What to take off a bar next, and what the model expects of it.
struct cBarStep
{
    // Every target partial is within the tolerance of its target: nothing to take off.
    bool done = false;
    // A partial lies more than kFar cents from its target: another note or another bar was
    // struck, and no step is proposed.
    bool far = false;
    // Sorted by position: each cut of one half with its mirror image about the centre, a
    // cut across the centre once.
    std::vector<cBarCut> cuts;
    double trimEachEnd = 0.0;               // mm
    // Of each target partial, in cents from its target: as measured, and as the model
    // expects it after the step.
    std::vector<double> cents;
    std::vector<double> predicted;
    // The bar's Young's modulus for which the model's fundamental is the measured one, Pa.
    double youngsModulus = 0.0;
    // Its torsional and sideways modes that collide with a tuned partial: Next leaves them
    // to its caller, who may know the strike's rows (cBarCollisions::Find).
    std::vector<cBarCollision> collisions;
};

// The next step of tuning a bar, from its profile and its measured partials: cuts and trims
// that move every target partial towards its target, small enough that the model's errors
// cannot carry a partial past it. Material only comes off, so a partial driven flat by a
// cut can only be raised again by shortening the whole bar; each step therefore aims short,
// leaving the partials a little sharp, and the bar is struck again before the next step.
class cBarHint
{
public:
    // The bar's profile, width, density and E/G; its Young's modulus is calibrated to the
    // measured fundamental. measured[i] answers ratios[i] times the note's frequency (Hz);
    // as many partials are tuned as both give up to the first not measured (0), the first
    // being the fundamental. Without a fundamental the step is empty and not done.
    // Done once every partial is within `tolerance` cents of its target.
    static cBarStep Next(const cBarModel& bar, const std::vector<double>& measured,
                         const std::vector<double>& ratios, double note, double tolerance = kTolerance);

    // The step's cuts lowered into the profile and its trims taken off both ends. A cut
    // with neither end's depth given (as recorded before tapers) is flat at its depth.
    static void Apply(const cBarStep& step, cBarModel& bar);

    // The step as the maker reads it, in German (UTF-8), for a bar of this length: each
    // mirrored pair once, measured from either end.
    static std::string Words(const cBarStep& step, double length);

    static constexpr double kTolerance = 1.0;     // cents
    // The tolerances a maker may choose, cents.
    static constexpr std::array<double, 4> kTolerances = {0.5, 1.0, 2.0, 3.0};
    static bool IsTolerance(double cents);
    static constexpr double kFar = 300.0;         // cents
    static constexpr double kMaxDepth = 0.1;      // of the thinnest thickness under a cut
    static constexpr double kMaxTrim = 2.0;       // mm per end and step
    static constexpr double kStripWidth = 10.0;   // mm
    // What a hand can make: depths on a grid and not below a least, positions in whole mm,
    // trims on a grid, no cut narrower than kNarrowest, and kGap of wood between two cuts.
    static constexpr double kDepthStep = 0.05;    // mm
    static constexpr double kLeastDepth = 0.1;    // mm
    static constexpr double kTrimStep = 0.1;      // mm, also the least trim
    static constexpr int kNarrowest = 5;          // mm
    static constexpr int kGap = 5;                // mm
};
