#pragma once

#include "project/Project.h"

#include <cstdint>
#include <string>
#include <vector>

// One bar of a project as the project view lists it: its strikes, oldest first, and where
// its latest strike stands.
struct cBarSummary
{
    std::string bar;
    std::vector<int64_t> strikes;
    std::vector<std::string> times;
    // The latest strike's fundamental (NaN without partials) and its texts (empty then).
    double fundamentalHz = 0.0;
    std::string fundamental;
    std::string cents;
    // The latest strike's target ratios and each one's deviation in cents (NaN where no
    // partial answered it); without a target, the fundamental's deviation from its note.
    std::vector<double> ratios;
    std::vector<double> deviations;
    // The same for each strike, oldest first, against the latest strike's ratios.
    std::vector<std::vector<double>> history;
};

// A project's strikes grouped by bar (names compared as cBar::Key does), the bars in order
// of their latest fundamental.
class cProjectSummary
{
public:
    static std::vector<cBarSummary> Bars(const std::vector<cStoredStrike>& strikes);
};
