#pragma once

#include "dsp/PeakDetector.h"

#include <vector>

// Places each peak between the bins: at the frequency, within one bin of the peak's bin, at
// which the magnitude of the windowed capture's discrete-time Fourier transform is largest.
// Newton steps on the squared magnitude, whose first and second derivatives come from the
// same pass over the samples; one pass serves all peaks.
class cPeakRefiner
{
public:
    // The first window.size() samples, weighted by the window; the spectrum gives each
    // peak's first estimate. Returns each peak's position in bins (bin k at k).
    std::vector<double> Refine(const std::vector<double>& samples, const std::vector<float>& window,
                               const std::vector<double>& spectrum, const std::vector<cPeak>& peaks);

private:
    std::vector<double> m_weighted;
};
