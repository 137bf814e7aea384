#include "project/ProjectSummary.h"

#include <algorithm>
#include <cmath>
#include <map>

std::vector<cBarSummary> cProjectSummary::Bars(const std::vector<cStoredStrike>& strikes)
{
    std::map<std::string, std::vector<const cStoredStrike*>> byBar;
    for (const cStoredStrike& strike : strikes)
        byBar[strike.bar].push_back(&strike);

    std::vector<cBarSummary> bars;
    for (const auto& [name, ofBar] : byBar) {
        cBarSummary bar;
        bar.bar = name;
        for (const cStoredStrike* strike : ofBar) {
            bar.strikes.push_back(strike->id);
            bar.times.push_back(strike->time);
        }
        const cStoredStrike& latest = *ofBar.back();
        bar.fundamentalHz = latest.rows.empty() ? NAN : latest.rows.front().frequencyHz;
        if (!latest.rows.empty()) {
            bar.fundamental = latest.rows.front().frequency;
            bar.cents = latest.rows.front().cent;
        }
        bar.ratios = latest.settings.targetRatios;
        for (double ratio : bar.ratios) {
            double deviation = NAN;
            for (const cStoredRow& row : latest.rows) {
                if (row.targetRatio == ratio)
                    deviation = row.targetCents;
            }
            bar.deviations.push_back(deviation);
        }
        if (bar.ratios.empty())
            bar.deviations.push_back(latest.rows.empty() ? NAN : latest.rows.front().cents);
        bars.push_back(std::move(bar));
    }
    // Bars without a reading go last, in the order of their names.
    auto pitch = [](const cBarSummary& bar) { return std::isnan(bar.fundamentalHz) ? HUGE_VAL : bar.fundamentalHz; };
    std::stable_sort(bars.begin(), bars.end(),
                     [&](const cBarSummary& a, const cBarSummary& b) { return pitch(a) < pitch(b); });
    return bars;
}
