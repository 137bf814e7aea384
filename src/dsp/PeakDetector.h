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
    // The detector the program uses: a bin stands out when it is more than four times
    // the sum of its 127 nearest neighbours on either side, divided by 128.
    static constexpr uint32_t kDefaultSpan = 128;
    static constexpr double kDefaultFactor = 4.0;

    cPeakDetector(uint32_t span, double factor);

    std::vector<cPeak> FindPeaks(const std::vector<double>& spectrum) const;

    // The bins FindPeaks tests, of a spectrum of `size` values: those with a whole
    // neighbourhood on both sides.
    uint32_t FirstTestedBin() const { return m_span - 1; }
    uint32_t LastTestedBin(uint32_t size) const { return size - m_span - 1; }

    uint32_t m_span;
    double m_factor;
};
