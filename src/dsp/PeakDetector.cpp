/*
 * Marks the bins of a spectrum that exceed a multiple of the mean on their left and also on their
 * right, then reduces each run of marked bins to its highest one. FindPeaks checks the size, has
 * the bins flagged by whichever build of Flag the processor can run, and scans the flags once from
 * low to high. Peaks therefore come out in ascending bin order.
 */
#include "dsp/PeakDetector.h"

#include "dsp/Vector4.h"

namespace {

// Flags bins first .. last - 1. Each bin keeps its own two running sums, nearest neighbour
// first, exactly as if it were tested alone; the vectors only run 16 bins side by side
// (four chains of four, so the additions do not wait on each other).
__attribute__((always_inline)) inline void Flag(const double* s, std::size_t first,
                                                std::size_t last, std::size_t span,
                                                double factor, unsigned char* flags)
{
    const double divisor = static_cast<double>(span);
    std::size_t i = first;
    for (; i + 16 <= last; i += 16) {
        v4d left[4] = {};
        v4d right[4] = {};
        for (std::size_t j = 1; j < span; ++j) {
            for (std::size_t v = 0; v < 4; ++v) {
                left[v] += Load(s + i + 4 * v - j);
                right[v] += Load(s + i + 4 * v + j);
            }
        }
        for (std::size_t v = 0; v < 4; ++v) {
            const v4d value = Load(s + i + 4 * v);
            // Both sides must pass, and strictly, so silence flags nothing. With span 128 and
            // factor 4, a bin of 1 within 127 bins of one of 32 fails, as 4 * 32 / 128 is already
            // 1.
            const auto hit = (value > factor * (left[v] / divisor)) &
                             (value > factor * (right[v] / divisor));
            for (std::size_t lane = 0; lane < 4; ++lane)
                flags[i + 4 * v + lane] = hit[lane] != 0;
        }
    }
    // The bins short of a full 16: 300 values at span 128 test bins 127 to 171, two blocks reach
    // 158 and this loop takes the last 13.
    for (; i < last; ++i) {
        double left = 0.0;
        double right = 0.0;
        for (std::size_t j = 1; j < span; ++j) {
            left += s[i - j];
            right += s[i + j];
        }
        flags[i] = s[i] > factor * (left / divisor) && s[i] > factor * (right / divisor);
    }
}

// Flag is inlined here to be built with AVX2, so this may only be called once the processor is
// known to have it.
__attribute__((target("avx2"))) void FlagAvx2(const double* s, std::size_t first,
                                              std::size_t last, std::size_t span, double factor,
                                              unsigned char* flags)
{
    Flag(s, first, last, span, factor, flags);
}

void FlagBaseline(const double* s, std::size_t first, std::size_t last, std::size_t span,
                  double factor, unsigned char* flags)
{
    Flag(s, first, last, span, factor, flags);
}

} // namespace

cPeakDetector::cPeakDetector(uint32_t span, double factor)
    : m_span(span)
    , m_factor(factor)
{
}

std::vector<cPeak> cPeakDetector::FindPeaks(const std::vector<double>& spectrum) const
{
    std::vector<cPeak> peaks;
    const std::size_t n = spectrum.size();
    const std::size_t span = m_span;
    // Fewer than two spans leave no bin with a whole neighbourhood on both sides.
    if (span == 0 || n < 2 * span)
        return peaks;

    std::vector<unsigned char> flags(n, 0);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        FlagAvx2(spectrum.data(), span - 1, n - span, span, m_factor, flags.data());
    else
        FlagBaseline(spectrum.data(), span - 1, n - span, span, m_factor, flags.data());

    std::size_t runStart = 0;
    bool inRun = false;
    // The last span flags stay 0, so a run is closed before the loop ends.
    for (std::size_t i = 1; i < n; ++i) {
        if (!inRun && flags[i] && !flags[i - 1]) {
            inRun = true;
            runStart = i;
        } else if (inRun && !flags[i] && flags[i - 1]) {
            inRun = false;
            cPeak best{0.0, 0};
            for (std::size_t b = runStart; b < i; ++b) {
                // Of equal magnitudes the lowest bin wins.
                if (spectrum[b] > best.magnitude)
                    best = {spectrum[b], static_cast<uint32_t>(b)};
            }
            peaks.push_back(best);
        }
    }
    return peaks;
}
