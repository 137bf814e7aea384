#include "dsp/BarHint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const std::vector<double> kMarimba = {1.0, 4.0, 10.0};

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// A rosewood-like bar of 460 x 60 mm, symmetric, thickness at 0, 50, 100, 140, 180 and 230 mm
// from either end and linear in between: an arch with the grooves of a bar near 1 : 4 : 10.
cBarModel Bar(const std::vector<double>& half, double eOverG)
{
    const double at[] = {0.0, 50.0, 100.0, 140.0, 180.0, 230.0};
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = eOverG;
    for (std::size_t i = 0; i < half.size(); ++i)
        bar.m_profile.push_back({at[i], half[i]});
    for (std::size_t i = half.size() - 1; i-- > 0;)
        bar.m_profile.push_back({460.0 - at[i], half[i]});
    return bar;
}

TEST(BarHint, TunedBarNeedsNothing)
{
    const cBarModel bar = Bar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
    const std::vector<double> f = bar.Solve(3).frequencies;
    for (double off : {1.0, -1.0}) {
        const double note = f[0] / std::pow(2.0, off / 1200.0);
        const std::vector<double> measured = {f[0], note * 4.0 * std::pow(2.0, -off / 1200.0), note * 10.0};
        const cBarStep step = cBarHint::Next(bar, measured, kMarimba, note);
        EXPECT_TRUE(step.done) << off;
        EXPECT_TRUE(step.cuts.empty()) << off;
        EXPECT_EQ(step.trimEachEnd, 0.0) << off;
    }
    const cBarStep step = cBarHint::Next(bar, {f[0], f[0] * 4.0, f[0] * 10.0 * 1.0007}, kMarimba, f[0]);
    EXPECT_FALSE(step.done) << "1.2 cents sharp";
}

TEST(BarHint, TunesThePartialsUpToTheFirstNotMeasured)
{
    const cBarModel bar = Bar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
    const std::vector<double> f = bar.Solve(3).frequencies;
    const double sharp = f[0] / std::pow(2.0, 30.0 / 1200.0);
    const cBarStep fundamentalOnly = cBarHint::Next(bar, {f[0], 0.0, f[2]}, kMarimba, sharp);
    ASSERT_EQ(fundamentalOnly.cents.size(), 1u);
    EXPECT_NEAR(fundamentalOnly.cents[0], 30.0, 1e-9);
    EXPECT_FALSE(fundamentalOnly.cuts.empty());
    EXPECT_NEAR(fundamentalOnly.predicted[0], 7.5, 0.1) << "a quarter of the way left";

    for (const std::vector<double>& measured : {std::vector<double>{0.0, f[1], f[2]}, std::vector<double>{}}) {
        const cBarStep nothing = cBarHint::Next(bar, measured, kMarimba, sharp);
        EXPECT_FALSE(nothing.done);
        EXPECT_TRUE(nothing.cuts.empty());
        EXPECT_EQ(nothing.trimEachEnd, 0.0);
    }
}

TEST(BarHint, PredictionIsTheModelsOwnBarAfterTheStep)
{
    const cBarModel bar = Bar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
    const std::vector<double> f = bar.Solve(3).frequencies;
    // All three flat, the overtones far more: a trim, and cuts that hold the fundamental back.
    const double note = f[0] / std::pow(2.0, -40.0 / 1200.0);
    const cBarStep step = cBarHint::Next(bar, f, kMarimba, note);
    ASSERT_FALSE(step.done);
    EXPECT_GT(step.trimEachEnd, 0.0);
    EXPECT_FALSE(step.cuts.empty());
    EXPECT_NEAR(step.youngsModulus, bar.m_youngsModulus, 1e-6 * bar.m_youngsModulus);
    cBarModel cut = bar;
    cBarHint::Apply(step, cut);
    const std::vector<double> after = cut.Solve(3).frequencies;
    for (std::size_t i = 0; i < 3; ++i)
        // Not to the last bit: the hint's mesh has nodes at the edges of all its strips.
        EXPECT_NEAR(Cents(after[i], kMarimba[i] * note), step.predicted[i], 1e-3) << "partial " << i + 1;
}

// The bar as it is (its E/G) and as the hint sees it (an E/G wrong by up to 4.6 times, and
// each thickness read up to 0.2 mm off), struck, cut as the hint says, struck again.
TEST(BarHint, ClosedLoopReachesEveryPartialFromEitherSideWithoutPassingIt)
{
    struct Case
    {
        std::vector<double> half;
        double eOverG;      // of the bar
        double seenEOverG;  // what the hint assumes
        double fundamentalCents;
        int readingSeed;
    };
    const Case cases[] = {
        {{23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 3.0, 6.0, 80.0, 1},    // + + -
        {{23.5, 23.5, 17.5, 19.8, 8.1, 7.9}, 12.0, 6.0, -70.0, 2},  // - + +
        {{23.5, 23.5, 23.5, 20.4, 6.6, 12.6}, 27.6, 6.0, 70.0, 3},  // + - +
        {{23.5, 23.5, 23.5, 15.2, 9.2, 8.8}, 6.0, 6.0, -90.0, 4},   // - - -
        {{23.5, 23.5, 21.8, 13.9, 9.2, 8.8}, 3.0, 6.0, 95.0, 5},    // + + +
        {{23.5, 23.5, 17.4, 14.6, 9.7, 8.1}, 6.0, 13.8, 60.0, 6},   // + + -
        {{23.5, 23.5, 23.5, 18.2, 7.5, 10.6}, 12.0, 2.6, -55.0, 7}, // - - +
    };
    for (const Case& c : cases) {
        const std::string name = "E/G " + std::to_string(c.eOverG) + " seen as " + std::to_string(c.seenEOverG) +
                                 ", fundamental " + std::to_string(c.fundamentalCents);
        cBarModel bar = Bar(c.half, c.eOverG);
        cBarModel seen = bar;
        seen.m_eOverG = c.seenEOverG;
        seen.m_youngsModulus = 15e9;
        for (std::size_t i = 0; i < seen.m_profile.size(); ++i)
            seen.m_profile[i].thickness += 0.2 * std::sin(1.7 * c.readingSeed * static_cast<double>(i + 1));

        std::vector<double> f = bar.Solve(3).frequencies;
        const double note = f[0] / std::pow(2.0, c.fundamentalCents / 1200.0);
        for (std::size_t i = 0; i < 3; ++i) {
            const double off = std::abs(Cents(f[i], kMarimba[i] * note));
            ASSERT_GE(off, 50.0) << name << ", partial " << i + 1 << " at the start";
            ASSERT_LE(off, 100.0) << name << ", partial " << i + 1 << " at the start";
        }

        int strikes = 1;
        while (true) {
            const cBarStep step = cBarHint::Next(seen, f, kMarimba, note);
            if (step.done)
                break;
            ASSERT_LT(strikes, 15) << name;
            EXPECT_LE(step.trimEachEnd, 2.0) << name;
            for (const cBarCut& cut : step.cuts) {
                EXPECT_GT(cut.depth, 0.0) << name;
                EXPECT_LE(cut.depth, 0.1 * seen.MinThickness(cut.from, cut.to) + 1e-9) << name;
                // Each cut has its mirror image.
                const bool mirrored = std::any_of(step.cuts.begin(), step.cuts.end(), [&](const cBarCut& other) {
                    return std::abs(other.from - (seen.m_length - cut.to)) < 1e-9 &&
                           std::abs(other.to - (seen.m_length - cut.from)) < 1e-9 && other.depth == cut.depth;
                });
                EXPECT_TRUE(mirrored) << name << ": cut " << cut.from << " .. " << cut.to;
            }
            cBarHint::Apply(step, bar);
            cBarHint::Apply(step, seen);
            const std::vector<double> before = f;
            f = bar.Solve(3).frequencies;
            ++strikes;
            for (std::size_t i = 0; i < 3; ++i) {
                const double was = Cents(before[i], kMarimba[i] * note);
                const double is = Cents(f[i], kMarimba[i] * note);
                if (was > 0.0) {
                    EXPECT_GE(is, -2.0) << name << ", partial " << i + 1 << " passed its target at strike " << strikes;
                }
            }
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(Cents(f[i], kMarimba[i] * note)), 1.0) << name << ", partial " << i + 1;
    }
}

} // namespace
