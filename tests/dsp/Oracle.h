#pragma once

// The slow, literal forms of the spectrum and peak algorithms, written the plain way so that
// the fast forms can be checked against them bit for bit.

#include "dsp/PeakDetector.h"

#include <complex>
#include <cstdint>
#include <vector>

namespace oracle {

// Recursive radix-2 decimation in time: two fresh arrays and a cos and sin per butterfly.
void Transform(std::vector<std::complex<double>>& x);

// Window, transform, hypot of the lower half.
std::vector<double> Spectrum(const std::vector<float>& window, const std::vector<double>& samples,
                             std::size_t n);

// Both neighbourhood sums afresh for every bin, nearest neighbour first.
std::vector<cPeak> FindPeaks(const std::vector<double>& s, uint32_t span, double factor);

} // namespace oracle
