// Fine readings of strikes whose truth is known (signals::TruthCases): the stated uncertainty
// must hold the truth, two beating modes must be told apart, and a partial that swells or
// glides must read the same whatever the FFT size.
#include "dsp/Signals.h"
#include "dsp/Truth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>

namespace signals {

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.condition << ", fundamental " << c.scene.modes[0].frequency << " Hz";
}

}  // namespace signals

namespace {

constexpr uint32_t kSize = 65536;
// Fewer bars per condition than the bench reads: the low, middle and high ones.
constexpr int kBars = 3;

bool Gliding(const signals::Case& c)
{
    return c.condition.find("gliding") != std::string::npos;
}

std::string Line(const signals::Case& c, const truth::Partial& p)
{
    char text[200];
    std::snprintf(text, sizeof text, "  %s, %.3f Hz: %s, error %+.4f c, stated ±%.4f c\n", c.condition.c_str(),
                  p.mode.frequency, p.found ? "read" : "missing", p.errorCents, p.uncertaintyCents);
    return text;
}

// A gliding partial has no one true frequency; every other partial's truth lies within the
// uncertainty stated for it in at least 90 % of the strikes, a missing one counting as
// outside.
TEST(ReadingTruth, StatedUncertaintyHoldsTheTruth)
{
    int partials = 0, covered = 0;
    std::map<std::string, std::pair<int, int>> byCondition;
    std::string outside;
    for (const signals::Case& c : signals::TruthCases(kBars)) {
        if (Gliding(c))
            continue;
        for (const truth::Partial& p : truth::Read(c.scene, signals::Ring(c.scene, kSize), kSize)) {
            ++partials;
            covered += p.covered ? 1 : 0;
            ++byCondition[c.condition].first;
            byCondition[c.condition].second += p.covered ? 1 : 0;
            if (!p.covered)
                outside += Line(c, p);
        }
    }
    std::string table;
    for (const auto& [condition, counts] : byCondition)
        table += "  " + condition + ": " + std::to_string(counts.second) + " of " + std::to_string(counts.first) + "\n";
    EXPECT_GE(covered, 0.9 * partials) << covered << " of " << partials << " partials within their stated uncertainty\n"
                                       << table << "outside:\n" << outside;
}

// Holding the truth by stating a wide interval helps no one: on a clean strike the reading
// is good to hundredths of a cent and says so.
TEST(ReadingTruth, CleanStrikesStateASmallUncertainty)
{
    std::vector<double> stated;
    std::string lines;
    for (const signals::Case& c : signals::TruthCases(6)) {
        if (c.condition != "clean")
            continue;
        for (const truth::Partial& p : truth::Read(c.scene, signals::Ring(c.scene, kSize), kSize)) {
            ASSERT_TRUE(p.found) << Line(c, p);
            stated.push_back(p.uncertaintyCents);
            lines += Line(c, p);
        }
    }
    std::nth_element(stated.begin(), stated.begin() + stated.size() / 2, stated.end());
    const double median = stated[stated.size() / 2];
    EXPECT_GT(median, 0.0) << "no uncertainty stated\n" << lines;
    EXPECT_LE(median, 0.05) << lines;
}

std::vector<signals::Case> CasesOf(const std::string& prefix, bool gliding)
{
    std::vector<signals::Case> chosen;
    for (const signals::Case& c : signals::TruthCases(kBars)) {
        if (c.condition.rfind(prefix, 0) == 0 || (gliding && Gliding(c)))
            chosen.push_back(c);
    }
    return chosen;
}

std::string CaseName(const ::testing::TestParamInfo<signals::Case>& info)
{
    return signals::CaseName(info.param.condition + " " + std::to_string(info.index));
}

class TwoModes : public ::testing::TestWithParam<signals::Case> {};

// The fundamental split into two modes 1 to 6 Hz apart: its row reads the stronger one, and
// says how far apart they are.
TEST_P(TwoModes, RowReadsTheStrongerAndItsBeat)
{
    const signals::Case& c = GetParam();
    const std::vector<truth::Partial> partials = truth::Read(c.scene, signals::Ring(c.scene, kSize), kSize);
    const truth::Partial& p = partials[0];
    ASSERT_GT(p.apartHz, 0.0);
    ASSERT_TRUE(p.found) << Line(c, p);
    EXPECT_LE(std::fabs(p.errorCents), 0.1) << Line(c, p);
    EXPECT_NEAR(p.beatHz, p.apartHz, std::max(0.1, 0.1 * p.apartHz)) << Line(c, p);
}

INSTANTIATE_TEST_SUITE_P(Table, TwoModes, ::testing::ValuesIn(CasesOf("two modes", false)), CaseName);

class Moving : public ::testing::TestWithParam<signals::Case> {};

// A fundamental that swells before it dies away, or glides up to its pitch, reads the same
// at every FFT size from 32768 (0.68 s, which holds the swell and the glide) to 131072.
TEST_P(Moving, ReadsTheSameAtEveryFftSize)
{
    const signals::Case& c = GetParam();
    const std::vector<double> ring = signals::Ring(c.scene, 131072);
    double low = INFINITY, high = -INFINITY;
    std::string lines;
    for (uint32_t size = 32768; size <= 131072; size *= 2) {
        const truth::Partial p = truth::Read(c.scene, ring, size)[0];
        ASSERT_TRUE(p.found) << size << ": " << Line(c, p);
        low = std::min(low, p.reading);
        high = std::max(high, p.reading);
        lines += std::to_string(size) + ": " + Line(c, p);
    }
    EXPECT_LE(truth::Cents(high, low), 0.02) << lines;
}

INSTANTIATE_TEST_SUITE_P(Table, Moving, ::testing::ValuesIn(CasesOf("swelling", true)), CaseName);

}  // namespace
