#include "dsp/BarHint.h"

#include "dsp/ArchedBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

const std::vector<double> kMarimba = {1.0, 4.0, 10.0};

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}


TEST(BarHint, TunedBarNeedsNothing)
{
    const cBarModel bar = ArchedBar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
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
    const cBarModel bar = ArchedBar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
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
    const cBarModel bar = ArchedBar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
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
        cBarModel bar = ArchedBar(c.half, c.eOverG);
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

// Every cut on the depth grid and not below the least depth, a whole number of mm from the
// end it is measured from, no narrower than the least width, apart from every other cut;
// the trim on its grid.
::testing::AssertionResult Makeable(const cBarStep& step, double length)
{
    auto onGrid = [](double value, double grid) { return std::abs(value / grid - std::round(value / grid)) < 1e-6; };
    auto whole = [](double mm) { return std::abs(mm - std::round(mm)) < 1e-6; };
    if (!onGrid(step.trimEachEnd, cBarHint::kTrimStep))
        return ::testing::AssertionFailure() << "trim " << step.trimEachEnd;
    for (std::size_t n = 0; n < step.cuts.size(); ++n) {
        const cBarCut& cut = step.cuts[n];
        const std::string name = std::to_string(cut.from) + " .. " + std::to_string(cut.to);
        for (double depth : {cut.depthFrom, cut.depthTo})
            if (!onGrid(depth, cBarHint::kDepthStep) || depth < cBarHint::kLeastDepth - 1e-9)
                return ::testing::AssertionFailure() << name << ": depth " << depth;
        if (cut.depth != std::max(cut.depthFrom, cut.depthTo))
            return ::testing::AssertionFailure() << name << ": depth is not the deeper end's";
        const bool centre = std::abs(cut.from + cut.to - length) < 1e-6;
        const bool second = !centre && cut.from + cut.to > length;
        // Across the centre, from either end to the same mark.
        const double near = second ? length - cut.to : cut.from, far = centre ? cut.from : second ? length - cut.from : cut.to;
        if (!whole(near) || !whole(far))
            return ::testing::AssertionFailure() << name << ": not in whole mm from its end";
        if (cut.to - cut.from < cBarHint::kNarrowest - 1e-6)
            return ::testing::AssertionFailure() << name << ": too narrow";
        if (centre && cut.depthFrom != cut.depthTo)
            return ::testing::AssertionFailure() << name << ": a cut across the centre is flat";
        if (n > 0 && cut.from - step.cuts[n - 1].to < cBarHint::kGap - 1e-6)
            return ::testing::AssertionFailure() << name << ": touches the cut before, a stair";
    }
    return ::testing::AssertionSuccess();
}

// A bar of this length (the thicknesses placed as on 460 mm), struck, cut by a careless hand
// as the hint says (each cut up to 20 % too deep or shallow and 1.5 mm off), struck again,
// until the hint finds it tuned; the hint sees an E/G 1.5 to 3 times wrong and each
// thickness read up to 0.2 mm off, and records the cuts as it proposed them.
TEST(BarHint, CarelessHandsReachEveryToleranceWithCutsTheyCanMake)
{
    struct Case
    {
        std::vector<double> half;
        double length, eOverG, seenEOverG, fundamentalCents;
        double tolerance;
    };
    const Case cases[] = {
        {{23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 460.0, 3.0, 6.0, 80.0, 0.5},
        {{23.5, 23.5, 17.5, 19.8, 8.1, 7.9}, 440.0, 12.0, 6.0, -70.0, 1.0},
        {{23.5, 23.5, 23.5, 20.4, 6.6, 12.6}, 460.0, 27.6, 9.2, 70.0, 2.0},
        {{23.5, 23.5, 23.5, 15.2, 9.2, 8.8}, 400.0, 6.0, 9.0, -90.0, 3.0},
        {{23.5, 23.5, 21.8, 13.9, 9.2, 8.8}, 460.0, 4.0, 8.0, 45.0, 1.0},
        {{23.5, 23.5, 17.4, 14.6, 9.7, 8.1}, 500.0, 6.0, 12.0, 60.0, 1.0},
        {{23.5, 23.5, 23.5, 18.2, 7.5, 10.6}, 420.0, 10.0, 4.0, -55.0, 2.0},
        {{23.5, 23.5, 20.0, 14.0, 8.5, 9.0}, 460.0, 6.0, 3.0, 25.0, 3.0},
    };
    std::uint64_t random = 12345;
    auto uniform = [&random](double a, double b) {
        random = random * 6364136223846793005ULL + 1442695040888963407ULL;
        return a + (b - a) * static_cast<double>(random >> 11) / 9007199254740992.0;
    };
    for (const Case& c : cases) {
        const std::string name = "E/G " + std::to_string(c.eOverG) + " seen as " + std::to_string(c.seenEOverG) +
                                 ", length " + std::to_string(c.length) + ", tolerance " + std::to_string(c.tolerance);
        const double at[] = {0.0, 50.0, 100.0, 140.0, 180.0, 230.0};
        cBarModel bar = ArchedBar(c.half, c.eOverG);
        bar.m_length = c.length;
        bar.m_profile.clear();
        for (std::size_t i = 0; i < c.half.size(); ++i)
            bar.m_profile.push_back({at[i] * c.length / 460.0, c.half[i]});
        for (std::size_t i = c.half.size() - 1; i-- > 0;)
            bar.m_profile.push_back({c.length - at[i] * c.length / 460.0, c.half[i]});
        cBarModel seen = bar;
        seen.m_eOverG = c.seenEOverG;
        seen.m_youngsModulus = 15e9;
        for (cProfilePoint& p : seen.m_profile)
            p.thickness += uniform(-0.2, 0.2);

        std::vector<double> f = bar.Solve(3).frequencies;
        const double note = f[0] / std::pow(2.0, c.fundamentalCents / 1200.0);
        for (std::size_t i = 0; i < 3; ++i)
            ASSERT_LE(std::abs(Cents(f[i], kMarimba[i] * note)), 150.0) << name << ", partial " << i + 1 << " at the start";
        int strikes = 1;
        while (true) {
            const cBarStep step = cBarHint::Next(seen, f, kMarimba, note, c.tolerance);
            if (step.done)
                break;
            ASSERT_LT(strikes, 20) << name;
            ASSERT_TRUE(!step.cuts.empty() || step.trimEachEnd > 0.0) << name << ", stuck at strike " << strikes;
            ASSERT_TRUE(Makeable(step, seen.m_length)) << name << ", strike " << strikes;
            cBarStep careless = step;
            for (cBarCut& cut : careless.cuts) {
                const double deeper = uniform(0.8, 1.2), off = uniform(-1.5, 1.5);
                cut.from = std::max(0.0, cut.from + off);
                cut.to = std::min(bar.m_length, cut.to + off);
                cut.depthFrom *= deeper;
                cut.depthTo *= deeper;
            }
            cBarHint::Apply(careless, bar);
            cBarHint::Apply(step, seen);
            const std::vector<double> before = f;
            f = bar.Solve(3).frequencies;
            ++strikes;
            for (std::size_t i = 0; i < 3; ++i) {
                const double was = Cents(before[i], kMarimba[i] * note), is = Cents(f[i], kMarimba[i] * note);
                if (was >= -c.tolerance) {
                    EXPECT_GE(is, -c.tolerance) << name << ", partial " << i + 1 << " went flat at strike " << strikes;
                }
            }
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(Cents(f[i], kMarimba[i] * note)), c.tolerance) << name << ", partial " << i + 1;
    }
}

// Tapers and a cut across the centre, lowered into the model as Apply does, give what the
// step predicts: the model foresees what the maker will cut.
TEST(BarHint, TapersAsCutPredictTheStep)
{
    struct Case
    {
        std::vector<double> half;
        double fundamentalCents;
    };
    const Case cases[] = {
        {{23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 80.0},  {{23.5, 23.5, 17.5, 19.8, 8.1, 7.9}, -70.0},
        {{23.5, 23.5, 23.5, 20.4, 6.6, 12.6}, 70.0}, {{23.5, 23.5, 21.8, 13.9, 9.2, 8.8}, 95.0},
    };
    bool taper = false, centre = false;
    for (const Case& c : cases) {
        const cBarModel bar = ArchedBar(c.half, 6.0);
        const std::vector<double> f = bar.Solve(3).frequencies;
        const double note = f[0] / std::pow(2.0, c.fundamentalCents / 1200.0);
        const cBarStep step = cBarHint::Next(bar, f, kMarimba, note);
        ASSERT_FALSE(step.done);
        EXPECT_TRUE(Makeable(step, bar.m_length)) << c.fundamentalCents;
        for (const cBarCut& cut : step.cuts) {
            taper = taper || cut.depthFrom != cut.depthTo;
            centre = centre || std::abs(cut.from + cut.to - bar.m_length) < 1e-9;
        }
        cBarModel cut = bar;
        cBarHint::Apply(step, cut);
        const std::vector<double> after = cut.Solve(3).frequencies;
        // The hint's mesh has nodes at the edges of its strips, which moves a deep step's
        // modes by hundredths of a cent.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(Cents(after[i], kMarimba[i] * note), step.predicted[i], 0.02)
                << c.fundamentalCents << ", partial " << i + 1;
    }
    EXPECT_TRUE(taper);
    EXPECT_TRUE(centre);
}

// A bar just off its targets, as makers found it told to take 0.01 mm off: within the
// tolerance it is done; outside it, the step is one a hand can make and leaves nothing flat
// beyond the tolerance, or there is none and the words say why.
TEST(BarHint, NearlyTunedBarGetsAMakeableStepOrNone)
{
    struct Case
    {
        std::vector<double> cents;
        double tolerance;
        bool done;
    };
    const Case cases[] = {
        {{0.88, 0.0, 0.0}, 1.0, true},    {{0.23, 0.0, 0.0}, 1.0, true},   {{0.0, 1.46, 0.0}, 1.0, false},
        {{0.88, 1.46, 0.23}, 1.0, false}, {{1.46, 0.0, 0.0}, 1.0, false},  {{1.46, 0.88, 0.23}, 2.0, true},
        {{0.88, 0.23, 1.46}, 0.5, false}, {{-1.46, 0.2, 0.3}, 1.0, false},
    };
    const cBarModel bar = ArchedBar({23.5, 23.5, 17.8, 12.7, 9.7, 8.2}, 6.0);
    const std::vector<double> f = bar.Solve(3).frequencies;
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.cents[0]) + " / " + std::to_string(c.cents[1]) + " / " +
                                 std::to_string(c.cents[2]) + " at " + std::to_string(c.tolerance);
        const double note = f[0] / std::pow(2.0, c.cents[0] / 1200.0);
        std::vector<double> measured;
        for (std::size_t i = 0; i < 3; ++i)
            measured.push_back(kMarimba[i] * note * std::pow(2.0, c.cents[i] / 1200.0));
        // The overtones of this bar are not 4 and 10 times its fundamental: tune the note to them.
        const std::vector<double> ratios = {1.0, f[1] / f[0], f[2] / f[0]};
        for (std::size_t i = 0; i < 3; ++i)
            measured[i] = ratios[i] * note * std::pow(2.0, c.cents[i] / 1200.0);
        const cBarStep step = cBarHint::Next(bar, measured, ratios, note, c.tolerance);
        EXPECT_EQ(step.done, c.done) << name;
        const std::string words = cBarHint::Words(step, bar.m_length);
        if (c.done) {
            EXPECT_TRUE(step.cuts.empty() && step.trimEachEnd == 0.0) << name;
            EXPECT_EQ(words, "Stimmung erreicht") << name;
            continue;
        }
        EXPECT_TRUE(Makeable(step, bar.m_length)) << name;
        if (step.cuts.empty() && step.trimEachEnd == 0.0) {
            EXPECT_NE(words.find("Kein Schritt"), std::string::npos) << name << ": " << words;
            continue;
        }
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_GE(step.predicted[i], -c.tolerance) << name << ", partial " << i + 1;
        double worstBefore = 0.0, worstAfter = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            worstBefore = std::max(worstBefore, std::abs(step.cents[i]));
            worstAfter = std::max(worstAfter, std::abs(step.predicted[i]));
        }
        EXPECT_LT(worstAfter, worstBefore) << name << ": " << words;
    }
}

// The words of a step: each mirrored pair once and measured from either end, a cut across
// the centre once, a taper from its end nearer the bar's end; a done bar as before.
TEST(BarHint, WordsSayEachCutOnceAsTheMakerMeasuresIt)
{
    struct Case
    {
        cBarStep step;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    cBarStep done;
    done.done = true;
    cBarStep pair;
    pair.cuts = {{100.0, 140.0, 0.8, 0.8, 0.4}, {200.0, 260.0, 0.45, 0.45, 0.45}, {320.0, 360.0, 0.8, 0.4, 0.8}};
    pair.trimEachEnd = 0.3;
    cBarStep legacy;
    legacy.cuts = {{50.0, 60.0, 0.5}, {400.0, 410.0, 0.5}};
    cBarStep nothing;
    nothing.cents = {1.2, 0.0, 0.0};
    const Case cases[] = {
        {done, {"Stimmung erreicht"}, {"Unterseite"}},
        {pair,
         {"an beiden Enden gleich (mm vom Ende):\n", "  100 \u2013 140 mm: 0.80 \u2192 0.40 mm tief",
          "  200 mm bis \u00fcber die Mitte (60 mm breit): 0.45 mm tief", "Beide Enden um 0.3 mm k\u00fcrzen."},
         {"320", "0.40 \u2192 0.80"}},
        {legacy, {"  50 \u2013 60 mm: 0.50 mm tief"}, {"400"}},
        {nothing, {"Kein Schritt"}, {"Unterseite", "k\u00fcrzen"}},
    };
    for (const Case& c : cases) {
        const std::string words = cBarHint::Words(c.step, 460.0);
        for (const std::string& said : c.said) {
            EXPECT_NE(words.find(said), std::string::npos) << words << "\nmisses " << said;
            EXPECT_EQ(words.find(said), words.rfind(said)) << words << "\nsays twice " << said;
        }
        for (const std::string& unsaid : c.unsaid)
            EXPECT_EQ(words.find(unsaid), std::string::npos) << words << "\nsays " << unsaid;
    }
}

} // namespace
