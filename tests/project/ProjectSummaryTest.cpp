/*
 * Stores five strikes in a real project file, reads them back and checks how they are summed up
 * per bar. The summary works on the strikes read from the project, so the ids it lists are those
 * that storing gave them. Strikes whose names differ only in case or outer blanks fall into one
 * bar, and the latest of them decides its name, reading and ratios. Bars are sorted by their
 * fundamental, with one that has no reading at the end.
 */
#include "project/Project.h"
#include "project/ProjectSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The first row is the fundamental, and each target adds a row at `fundamental * ratio` that
// carries its deviation. With 442 Hz and {4.0, 3.0} the second row lies at 1768 Hz, 3 cents off.
cStoredStrike Strike(const std::string& bar, double fundamental, std::vector<double> ratios,
                     std::vector<std::pair<double, double>> targets)
{
    cStoredStrike strike;
    strike.bar = bar;
    strike.samples.assign(2048, 0.0f);
    strike.settings.fftSize = 2048;
    strike.settings.targetRatios = std::move(ratios);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f Hz", fundamental);
    strike.rows.push_back({"A4", text, "+1.00 Cent", "", "", "", fundamental, 1.0, 0.0, 0.0});
    for (const auto& [ratio, cents] : targets)
        strike.rows.push_back({"X", "", "", "", "", "", fundamental * ratio, 0.0, ratio, cents});
    // Only a strike read with a target has a fundamental with ratio 1 and a deviation from it.
    if (!strike.settings.targetRatios.empty()) {
        strike.rows.front().targetRatio = 1.0;
        strike.rows.front().targetCents = 1.0;
    }
    return strike;
}

TEST(ProjectSummary, BarsInPitchOrderWithTheirLatestStrike)
{
    char folder[] = "/tmp/zelomar-summary.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/p.zelomar";
    cProject project;
    std::string error;
    ASSERT_TRUE(project.Create(path, "p", error)) << error;
    std::vector<cStoredStrike> strikes = {
        Strike("c5 ", 525.0, {}, {}),
        Strike("A4", 442.0, {1.0, 4.0, 10.0}, {{4.0, 3.0}}),
        Strike("C5", 526.0, {1.0, 4.0, 10.0}, {{4.0, -2.5}, {10.0, 7.0}}),
        Strike("silent", NAN, {}, {}),
        Strike("F3", 175.0, {}, {}),
    };
    // Without rows this strike has no fundamental, which is what puts its bar last.
    strikes[3].rows.clear();
    for (cStoredStrike& strike : strikes)
        ASSERT_TRUE(project.Store(strike, error)) << error;

    const std::vector<cBarSummary> bars = cProjectSummary::Bars(project.Strikes());
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].bar, "F3");
    EXPECT_EQ(bars[1].bar, "A4");
    EXPECT_EQ(bars[2].bar, "C5");
    EXPECT_EQ(bars[3].bar, "silent") << "a bar without a reading goes last";

    // C5: both strikes, oldest first; the latest one's reading and deviations per ratio.
    EXPECT_EQ(bars[2].strikes, (std::vector<int64_t>{strikes[0].id, strikes[2].id}));
    EXPECT_EQ(bars[2].fundamental, "526.00 Hz");
    EXPECT_EQ(bars[2].ratios, (std::vector<double>{1.0, 4.0, 10.0}));
    ASSERT_EQ(bars[2].deviations.size(), 3u);
    EXPECT_EQ(bars[2].deviations[1], -2.5);
    EXPECT_EQ(bars[2].deviations[2], 7.0);
    // "c5 " and "C5" are one bar, named as its latest strike names it.
    // Each strike against the latest one's ratios, oldest first.
    ASSERT_EQ(bars[2].history.size(), 2u);
    // NaN differs from itself, so a missing deviation needs isnan and not a comparison.
    EXPECT_TRUE(std::isnan(bars[2].history[0][1])) << "read without a target";
    EXPECT_EQ(bars[2].history[1], bars[2].deviations);
    // A4: the 10x ratio had no partial.
    EXPECT_TRUE(std::isnan(bars[1].deviations[2]));
    // Without a target: the fundamental's deviation from its note.
    EXPECT_EQ(bars[0].deviations, (std::vector<double>{1.0}));
    // A bar without any reading still has one deviation, and that is NaN.
    EXPECT_TRUE(std::isnan(bars[3].deviations[0]));
    EXPECT_EQ(bars[3].fundamental, "");
    std::filesystem::remove_all(folder);
}

} // namespace
