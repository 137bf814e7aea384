#include "dsp/BarCollisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// A rosewood marimba bar of 460 mm, arched with grooves, near 1 : 4 : 9 (torsion 2 at 9.5
// times the fundamental, sideways 1 at 5.7 at this width).
cBarModel Rosewood(double width)
{
    const double at[] = {0.0, 50.0, 100.0, 140.0, 180.0, 230.0};
    const double half[] = {23.5, 23.5, 17.8, 12.7, 9.7, 8.2};
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = width;
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = 6.0;
    for (int i = 0; i < 6; ++i)
        bar.m_profile.push_back({at[i], half[i]});
    for (int i = 4; i >= 0; --i)
        bar.m_profile.push_back({460.0 - at[i], half[i]});
    return bar;
}

// The bar's own bending modes as the strike's tuned partials, its fundamental at `f1`.
std::vector<double> Partials(const cBarModel& bar, std::size_t count, double f1)
{
    const cBarModes modes = bar.Solve(static_cast<int>(count));
    std::vector<double> measured;
    for (double f : modes.frequencies)
        measured.push_back(f1 * f / modes.frequencies[0]);
    return measured;
}

const cBarCollision* Of(const std::vector<cBarCollision>& found, int kind, int order)
{
    for (const cBarCollision& c : found)
        if (c.mode.kind == kind && c.mode.order == order)
            return &c;
    return nullptr;
}

const cLeverEffect* Lever(const cBarCollision& c, const std::string& name)
{
    for (const cLeverEffect& lever : c.levers)
        if (lever.lever == name)
            return &lever;
    return nullptr;
}

TEST(BarCollisions, TheRuleMergesNearSeparatesFarAndForgivesTheWeak)
{
    using V = cBarCollisions::Verdict;
    struct Case
    {
        double mode, partial, amplitude;
        V verdict;
    };
    // Zwicker's bandwidth: 162.3 Hz at 1 kHz (1.1 of it 178.5 Hz), 100.7 Hz at 100 Hz.
    const Case cases[] = {
        {504.0, 500.0, -1.0, V::Merged},      // within 6 Hz below 1 kHz
        {993.0, 999.0, -1.0, V::Merged},
        {508.0, 500.0, -1.0, V::Collides},    // 8 Hz: beats
        {1512.0, 1500.0, -1.0, V::Merged},    // within 15 Hz below 2 kHz
        {1484.0, 1500.0, -1.0, V::Collides},
        {3028.0, 3000.0, -1.0, V::Merged},    // within 30 Hz above
        {3035.0, 3000.0, -1.0, V::Collides},
        {1179.0, 1000.0, -1.0, V::Apart},     // 1.1 critical bandwidths away
        {1177.0, 1000.0, -1.0, V::Collides},
        {821.0, 1000.0, -1.0, V::Apart},
        {211.0, 100.0, -1.0, V::Apart},
        {209.0, 100.0, -1.0, V::Collides},
        {1100.0, 1000.0, 0.2, V::Weak},       // a fifth of its neighbour's amplitude
        {1100.0, 1000.0, 0.21, V::Collides},
        {1100.0, 1000.0, 0.0, V::Weak},
        {1100.0, 1000.0, 3.0, V::Collides},
        {504.0, 500.0, 3.0, V::Merged},       // merged however loud
    };
    for (const Case& c : cases)
        EXPECT_EQ(cBarCollisions::Judge(c.mode, c.partial, c.amplitude), c.verdict)
            << c.mode << " Hz against " << c.partial << " Hz, amplitude " << c.amplitude;
    // The formula against Zwicker's table: 100 Hz at 100, 160 at 1 kHz, 700 at 4 kHz.
    EXPECT_NEAR(cBarCollisions::CriticalBandwidth(100.0), 100.0, 2.0);
    EXPECT_NEAR(cBarCollisions::CriticalBandwidth(1000.0), 160.0, 4.0);
    EXPECT_NEAR(cBarCollisions::CriticalBandwidth(4000.0), 700.0, 20.0);
}

// Torsion 2 sits 100 cents above the 9x partial (the bar's third bending mode, tuned to
// what it gives): a collision, with the levers the model predicts for it, and no other.
// Tuned to 1 : 4 only, none of its modes is near enough.
TEST(BarCollisions, TorsionTwoNearTheThirdPartialCollidesWithItsLevers)
{
    const cBarModel bar = Rosewood(60.0);
    const std::vector<double> ratios = {1.0, 4.0, 9.0}, measured = Partials(bar, 3, 349.23);
    const std::vector<cBarCollision> found = cBarCollisions::Find(bar, measured, ratios);
    ASSERT_EQ(found.size(), 1u) << cBarCollisions::Words(found, ratios);
    const cBarCollision& c = found[0];
    EXPECT_EQ(c.mode.kind, cBarMode::Torsion);
    EXPECT_EQ(c.mode.order, 2);
    EXPECT_FALSE(c.measured);
    EXPECT_EQ(c.partial, 2u);
    EXPECT_EQ(c.partialRatio, 9.0);
    EXPECT_EQ(c.partialFrequency, measured[2]);
    // The model's torsion 2, scaled with the fundamental.
    const double torsion2 = bar.SolveTorsion(2).frequencies[1] * 349.23 / bar.Solve(1).frequencies[0];
    EXPECT_NEAR(c.frequency, torsion2, 1e-9 * torsion2);
    EXPECT_NEAR(c.hz, torsion2 - measured[2], 1e-6);
    EXPECT_NEAR(c.cents, Cents(torsion2, measured[2]), 1e-9);
    EXPECT_GT(c.cents, 60.0);
    EXPECT_LT(c.cents, 150.0);

    // Narrower at mid-length, the bar's torsion 2 rises several cents and its tuned partials
    // hardly move; thinner there, torsion 2 rises too, the fundamental falls far more.
    const cLeverEffect* width = Lever(c, "width");
    const cLeverEffect* centre = Lever(c, "centre");
    ASSERT_TRUE(width && centre);
    cBarModel narrower = bar;
    narrower.m_narrowings = {{220.0, 240.0, 1.0}};
    EXPECT_EQ(width->from, 220.0);
    EXPECT_EQ(width->to, 240.0);
    EXPECT_NEAR(width->modeCents, Cents(narrower.SolveTorsion(2).frequencies[1], bar.SolveTorsion(2).frequencies[1]),
                1e-9);
    EXPECT_GT(width->modeCents, 5.0);
    EXPECT_LT(width->modeCents, 9.0);
    ASSERT_EQ(width->partialCents.size(), 3u);
    for (double cents : width->partialCents)
        EXPECT_LT(std::fabs(cents), 2.0);
    EXPECT_GT(centre->modeCents, 4.0);
    ASSERT_EQ(centre->partialCents.size(), 3u);
    EXPECT_LT(centre->partialCents[0], -10.0);

    const std::string words = cBarCollisions::Words(found, ratios);
    EXPECT_NE(words.find("Kollision: Torsion 2 ("), std::string::npos) << words;
    EXPECT_NE(words.find("\u00fcber dem Teilton 9\u00d7"), std::string::npos) << words;
    EXPECT_NE(words.find("\n  Mitte 1 mm schmaler: +"), std::string::npos) << words;
    EXPECT_NE(words.find("(r\u00fcckt ab)"), std::string::npos) << words;

    EXPECT_TRUE(cBarCollisions::Find(bar, {measured[0], measured[1]}, {1.0, 4.0}).empty());
    EXPECT_TRUE(cBarCollisions::Find(bar, {0.0, measured[1]}, {1.0, 4.0}).empty());
}

// A bar narrow enough that sideways 1 lies 85 cents above its 4x partial (and torsion 1
// 220 below it): the width lever lowers sideways 1 by several cents, towards the partial;
// the tuned partials move by a cent or two.
TEST(BarCollisions, SidewaysOneOfANarrowBarCollidesWithTheFourthPartial)
{
    const cBarModel bar = Rosewood(42.0);
    const std::vector<double> ratios = {1.0, 4.0}, measured = Partials(bar, 2, 349.23);
    const std::vector<cBarCollision> found = cBarCollisions::Find(bar, measured, ratios);
    EXPECT_EQ(found.size(), 2u) << cBarCollisions::Words(found, ratios);
    const cBarCollision* sideways = Of(found, cBarMode::Lateral, 1);
    ASSERT_TRUE(sideways) << cBarCollisions::Words(found, ratios);
    EXPECT_TRUE(Of(found, cBarMode::Torsion, 1));
    EXPECT_EQ(sideways->partialRatio, 4.0);
    EXPECT_GT(sideways->cents, 50.0);
    const cLeverEffect* width = Lever(*sideways, "width");
    ASSERT_TRUE(width);
    EXPECT_LT(width->modeCents, -3.0);
    EXPECT_GT(width->modeCents, -8.0);
    for (double cents : width->partialCents)
        EXPECT_LT(std::fabs(cents), std::fabs(width->modeCents) / 2.0);
    EXPECT_NE(cBarCollisions::Words(found, ratios).find("(r\u00fcckt n\u00e4her)"), std::string::npos);
}

// Read in the strike, the mode counts where it was read, and a weak one does not collide.
TEST(BarCollisions, AModeReadInTheStrikeIsJudgedByItsAmplitude)
{
    const cBarModel bar = Rosewood(42.0);
    const std::vector<double> ratios = {1.0, 4.0}, measured = Partials(bar, 2, 349.23);
    auto strike = [&](double sidewaysHz, double sidewaysMagnitude) {
        std::vector<cPartial> rows(3);
        rows[0].frequency = measured[0];
        rows[0].targetRatio = 1.0;
        rows[0].peak.magnitude = 2.0;
        rows[1].frequency = measured[1];
        rows[1].targetRatio = 4.0;
        rows[1].peak.magnitude = 1.0;
        rows[2].frequency = sidewaysHz;
        rows[2].mode = {cBarMode::Lateral, 1, sidewaysHz / measured[0]};
        rows[2].peak.magnitude = sidewaysMagnitude;
        return rows;
    };
    const double read = measured[1] * 1.03;
    const std::vector<cBarCollision> found = cBarCollisions::Find(bar, measured, ratios, strike(read, 0.5));
    const cBarCollision* loud = Of(found, cBarMode::Lateral, 1);
    ASSERT_TRUE(loud);
    EXPECT_TRUE(loud->measured);
    EXPECT_EQ(loud->frequency, read);
    EXPECT_NEAR(loud->hz, 0.03 * measured[1], 1e-9);
    EXPECT_FALSE(Of(cBarCollisions::Find(bar, measured, ratios, strike(read, 0.2)), cBarMode::Lateral, 1));
    EXPECT_FALSE(Of(cBarCollisions::Find(bar, measured, ratios, strike(measured[1] + 5.0, 0.5)), cBarMode::Lateral, 1));
    // Torsion 1, not read, is judged by the distance alone.
    EXPECT_TRUE(Of(cBarCollisions::Find(bar, measured, ratios, strike(read, 0.2)), cBarMode::Torsion, 1));
}

} // namespace
