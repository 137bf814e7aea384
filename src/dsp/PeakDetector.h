#pragma once

#include <cstdint>
#include <vector>

struct cPeak
{
    double magnitude = 0.0;
    uint32_t bin = 0;
};

// Finds the bins that stand out against the average of their neighbours on both sides;
// each connected run of such bins gives one peak at its highest bin.
class cPeakDetector
{
public:
    cPeakDetector(uint32_t span, double factor);

    std::vector<cPeak> FindPeaks(const std::vector<double>& spectrum) const;

    uint32_t m_span;
    double m_factor;
};
