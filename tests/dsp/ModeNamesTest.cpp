#include "dsp/ModeNames.h"

#include "dsp/ArchedBar.h"
#include "dsp/BarHint.h"
#include "dsp/Reader.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::vector<double> kMarimba = {1.0, 4.0, 10.0};

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}


const std::vector<double> kArch = {23.5, 23.5, 17.8, 12.7, 9.7, 8.2};

// A mode of the bar as struck: which, and how loud.
struct Rung
{
    int kind;
    int order;
    double amplitude;
};

struct Heard
{
    std::vector<cPartial> partials;
    std::vector<double> frequencies;  // of each rung, as struck
    std::vector<cWarning> warnings;
};

// The bar struck so that these modes ring, read against the note under the fundamental and
// the 1 : 4 : 10 target, with the modes the model predicts for `seen`.
Heard StrikeAndRead(const cBarModel& bar, const std::vector<Rung>& rungs, const cBarModel* seen,
                    bool eOverGMeasured, uint32_t seed)
{
    const cBarModes bending = bar.Solve(6), torsion = bar.SolveTorsion(6), lateral = bar.SolveLateral(6);
    // A bar of 185 Hz would be F#3 at 40 cents sharp; the model's own stiffness is beside the point.
    const double scale = 185.0 / bending.frequencies[0];
    Heard heard;
    std::vector<signals::Partial> partials;
    for (const Rung& rung : rungs) {
        const cBarModes& modes = rung.kind == cBarMode::Bending ? bending : rung.kind == cBarMode::Torsion ? torsion : lateral;
        const double f = scale * modes.frequencies[static_cast<std::size_t>(rung.order - 1)];
        heard.frequencies.push_back(f);
        partials.push_back({f, rung.amplitude, 1.5 + 0.002 * f});
    }
    cReadingSettings settings;
    settings.fftSize = 65536;
    settings.fineFrequency = true;
    settings.targetRatios = kMarimba;
    settings.intendedNote = 185.0 / std::pow(2.0, 40.0 / 1200.0);
    if (seen)
        settings.barModes = cModeNames::Predict(*seen);
    settings.barEOverGMeasured = eOverGMeasured;
    cReader reader(settings);
    reader.Read(signals::Strike(partials, 65536, 70.0, seed));
    heard.partials = reader.m_analysis.m_partials;
    heard.warnings = reader.m_analysis.m_warnings;
    return heard;
}

// The row read at f, or null.
const cPartial* RowAt(const std::vector<cPartial>& rows, double f)
{
    for (const cPartial& row : rows)
        if (std::fabs(Cents(row.frequency, f)) < 5.0)
            return &row;
    return nullptr;
}

std::string Expected(const Rung& rung)
{
    return cModeNames::Text({rung.kind, rung.order, 0.0});
}

// A strike with the twisting and sideways modes between the bending ones: each row named by
// its mode, whether the bar's E/G is the preset's, twice it unmeasured, or twice it measured;
// and the target partials are the bending modes even where a torsional one lies nearer the
// 10x target and rings louder than bending 3.
TEST(ModeNames, EveryRowNamedByItsModeAndOnlyBendingModesTakeTargets)
{
    using B = cBarMode;
    struct Case
    {
        const char* name;
        double eOverG;      // of the bar struck
        double seenEOverG;  // of the model that names the rows
        bool measured;
        std::vector<Rung> rungs;
    };
    const std::vector<Rung> between = {{B::Bending, 1, 0.4}, {B::Torsion, 1, 0.2}, {B::Bending, 2, 0.2},
                                       {B::Lateral, 1, 0.05}, {B::Bending, 3, 0.05}};
    // At E/G 6 torsion 2 lies 85 cents under 10x, bending 3 190 cents under it.
    const std::vector<Rung> louderNearTen = {{B::Bending, 1, 0.4}, {B::Torsion, 1, 0.1}, {B::Bending, 2, 0.2},
                                             {B::Bending, 3, 0.03}, {B::Torsion, 2, 0.1}};
    const Case cases[] = {
        {"E/G as the preset", 6.0, 6.0, false, between},
        {"E/G twice the preset's, unmeasured", 12.0, 6.0, false, between},
        {"E/G twice the preset's, measured", 12.0, 12.0, true, between},
        {"E/G 2.7 times the preset's, unmeasured", 16.0, 6.0, false, between},
        {"torsion 2 louder and nearer 10x", 6.0, 6.0, false, louderNearTen},
        {"torsion 2 louder and nearer 10x, E/G unknown", 6.0, 12.0, false, louderNearTen},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cBarModel bar = ArchedBar(kArch, c.eOverG);
        const cBarModel seen = ArchedBar(kArch, c.seenEOverG);
        const Heard heard = StrikeAndRead(bar, c.rungs, &seen, c.measured, seed++);
        ASSERT_EQ(heard.partials.size(), c.rungs.size());
        for (std::size_t i = 0; i < c.rungs.size(); ++i) {
            const cPartial* row = RowAt(heard.partials, heard.frequencies[i]);
            ASSERT_NE(row, nullptr) << Expected(c.rungs[i]);
            EXPECT_EQ(row->modeText, Expected(c.rungs[i]));
            EXPECT_EQ(row->mode.kind, c.rungs[i].kind);
            EXPECT_EQ(row->mode.order, c.rungs[i].order);
            const bool bending = c.rungs[i].kind == B::Bending;
            EXPECT_EQ(row->targetRatio, bending ? kMarimba[static_cast<std::size_t>(c.rungs[i].order - 1)] : 0.0)
                << Expected(c.rungs[i]);
        }
    }

    // The same strike read without the bar: the torsional mode takes the 10x target.
    const Heard plain = StrikeAndRead(ArchedBar(kArch), louderNearTen, nullptr, false, 5);
    const cPartial* torsion2 = RowAt(plain.partials, plain.frequencies[4]);
    ASSERT_NE(torsion2, nullptr);
    EXPECT_EQ(torsion2->targetRatio, 10.0);
    EXPECT_EQ(torsion2->modeText, "");
}

bool Warned(const Heard& heard, const std::string& code)
{
    for (const cWarning& warning : heard.warnings)
        if (warning.code == code)
            return true;
    return false;
}

// The bar's own modes are no other note struck and no neighbour ringing along: struck at a
// corner, the bar twists louder than it bends; a narrower bar's sideways mode rings within
// 300 cents of the 4x partial, nearly as loud.
TEST(ModeNames, TheBarsOwnModesRaiseNoWarningOfAnotherBar)
{
    using B = cBarMode;
    struct Case
    {
        const char* name;
        double width;
        std::vector<Rung> rungs;
        const char* warning;  // without the bar
    };
    const Case cases[] = {
        {"torsion 1 louder than the fundamental", 60.0,
         {{B::Bending, 1, 0.2}, {B::Torsion, 1, 0.4}, {B::Bending, 2, 0.2}, {B::Bending, 3, 0.05}}, "far"},
        {"sideways 1 beside bending 2", 44.0,
         {{B::Bending, 1, 0.4}, {B::Torsion, 1, 0.05}, {B::Bending, 2, 0.2}, {B::Lateral, 1, 0.15}, {B::Bending, 3, 0.05}},
         "second-tone"},
    };
    uint32_t seed = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cBarModel bar = ArchedBar(kArch, 12.0);
        bar.m_width = c.width;
        const Heard named = StrikeAndRead(bar, c.rungs, &bar, true, seed);
        for (std::size_t i = 0; i < c.rungs.size(); ++i) {
            const cPartial* row = RowAt(named.partials, named.frequencies[i]);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->modeText, Expected(c.rungs[i]));
        }
        EXPECT_FALSE(Warned(named, "far"));
        EXPECT_FALSE(Warned(named, "second-tone"));
        EXPECT_TRUE(Warned(StrikeAndRead(bar, c.rungs, nullptr, false, seed), c.warning)) << "without the bar";
        ++seed;
    }
}

// The E/G measured from the ratio of torsion 1 to bending 1 is the bar's, whatever the model
// assumed before, and none outside what a material can have.
TEST(ModeNames, EOverGMeasuredFromTorsionOne)
{
    for (double truth : {2.6, 6.0, 12.0, 27.6}) {
        const cBarModel bar = ArchedBar(kArch, truth);
        const double ratio = bar.SolveTorsion(1).frequencies[0] / bar.Solve(1).frequencies[0];
        for (double assumed : {6.0, 12.0}) {
            cBarModel seen = ArchedBar(kArch, assumed);
            seen.m_youngsModulus = 0.0;  // calibrated from the fundamental: unknown here
            EXPECT_NEAR(cModeNames::MeasureEOverG(seen, ratio), truth, 1e-6 * truth) << truth << " " << assumed;
        }
    }
    EXPECT_EQ(cModeNames::MeasureEOverG(ArchedBar(kArch), 20.0), 0.0) << "an E/G below 1";
    EXPECT_EQ(cModeNames::MeasureEOverG(ArchedBar(kArch), 0.2), 0.0) << "an E/G above 100";
    EXPECT_EQ(cModeNames::MeasureEOverG(ArchedBar(kArch), 0.0), 0.0);
}

// The hint's closed loop on a bar whose E/G is twice the preset's: with one corner strike
// first, whose torsion 1 measures the E/G, the loop takes no more strikes than without.
TEST(ModeNames, CornerStrikeMeasuresEOverGAndTheLoopIsNoSlower)
{
    struct Case
    {
        std::vector<double> half;
        double fundamentalCents;
    };
    const Case cases[] = {
        {{23.5, 23.5, 17.5, 19.8, 8.1, 7.9}, -70.0},
        {{23.5, 23.5, 23.5, 15.2, 9.2, 8.8}, -90.0},
        {{23.5, 23.5, 21.8, 13.9, 9.2, 8.8}, 95.0},
    };
    auto strikesToTune = [](cBarModel bar, cBarModel seen, double note) {
        std::vector<double> f = bar.Solve(3).frequencies;
        for (int strikes = 1; strikes < 30; ++strikes) {
            const cBarStep step = cBarHint::Next(seen, f, kMarimba, note);
            if (step.done)
                return strikes;
            cBarHint::Apply(step, bar);
            cBarHint::Apply(step, seen);
            f = bar.Solve(3).frequencies;
        }
        return 30;
    };
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fundamentalCents);
        const cBarModel bar = ArchedBar(c.half, 12.0);
        cBarModel seen = ArchedBar(c.half, 6.0);
        seen.m_youngsModulus = 15e9;
        const double note = bar.Solve(1).frequencies[0] / std::pow(2.0, c.fundamentalCents / 1200.0);
        const int without = strikesToTune(bar, seen, note);

        // Struck near a corner: torsion 1 rings as loud as the fundamental.
        const std::vector<Rung> corner = {{cBarMode::Bending, 1, 0.3}, {cBarMode::Torsion, 1, 0.3},
                                          {cBarMode::Bending, 2, 0.15}, {cBarMode::Bending, 3, 0.05}};
        const Heard heard = StrikeAndRead(bar, corner, &seen, false, seed++);
        const double ratio = cModeNames::TorsionRatio(heard.partials);
        ASSERT_GT(ratio, 0.0);
        seen.m_eOverG = cModeNames::MeasureEOverG(seen, ratio);
        EXPECT_NEAR(seen.m_eOverG, 12.0, 0.05);
        // The corner strike is the loop's first: its bending modes are read as any strike's.
        const int with = strikesToTune(bar, seen, note);
        EXPECT_LT(without, 30);
        EXPECT_LE(with, without);
    }
}

} // namespace
