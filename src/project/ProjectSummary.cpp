#include "project/ProjectSummary.h"

#include "project/Bar.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A strike's deviation from each of `ratios` (NaN where no partial answered it); without
// ratios, its fundamental's deviation from its note.
std::vector<double> Deviations(const cStoredStrike& strike, const std::vector<double>& ratios)
{
    std::vector<double> deviations;
    for (double ratio : ratios) {
        double deviation = NAN;
        for (const cStoredRow& row : strike.rows) {
            if (row.targetRatio == ratio)
                deviation = row.targetCents;
        }
        deviations.push_back(deviation);
    }
    if (ratios.empty())
        deviations.push_back(strike.rows.empty() ? NAN : strike.rows.front().cents);
    return deviations;
}

} // namespace

std::vector<cBarSummary> cProjectSummary::Bars(const std::vector<cStoredStrike>& strikes)
{
    // "c5 " and "C5" are one bar, named as its latest strike names it.
    std::map<std::string, std::vector<const cStoredStrike*>> byBar;
    for (const cStoredStrike& strike : strikes)
        byBar[cBar::Key(strike.bar)].push_back(&strike);

    std::vector<cBarSummary> bars;
    for (const auto& [key, ofBar] : byBar) {
        cBarSummary bar;
        const cStoredStrike& latest = *ofBar.back();
        bar.bar = latest.bar;
        bar.ratios = latest.settings.targetRatios;
        for (const cStoredStrike* strike : ofBar) {
            bar.strikes.push_back(strike->id);
            bar.times.push_back(strike->time);
            bar.history.push_back(Deviations(*strike, bar.ratios));
        }
        bar.fundamentalHz = latest.rows.empty() ? NAN : latest.rows.front().frequencyHz;
        if (!latest.rows.empty()) {
            bar.fundamental = latest.rows.front().frequency;
            bar.cents = latest.rows.front().cent;
        }
        bar.deviations = bar.history.back();
        bars.push_back(std::move(bar));
    }
    // Bars without a reading go last, in the order of their names.
    auto pitch = [](const cBarSummary& bar) { return std::isnan(bar.fundamentalHz) ? HUGE_VAL : bar.fundamentalHz; };
    std::stable_sort(bars.begin(), bars.end(),
                     [&](const cBarSummary& a, const cBarSummary& b) { return pitch(a) < pitch(b); });
    return bars;
}
