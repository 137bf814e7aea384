/*
 * Computes reference spectra and peaks for exact comparison, so the order of the floating-point
 * operations is part of the result: regrouping a sum or product can change the last bit. Spectrum
 * weights the samples, runs Transform and takes magnitudes; FindPeaks works on such a list of
 * magnitudes. No state is kept between calls.
 */
#include "dsp/Oracle.h"

#include <cmath>

namespace oracle {

void Transform(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    // Ends the recursion. The length must be a power of two, as an odd one leaves its last element
    // out of both halves.
    if (n <= 1)
        return;
    std::vector<std::complex<double>> e(n / 2);
    std::vector<std::complex<double>> o(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        e[i] = x[2 * i];
        o[i] = x[2 * i + 1];
    }
    Transform(e);
    Transform(o);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double phi = (static_cast<double>(k) * -6.283185307179586) / static_cast<double>(n);
        const double a = 1.0 * std::cos(phi);
        const double b = 1.0 * std::sin(phi);
        const double c = o[k].real();
        const double d = o[k].imag();
        const double tr = a * c - b * d;
        const double ti = b * c + a * d;
        x[k] = {e[k].real() + tr, e[k].imag() + ti};
        x[k + n / 2] = {e[k].real() - tr, e[k].imag() - ti};
    }
}

std::vector<double> Spectrum(const std::vector<float>& window, const std::vector<double>& samples,
                             std::size_t n)
{
    std::vector<std::complex<double>> x(n, {0.0, 0.0});
    for (std::size_t i = 0; i < n; ++i)
        x[i] = {static_cast<double>(window[i]) * samples[i], 0.0};
    Transform(x);
    std::vector<double> out;
    for (std::size_t k = 0; k < n / 2; ++k)
        out.push_back(std::hypot(x[k].real(), x[k].imag()));
    return out;
}

std::vector<cPeak> FindPeaks(const std::vector<double>& s, uint32_t span, double factor)
{
    const std::size_t n = s.size();
    const std::size_t l = span;
    std::vector<int> flags(n, 0);
    // span must be at least 1. With 128, a list of 256 values has just bin 127 to test.
    for (std::size_t i = l - 1; i + l + 1 <= n; ++i) {
        double left = 0.0;
        for (std::size_t j = 1; j <= l - 1; ++j)
            left += s[i - j];
        // l - 1 values are divided by l: on a flat 1.0 with span 128 the average is 127/128, so
        // factor 4 asks for more than 3.96875.
        left /= static_cast<double>(l);
        double right = 0.0;
        for (std::size_t j = 1; j <= l - 1; ++j)
            right += s[i + j];
        right /= static_cast<double>(l);
        if (s[i] > factor * left && s[i] > factor * right)
            flags[i] = 1;
    }
    std::vector<cPeak> peaks;
    bool inRun = false;
    std::size_t start = 0;
    for (std::size_t i = 1; i < n; ++i) {
        // The last l bins are never flagged, so an open run always closes inside this loop.
        if (!inRun && flags[i] == 1 && flags[i - 1] == 0) {
            inRun = true;
            start = i;
        } else if (inRun && flags[i] == 0 && flags[i - 1] == 1) {
            inRun = false;
            double best = 0.0;
            uint32_t bestBin = 0;
            for (std::size_t b = start; b < i; ++b) {
                // Strict, so of equal tops the lower bin is kept.
                if (s[b] > best) {
                    best = s[b];
                    bestBin = static_cast<uint32_t>(b);
                }
            }
            peaks.push_back({best, bestBin});
        }
    }
    return peaks;
}

} // namespace oracle
