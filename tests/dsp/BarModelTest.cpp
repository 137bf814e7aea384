/*
 * Checks a bar model's bending, torsion and sideways modes against closed-form results, tabled
 * values and the model's own answers for an equivalent bar. A test builds a bar in millimetres
 * with SI density and modulus, solves it, and compares frequencies in cents or as ratios. Cuts,
 * tapers and trims are also checked point by point on the profile. Solving reads the bar as it
 * stands, so mesh nodes are requested before a solve, and a cut's sensitivity is taken from modes
 * of the still uncut bar.
 */
#include "dsp/BarModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Positive when f is the higher: twice the reference gives 1200, and one cent is about 0.058 %.
// Both arguments must be above zero for the logarithm to be finite.
double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

// Two profile points are enough for a constant thickness, because the profile runs straight
// between its points. The formulas below turn the millimetres into metres before they use density
// and modulus.
cBarModel Uniform(double length, double thickness, double eOverG, bool eulerBernoulli)
{
    cBarModel bar;
    bar.m_length = length;
    bar.m_width = 60.0;
    bar.m_profile = {{0.0, thickness}, {length, thickness}};
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = eOverG;
    bar.m_eulerBernoulli = eulerBernoulli;
    return bar;
}

// Symmetric about 230 mm: 60 mm of full thickness at each end, then straight slopes down to 8 mm
// in the middle. The order of the points matters to callers, since the mesh test reaches the
// middle as point 2 and the broken-bar test changes point 1.
cBarModel Arched()
{
    cBarModel bar = Uniform(460.0, 23.5, 6.0, false);
    bar.m_profile = {{0, 23.5}, {60, 23.5}, {230, 8.0}, {400, 23.5}, {460, 23.5}};
    return bar;
}

// Turns the frequency formula round: the square root of frequency over scale is beta L, which for
// a free bar must solve cos x cosh x = 1. With these numbers the scale is about 20.45 Hz, so the
// first mode lies near 20.45 * 4.73^2 = 458 Hz.
TEST(BarModel, SlenderLimitGivesTheRootsOfCosCoshOne)
{
    const double length = 460.0, thickness = 20.0;
    const cBarModel bar = Uniform(length, thickness, 6.0, true);
    const cBarModes modes = bar.Solve(4);
    // f = (beta L)^2 h / (2 pi L^2) sqrt(E / (12 rho)), in SI units.
    const double scale = thickness * 1e-3 / (2.0 * M_PI * std::pow(length * 1e-3, 2.0)) *
                         std::sqrt(bar.m_youngsModulus / (12.0 * bar.m_density));
    // A free bar can also shift and tilt without bending, at 0 Hz. Those rigid motions have no
    // entry here, so the first frequency returned must be the first bending mode.
    const double roots[] = {4.730040745, 7.853204624, 10.995607838, 14.137165491};
    ASSERT_EQ(modes.frequencies.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(std::sqrt(modes.frequencies[i] / scale), roots[i], 2e-6) << "mode " << i + 1;
}

// At constant thickness a slender bar's frequencies go with 1 / L^2 whatever the mode. One
// millimetre off each end gives 2400 * log2(460 / 458) = 15.09 cents.
TEST(BarModel, ShorteningBothEndsRaisesEverySlenderModeAlike)
{
    cBarModel bar = Uniform(460.0, 20.0, 6.0, true);
    const cBarModes before = bar.Solve(4);
    bar.TrimEnds(1.0);
    EXPECT_DOUBLE_EQ(bar.m_length, 458.0);
    const cBarModes after = bar.Solve(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(Cents(after.frequencies[i], before.frequencies[i]), 15.09, 0.005) << "mode " << i + 1;
}

TEST(BarModel, SlenderFundamentalRisesWhenThinnedNearTheEndsAndHasItsNodesAt0_2242)
{
    cBarModel bar = Uniform(460.0, 20.0, 6.0, true);
    // Cents per mm of a half-millimetre strip around x, with the strip's edges on nodes.
    auto density = [&bar](double x) {
        // The nodes have to be set before the solve in the next line, so that the strip's edges
        // fall on element boundaries. The bar is captured by reference and keeps the nodes of the
        // latest call.
        bar.m_nodesAt = {x - 0.25, x + 0.25};
        return bar.CutSensitivity(bar.Solve(1), x - 0.25, x + 0.25)[0];
    };
    // These two positions, 46 and 92 mm, bracket the place where thinning has no effect on the
    // fundamental. The asserts confirm the opposite signs that the bisection relies on.
    double raises = 0.10 * 460.0, lowers = 0.20 * 460.0;
    ASSERT_GT(density(raises), 0.0);
    ASSERT_LT(density(lowers), 0.0);
    // The conditional picks the end to move, and the midpoint is worked out before either end
    // changes. Thirteen halvings take 46 mm to below 0.01 mm, or 0.00002 of the length, well
    // inside the tolerance of 0.0001.
    while (lowers - raises > 0.01)
        (density(0.5 * (raises + lowers)) > 0.0 ? raises : lowers) = 0.5 * (raises + lowers);
    EXPECT_NEAR(raises / 460.0, 0.1472, 0.0001);
    // The search covered the left half only. These two look 23 mm from the right end, where
    // thinning must raise the pitch as it does on the left, and at the centre, where it must lower
    // it.
    EXPECT_GT(density(460.0 - 0.05 * 460.0), 0.0);
    EXPECT_LT(density(230.0), 0.0);

    // Drops the strip edges left by the last call of the lambda, so the shape is taken on the
    // default mesh.
    bar.m_nodesAt.clear();
    const cBarModes modes = bar.Solve(1);
    std::vector<double> zeros;
    const std::vector<double>& shape = modes.shapes[0];
    // A bending shape holds two values a node, and the even entries are the deflections. A zero
    // between neighbours is placed by straight interpolation: 0.3 and -0.1 put it 0.75 of the way
    // along.
    for (std::size_t i = 0; i + 1 < modes.nodes.size(); ++i) {
        const double a = shape[2 * i], b = shape[2 * i + 2];
        // Zero counts as not negative, so a node lying exactly on the axis gives one crossing
        // instead of two, and a - b cannot be zero inside the branch.
        if ((a < 0.0) != (b < 0.0))
            zeros.push_back(modes.nodes[i] + (modes.nodes[i + 1] - modes.nodes[i]) * a / (a - b));
    }
    ASSERT_EQ(zeros.size(), 2u);
    EXPECT_NEAR(zeros[0] / 460.0, 0.2242, 0.0001);
    EXPECT_NEAR(zeros[1] / 460.0, 1.0 - 0.2242, 0.0001);
}

TEST(BarModel, ShearAndRotaryInertiaLowerAThickBarsModesByTheTabledCents)
{
    struct Case
    {
        // The cents are how far each of the first three modes lies below its slender value. At h/L
        // 0.04, a bar 18.4 mm thick, and E/G 6, the third mode must come out 97 cents lower.
        double thicknessOverLength, eOverG;
        double cents[3];
    };
    const Case cases[] = {
        {0.04, 2.6, {-10, -29, -55}},
        {0.04, 6.0, {-16, -49, -97}},
        {0.06, 6.0, {-35, -106, -202}},
        {0.06, 12.0, {-56, -178, -334}},
    };
    for (const Case& c : cases) {
        cBarModel bar = Uniform(460.0, c.thicknessOverLength * 460.0, c.eOverG, false);
        const cBarModes timoshenko = bar.Solve(3);
        // Only the flag changes between the two solves, so the interval between them is the effect
        // of shear and rotary inertia alone.
        bar.m_eulerBernoulli = true;
        const cBarModes slender = bar.Solve(3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Cents(timoshenko.frequencies[i], slender.frequencies[i]), c.cents[i], 2.0)
                << "h/L " << c.thicknessOverLength << ", E/G " << c.eOverG << ", mode " << i + 1;
    }
}

TEST(BarModel, DefaultMeshIsConvergedForFiveModes)
{
    cBarModel stepped = Uniform(460.0, 20.0, 12.0, false);
    // A step is two points at one position, the left side's thickness first: 20 mm up to 150, 12
    // mm from there on. The mesh must break at such a place.
    stepped.m_profile = {{0, 20}, {150, 20}, {150, 12}, {310, 12}, {310, 20}, {460, 20}};
    cBarModel thinArch = Arched();
    thinArch.m_eOverG = 12.0;
    thinArch.m_profile[2].thickness = 5.0;
    // The loop variable is a copy, so multiplying its element count leaves the other bars alone.
    // The coarse modes have to be solved before that change.
    for (cBarModel bar : {Arched(), stepped, thinArch}) {
        const cBarModes modes = bar.Solve(5), twist = bar.SolveTorsion(5), sideways = bar.SolveLateral(5);
        bar.m_elements *= 8;
        const cBarModes fine = bar.Solve(5), fineTwist = bar.SolveTorsion(5), fineSideways = bar.SolveLateral(5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(Cents(modes.frequencies[i], fine.frequencies[i]), 0.0, 0.02) << "mode " << i + 1;
            EXPECT_NEAR(Cents(twist.frequencies[i], fineTwist.frequencies[i]), 0.0, 0.02) << "torsion " << i + 1;
            EXPECT_NEAR(Cents(sideways.frequencies[i], fineSideways.frequencies[i]), 0.0, 0.02) << "lateral " << i + 1;
        }
    }
}

TEST(BarModel, TorsionConstantIsTheTabledSeriesAndNearRoarksFormula)
{
    // K = beta a b^3 for sides a >= b (Timoshenko & Goodier, Theory of Elasticity, table 7).
    struct Case
    {
        double ratio, beta;
    };
    const Case cases[] = {{1.0, 0.141}, {1.5, 0.196}, {2.0, 0.229}, {2.5, 0.249}, {3.0, 0.263},
                          {4.0, 0.281}, {5.0, 0.291}, {10.0, 0.312}, {1e4, 1.0 / 3.0}};
    for (const Case& c : cases) {
        // Sides of 7 * ratio and 7 give a b^3 = 7 * ratio * 343, so the quotient is beta itself.
        // The last row, 10000 to 1, stands for the thin strip's limit of one third.
        EXPECT_NEAR(cBarModel::TorsionConstant(c.ratio * 7.0, 7.0) / (c.ratio * 7.0 * 343.0), c.beta, 0.0006)
            << "a/b " << c.ratio;
        // Exact equality: the result may not depend on which side is passed first, which matters
        // for bars thicker than they are wide.
        EXPECT_EQ(cBarModel::TorsionConstant(7.0, c.ratio * 7.0), cBarModel::TorsionConstant(c.ratio * 7.0, 7.0));
    }
    for (double ratio = 1.0; ratio < 30.0; ratio += 0.25) {
        const double t = 1.0 / ratio;
        // The same formula with a = 1 and b = t. For a square, t = 1, it gives 1/3 - 0.21 * 11/12
        // = 0.1408, next to the tabled 0.141.
        const double roark = t * t * t * (1.0 / 3.0 - 0.21 * t * (1.0 - std::pow(t, 4) / 12.0));
        EXPECT_NEAR(cBarModel::TorsionConstant(1.0, t) / roark, 1.0, 0.005) << "a/b " << ratio;
    }
}

cBarModel Bar(double length, double width, double thickness, double density, double youngs, double eOverG)
{
    cBarModel bar;
    bar.m_length = length;
    bar.m_width = width;
    bar.m_profile = {{0.0, thickness}, {length, thickness}};
    bar.m_density = density;
    bar.m_youngsModulus = youngs;
    bar.m_eOverG = eOverG;
    return bar;
}

// f_n = n / 2L sqrt(G K / (rho I_p)) of a uniform free bar, with I_p = w t (w^2 + t^2) / 12.
TEST(BarModel, UniformBarTwistsAtTheHarmonicsOfItsShearWave)
{
    // The set includes a square section and one thicker than wide, so the torsion constant is used
    // on both sides of a = b.
    const cBarModel bars[] = {
        Bar(460.0, 60.0, 20.0, 1082.0, 24e9, 6.0),
        Bar(300.0, 40.0, 10.0, 2700.0, 69e9, 2.6),
        Bar(200.0, 30.0, 30.0, 705.0, 12.6e9, 10.0),
        Bar(400.0, 20.0, 35.0, 750.0, 12e9, 8.0),
    };
    for (const cBarModel& bar : bars) {
        const double w = bar.m_width * 1e-3, t = bar.m_profile[0].thickness * 1e-3, length = bar.m_length * 1e-3;
        // Wave speed in m/s, with G taken as E over E/G. The first bar gives about 1080 m/s, hence
        // a first twisting mode near 1175 Hz over its 0.46 m.
        const double speed = std::sqrt(bar.m_youngsModulus / bar.m_eOverG * cBarModel::TorsionConstant(w, t) /
                                       (bar.m_density * w * t * (w * w + t * t) / 12.0));
        const cBarModes modes = bar.SolveTorsion(6);
        ASSERT_EQ(modes.frequencies.size(), 6u);
        // Torsion shapes hold one value a node where bending shapes hold two, so code that walks a
        // shape must know which solver made it.
        ASSERT_EQ(modes.shapes[0].size(), modes.nodes.size()) << "one angle a node";
        for (int n = 1; n <= 6; ++n)
            EXPECT_NEAR(modes.frequencies[n - 1] / (n * speed / (2.0 * length)), 1.0, 1e-6)
                << bar.m_width << " x " << t * 1e3 << ", mode " << n;
    }
}

// Two halves of different thickness: with the impedance Z = sqrt(G K rho I_p) and the wave
// number k = 2 pi f / c of each, free ends make Z1 sin(k1 L1) cos(k2 L2) + Z2 cos(k1 L1)
// sin(k2 L2) vanish.
TEST(BarModel, SteppedBarTwistsAtTheRootsOfItsTwoHalvesEquation)
{
    cBarModel bar = Bar(460.0, 60.0, 20.0, 1082.0, 24e9, 6.0);
    bar.m_profile = {{0, 22}, {190, 22}, {190, 12}, {460, 12}};
    // The profile above again, in metres: 190 mm of 22 mm and 270 mm of 12 mm. The two must be
    // changed together, or the equation describes another bar.
    const double lengths[2] = {0.19, 0.27}, thicknesses[2] = {0.022, 0.012}, w = 0.06;
    double impedance[2], speed[2];
    for (int i = 0; i < 2; ++i) {
        const double t = thicknesses[i];
        const double gk = bar.m_youngsModulus / bar.m_eOverG * cBarModel::TorsionConstant(w, t);
        const double inertia = bar.m_density * w * t * (w * w + t * t) / 12.0;
        impedance[i] = std::sqrt(gk * inertia);
        speed[i] = std::sqrt(gk / inertia);
    }
    auto equation = [&](double f) {
        const double a = 2.0 * M_PI * f / speed[0] * lengths[0], b = 2.0 * M_PI * f / speed[1] * lengths[1];
        return impedance[0] * std::sin(a) * std::cos(b) + impedance[1] * std::cos(a) * std::sin(b);
    };
    std::vector<double> roots;
    // Starts at 1 Hz because the equation also vanishes at 0, the rigid rotation. A root shows as
    // a change of sign within one hertz, so two roots in the same step would cancel and be missed.
    for (double f = 1.0; roots.size() < 5; f += 1.0) {
        if ((equation(f) < 0.0) == (equation(f + 1.0) < 0.0))
            continue;
        double lo = f, hi = f + 1.0;
        // Whichever end shares the midpoint's sign moves there, which keeps the root enclosed.
        // Sixty halvings of a 1 Hz bracket reach the limit of double precision.
        for (int k = 0; k < 60; ++k)
            ((equation(lo) < 0.0) == (equation(0.5 * (lo + hi)) < 0.0) ? lo : hi) = 0.5 * (lo + hi);
        roots.push_back(0.5 * (lo + hi));
    }
    const cBarModes modes = bar.SolveTorsion(5);
    ASSERT_EQ(modes.frequencies.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Cents(modes.frequencies[i], roots[i]), 0.0, 0.001) << "mode " << i + 1;
}

// Sideways the width is the depth: a uniform bar bends in its own plane as the bar with
// width and thickness exchanged bends across it.
TEST(BarModel, SidewaysModesAreThoseOfTheBarTurnedOnItsSide)
{
    struct Case
    {
        cBarModel bar;
        bool eulerBernoulli;
    };
    const Case cases[] = {
        {Bar(460.0, 60.0, 20.0, 1082.0, 24e9, 6.0), false},
        {Bar(460.0, 60.0, 20.0, 1082.0, 24e9, 6.0), true},
        {Bar(300.0, 40.0, 10.0, 2700.0, 69e9, 2.6), false},
        {Bar(350.0, 45.0, 18.0, 705.0, 12.6e9, 12.0), false},
    };
    for (const Case& c : cases) {
        cBarModel bar = c.bar;
        bar.m_eulerBernoulli = c.eulerBernoulli;
        cBarModel turned = bar;
        // Reading the first point's thickness is enough because these bars are uniform. The 60 x
        // 20 bar becomes 20 wide and 60 thick, and its ordinary bending is then the original's
        // sideways bending.
        turned.m_width = bar.m_profile[0].thickness;
        turned.m_profile = {{0.0, bar.m_width}, {bar.m_length, bar.m_width}};
        const cBarModes sideways = bar.SolveLateral(5), across = turned.Solve(5);
        ASSERT_EQ(sideways.frequencies.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(sideways.frequencies[i] / across.frequencies[i], 1.0, 1e-9)
                << bar.m_width << " x " << turned.m_width << ", mode " << i + 1;
    }

    // Stiffness and mass in the plane of the width both follow the thickness: a bar twice
    // as thick everywhere sways at the same frequencies, whatever its profile.
    cBarModel thick = Arched();
    for (cProfilePoint& p : thick.m_profile)
        p.thickness *= 2.0;
    const cBarModes arched = Arched().SolveLateral(4), doubled = thick.SolveLateral(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(doubled.frequencies[i] / arched.frequencies[i], 1.0, 1e-9) << "mode " << i + 1;
}

// A narrowing over the whole length is the narrower bar, to the bit; one within the bar
// breaks the mesh at its edges, and so does a narrowing by nothing, which changes nothing.
TEST(BarModel, NarrowedOverItsWholeLengthIsTheNarrowerBar)
{
    const cBarModel bars[] = {Arched(), Uniform(300.0, 12.0, 2.6, false), Uniform(460.0, 20.0, 10.0, true)};
    for (const cBarModel& bar : bars) {
        cBarModel narrowed = bar, narrower = bar;
        // The amount is the total taken from the width, not the amount per side: 4 mm off a 60 mm
        // bar leaves 56. A slender bar's sideways frequency goes with its width, so it should fall
        // to about 56 / 60 = 0.933, below the 0.95 tested further down.
        narrowed.m_narrowings = {{0.0, bar.m_length, 4.0}};
        narrower.m_width = bar.m_width - 4.0;
        const cBarModes modes[][2] = {{narrowed.Solve(5), narrower.Solve(5)},
                                      {narrowed.SolveTorsion(5), narrower.SolveTorsion(5)},
                                      {narrowed.SolveLateral(5), narrower.SolveLateral(5)}};
        for (const auto& pair : modes) {
            ASSERT_EQ(pair[0].frequencies.size(), 5u);
            EXPECT_EQ(pair[0].frequencies, pair[1].frequencies);
            EXPECT_EQ(pair[0].shapes, pair[1].shapes);
        }
        // The sideways modes feel the narrowing most: of the bar itself, they differ.
        EXPECT_LT(narrowed.SolveLateral(1).frequencies[0], bar.SolveLateral(1).frequencies[0] * 0.95);

        // The edges are given twice here, by the narrowing and as requested nodes, and must count
        // once: the frequencies have to equal those of the bar with the nodes alone.
        cBarModel nothing = bar;
        nothing.m_narrowings = {{100.0, 140.0, 0.0}};
        nothing.m_nodesAt = {100.0, 140.0};
        cBarModel nodes = bar;
        nodes.m_nodesAt = {100.0, 140.0};
        EXPECT_EQ(nothing.Solve(4).frequencies, nodes.Solve(4).frequencies);
        EXPECT_EQ(nothing.SolveTorsion(4).frequencies, nodes.SolveTorsion(4).frequencies);
    }

    // Too narrow anywhere, or not a number: no modes.
    cBarModel through = Arched();
    // Takes away the whole 60 mm of width, so no wood is left between 200 and 260 mm.
    through.m_narrowings = {{200.0, 260.0, 60.0}};
    EXPECT_TRUE(through.Solve(2).frequencies.empty());
    EXPECT_TRUE(through.SolveTorsion(2).frequencies.empty());
    through.m_narrowings = {{200.0, NAN, 1.0}};
    EXPECT_TRUE(through.SolveLateral(2).frequencies.empty());

    // Trimmed, the narrowing keeps its place on the wood.
    cBarModel trimmed = Arched(), placed = Arched();
    trimmed.m_narrowings = {{220.0, 240.0, 2.0}};
    trimmed.TrimEnds(5.0);
    // Trimmed first and narrowed afterwards, so 215 to 235 is already measured from the new end:
    // 220 - 5 and 240 - 5. In the other order the trim would move the narrowing once more.
    placed.TrimEnds(5.0);
    placed.m_narrowings = {{215.0, 235.0, 2.0}};
    EXPECT_EQ(trimmed.SolveLateral(3).frequencies, placed.SolveLateral(3).frequencies);
}

TEST(BarModel, CutSensitivityAgreesWithTheCutBarsModes)
{
    const cBarModel bar = Arched();
    for (double from : {0.0, 100.0, 138.0, 180.0, 225.0}) {
        cBarModel probe = bar;
        // Puts the strip's edges on nodes for both solves, so the difference comes from the cut
        // and not from a changed mesh.
        probe.m_nodesAt = {from, from + 10.0};
        const cBarModes modes = probe.Solve(3);
        const std::vector<double> perMm = probe.CutSensitivity(modes, from, from + 10.0);
        // Shallow enough for the change to be nearly proportional to depth. At 10 cents per mm the
        // prediction is 0.2 cents, with 0.01 * 0.2 + 0.001 = 0.003 allowed; the fixed part keeps
        // the check meaningful where a strip hardly moves a mode.
        probe.Cut(from, from + 10.0, 0.02);
        const cBarModes cut = probe.Solve(3);
        for (int i = 0; i < 3; ++i) {
            const double change = Cents(cut.frequencies[i], modes.frequencies[i]);
            EXPECT_NEAR(perMm[i] * 0.02, change, 0.01 * std::abs(change) + 0.001)
                << "strip at " << from << ", mode " << i + 1;
        }
    }
}

TEST(BarModel, NoModesOfABarThatIsNone)
{
    // Each entry spoils one field of an otherwise good bar, so an empty result can be put down to
    // that field. All three solvers must answer with no frequencies.
    const auto broken = std::vector<void (*)(cBarModel&)>{
        [](cBarModel& b) { b.m_profile.clear(); },
        [](cBarModel& b) { b.m_profile[1].thickness = 0.0; },
        [](cBarModel& b) { b.m_length = 0.0; },
        [](cBarModel& b) { b.m_width = 0.0; },
        [](cBarModel& b) { b.m_youngsModulus = 0.0; },
        [](cBarModel& b) { b.m_density = std::nan(""); },
        [](cBarModel& b) { b.m_elements = 0; },
    };
    for (std::size_t i = 0; i < broken.size(); ++i) {
        cBarModel bar = Arched();
        broken[i](bar);
        EXPECT_TRUE(bar.Solve(3).frequencies.empty()) << "case " << i;
        EXPECT_TRUE(bar.SolveTorsion(3).frequencies.empty()) << "case " << i;
        EXPECT_TRUE(bar.SolveLateral(3).frequencies.empty()) << "case " << i;
    }
}

TEST(BarModel, CutsLeaveStepsAndTrimsCountFromTheNewEnd)
{
    struct Cut
    {
        double from, to, depth;
    };
    struct Case
    {
        // Cuts are made in this order, at positions on the untrimmed bar, and the trim comes last.
        // In the third case the cut from 350 begins at 340 after 10 mm are trimmed, and the bar
        // ends at 400 - 20 = 380.
        std::vector<Cut> cuts;
        double trim;
        std::vector<cProfilePoint> expected;
    };
    const Case cases[] = {
        {{{100, 200, 1.0}}, 0.0, {{0, 20}, {100, 20}, {100, 19}, {200, 19}, {200, 20}, {400, 20}}},
        {{{0, 50, 2.0}}, 0.0, {{0, 18}, {50, 18}, {50, 20}, {400, 20}}},
        {{{350, 400, 2.0}}, 10.0, {{0, 20}, {340, 20}, {340, 18}, {380, 18}}},
        // Into an existing step: its upper side stays, its lower side goes deeper.
        {{{100, 200, 1.0}, {150, 250, 0.5}}, 0.0,
         {{0, 20}, {100, 20}, {100, 19}, {150, 19}, {150, 18.5}, {200, 18.5}, {200, 19.5}, {250, 19.5},
          {250, 20}, {400, 20}}},
        // A trim through a step leaves its lower side at the new end.
        {{{0, 10, 1.0}}, 10.0, {{0, 20}, {380, 20}}},
        {{{0, 10, 1.0}}, 5.0, {{0, 19}, {5, 19}, {5, 20}, {390, 20}}},
    };
    for (const Case& c : cases) {
        cBarModel bar = Uniform(400.0, 20.0, 6.0, false);
        for (const Cut& cut : c.cuts)
            bar.Cut(cut.from, cut.to, cut.depth);
        bar.TrimEnds(c.trim);
        const std::string name = "first cut from " + std::to_string(c.cuts[0].from) + ", trim " + std::to_string(c.trim);
        // Stops the test on a different number of points, since the loop below indexes both lists
        // together.
        ASSERT_EQ(bar.m_profile.size(), c.expected.size()) << name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(bar.m_profile[i].position, c.expected[i].position, 1e-9) << name;
            EXPECT_NEAR(bar.m_profile[i].thickness, c.expected[i].thickness, 1e-9) << name;
        }
        EXPECT_DOUBLE_EQ(bar.m_length, 400.0 - 2.0 * c.trim);
    }
}

// A taper runs straight between its end depths, over the profile's own points too, and a
// bar cut so has the modes of the same bar cut in many thin flat steps of its depths.
TEST(BarModel, TaperLowersTheProfileStraightBetweenItsEnds)
{
    struct Case
    {
        double from, to, depthFrom, depthTo;
        std::vector<cProfilePoint> expected;
    };
    // A taper that starts at depth 0 leaves no step there, so the second case has a single point
    // at 0 and a double one at 40. Equal depths, as in the third, give the flat cut's profile.
    const Case cases[] = {
        {100, 200, 1.0, 0.5, {{0, 20}, {100, 20}, {100, 19}, {200, 19.5}, {200, 20}, {400, 20}}},
        {0, 40, 0.0, 2.0, {{0, 20}, {40, 18}, {40, 20}, {400, 20}}},
        {150, 250, 0.6, 0.6, {{0, 20}, {150, 20}, {150, 19.4}, {250, 19.4}, {250, 20}, {400, 20}}},
    };
    for (const Case& c : cases) {
        cBarModel bar = Uniform(400.0, 20.0, 6.0, false);
        bar.Cut(c.from, c.to, c.depthFrom, c.depthTo);
        const std::string name = "taper from " + std::to_string(c.from);
        ASSERT_EQ(bar.m_profile.size(), c.expected.size()) << name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(bar.m_profile[i].position, c.expected[i].position, 1e-9) << name;
            EXPECT_NEAR(bar.m_profile[i].thickness, c.expected[i].thickness, 1e-9) << name;
        }
    }

    cBarModel tapered = Arched(), stepped = Arched();
    tapered.Cut(150.0, 210.0, 1.2, 0.3);
    // 120 strips of 0.5 mm cover the 60 mm of the taper, each as deep as the taper is at the
    // strip's middle. The first, centred on 150.25, gets 1.2 - 0.9 * 0.25 / 60 = 1.19625 mm.
    for (int k = 0; k < 120; ++k) {
        const double x0 = 150.0 + 0.5 * k, x1 = x0 + 0.5;
        stepped.Cut(x0, x1, 1.2 + (0.3 - 1.2) * (0.5 * (x0 + x1) - 150.0) / 60.0);
    }
    const cBarModes a = tapered.Solve(3), b = stepped.Solve(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Cents(a.frequencies[i], b.frequencies[i]), 0.0, 0.05) << "mode " << i + 1;
}

} // namespace
