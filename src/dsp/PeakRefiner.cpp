#include "dsp/PeakRefiner.h"

#include "dsp/Vector4.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Samples handled per peak before the next peak's turn, so that they stay in the cache;
// and samples after which the unit vectors are computed afresh, so that the rounding of
// the repeated rotation cannot build up.
constexpr std::size_t kBlock = 1024;
constexpr std::size_t kFresh = 65536;

// Newton's steps converge quadratically: after a step of s bins the position is off by
// about s^2 bins, so a step below this one is the last (it leaves 1e-5 bins at most, a
// ten-thousandth of a cent at the lowest bin the detector tests). A bracket narrower than
// the tolerance ends the search too.
constexpr double kLastStep = 3e-3;
constexpr double kTolerance = 1e-9;
constexpr int kMaxSteps = 60;

double Sum(const double* v)
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// With m the sample index counted from the capture's centre and w the angular frequency:
// s0 = sum y e^(-iwm), s1 = sum m y e^(-iwm), s2 = sum m^2 y e^(-iwm). Centring changes only
// the phase of the transform, not its magnitude, and keeps m small.
struct Sums
{
    std::complex<double> s0, s1, s2;
};

// What one peak's pass carries from block to block, as plain doubles (nothing in memory is
// aligned for the vectors): the six running sums, real and imaginary parts of s0, s1 and
// s2, four lanes each; the unit vectors e^(-iwm) of the next eight samples and their m.
struct PassState
{
    double sums[24];
    double re[8];
    double im[8];
    double m[8];
};

void Restart(PassState& state, std::size_t from, double centre, double w)
{
    for (int j = 0; j < 8; ++j) {
        const double m = static_cast<double>(from + static_cast<std::size_t>(j)) - centre;
        state.re[j] = std::cos(w * m);
        state.im[j] = -std::sin(w * m);
        state.m[j] = m;
    }
}

// The sums over samples [from, from + count), count a multiple of 8. Two sets of four unit
// vectors, each turned by 8w per step, so that the two rotations (a multiplication and an
// addition each) do not wait on each other.
__attribute__((always_inline)) inline void AccumulateBlock(const double* y, std::size_t from,
                                                           std::size_t count, double stepRe,
                                                           double stepIm, PassState& state)
{
    v4d acc[6], re[2], im[2], m[2];
    for (int k = 0; k < 6; ++k)
        acc[k] = Load(state.sums + 4 * k);
    for (int h = 0; h < 2; ++h) {
        re[h] = Load(state.re + 4 * h);
        im[h] = Load(state.im + 4 * h);
        m[h] = Load(state.m + 4 * h);
    }
    for (std::size_t i = 0; i < count; i += 8) {
        for (int h = 0; h < 2; ++h) {
            const v4d v = Load(y + from + i + 4 * h);
            const v4d vm = v * m[h];
            const v4d vmm = vm * m[h];
            acc[0] += v * re[h];
            acc[1] += v * im[h];
            acc[2] += vm * re[h];
            acc[3] += vm * im[h];
            acc[4] += vmm * re[h];
            acc[5] += vmm * im[h];
            const v4d nextRe = re[h] * stepRe - im[h] * stepIm;
            im[h] = re[h] * stepIm + im[h] * stepRe;
            re[h] = nextRe;
            m[h] += 8.0;
        }
    }
    for (int k = 0; k < 6; ++k)
        Store(state.sums + 4 * k, acc[k]);
    for (int h = 0; h < 2; ++h) {
        Store(state.re + 4 * h, re[h]);
        Store(state.im + 4 * h, im[h]);
        Store(state.m + 4 * h, m[h]);
    }
}

// The sums of every active peak, in one pass over the samples.
__attribute__((always_inline)) inline void EvaluateAll(const double* y, std::size_t n,
                                                       const std::vector<double>& w,
                                                       const std::vector<char>& active,
                                                       std::vector<Sums>& sums)
{
    const double centre = (static_cast<double>(n) - 1.0) / 2.0;
    std::vector<PassState> states(w.size(), PassState{});
    std::vector<double> stepRe(w.size()), stepIm(w.size());
    for (std::size_t p = 0; p < w.size(); ++p) {
        stepRe[p] = std::cos(8.0 * w[p]);
        stepIm[p] = -std::sin(8.0 * w[p]);
    }
    const std::size_t whole = n - n % 8;
    for (std::size_t from = 0; from < whole; from += kBlock) {
        const std::size_t count = std::min(kBlock, whole - from);
        for (std::size_t p = 0; p < w.size(); ++p) {
            if (!active[p])
                continue;
            if (from % kFresh == 0)
                Restart(states[p], from, centre, w[p]);
            AccumulateBlock(y, from, count, stepRe[p], stepIm[p], states[p]);
        }
    }
    for (std::size_t p = 0; p < w.size(); ++p) {
        if (!active[p])
            continue;
        const double* a = states[p].sums;
        Sums s{{Sum(a), Sum(a + 4)}, {Sum(a + 8), Sum(a + 12)}, {Sum(a + 16), Sum(a + 20)}};
        // The last few samples of a size that is not a multiple of eight.
        for (std::size_t i = whole; i < n; ++i) {
            const double m = static_cast<double>(i) - centre;
            const std::complex<double> e = std::polar(1.0, -w[p] * m);
            s.s0 += y[i] * e;
            s.s1 += m * y[i] * e;
            s.s2 += m * m * y[i] * e;
        }
        sums[p] = s;
    }
}

__attribute__((target("avx2"))) void EvaluateAvx2(const double* y, std::size_t n,
                                                  const std::vector<double>& w,
                                                  const std::vector<char>& active,
                                                  std::vector<Sums>& sums)
{
    EvaluateAll(y, n, w, active, sums);
}

void EvaluateBaseline(const double* y, std::size_t n, const std::vector<double>& w,
                      const std::vector<char>& active, std::vector<Sums>& sums)
{
    EvaluateAll(y, n, w, active, sums);
}

// Where a parabola through the logarithms of the three magnitudes around the peak has its
// top, in bins from the peak's bin: close enough for Newton's steps to start from.
double FirstEstimate(const std::vector<double>& spectrum, uint32_t bin)
{
    if (bin == 0 || bin + 1 >= spectrum.size())
        return 0.0;
    const double a = std::log(spectrum[bin - 1]);
    const double b = std::log(spectrum[bin]);
    const double c = std::log(spectrum[bin + 1]);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return std::isfinite(offset) && std::fabs(offset) <= 0.5 ? offset : 0.0;
}

} // namespace

std::vector<double> cPeakRefiner::Refine(const std::vector<double>& samples,
                                         const std::vector<float>& window,
                                         const std::vector<double>& spectrum,
                                         const std::vector<cPeak>& peaks)
{
    const std::size_t n = window.size();
    std::vector<double> position(peaks.size());
    for (std::size_t p = 0; p < peaks.size(); ++p)
        position[p] = peaks[p].bin + FirstEstimate(spectrum, peaks[p].bin);
    if (peaks.empty() || samples.size() < n || n < 4)
        return position;

    m_weighted.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_weighted[i] = static_cast<double>(window[i]) * samples[i];

    // The maximum is kept bracketed within one bin of the peak's bin: a Newton step that
    // would leave the bracket, or that is taken where the magnitude is not concave, halves
    // it instead.
    std::vector<double> low(peaks.size()), high(peaks.size()), w(peaks.size());
    std::vector<char> active(peaks.size(), 1);
    std::vector<Sums> sums(peaks.size());
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        low[p] = peaks[p].bin - 1.0;
        high[p] = peaks[p].bin + 1.0;
    }
    const double radiansPerBin = kTwoPi / static_cast<double>(n);
    static const bool avx2 = __builtin_cpu_supports("avx2");
    for (int step = 0; step < kMaxSteps; ++step) {
        bool any = false;
        for (std::size_t p = 0; p < peaks.size(); ++p) {
            w[p] = position[p] * radiansPerBin;
            any = any || active[p];
        }
        if (!any)
            break;
        if (avx2)
            EvaluateAvx2(m_weighted.data(), n, w, active, sums);
        else
            EvaluateBaseline(m_weighted.data(), n, w, active, sums);
        for (std::size_t p = 0; p < peaks.size(); ++p) {
            if (!active[p])
                continue;
            const Sums& s = sums[p];
            // P = |s0|^2; P' = 2 Im(conj(s0) s1); P'' = 2 (|s1|^2 - Re(conj(s0) s2)), in
            // units of the angular frequency.
            const double slope = 2.0 * (std::conj(s.s0) * s.s1).imag();
            const double curvature = 2.0 * (std::norm(s.s1) - (std::conj(s.s0) * s.s2).real());
            if (slope == 0.0) {
                active[p] = 0;
                continue;
            }
            (slope > 0.0 ? low[p] : high[p]) = position[p];
            double next = position[p] - slope / curvature / radiansPerBin;
            const bool newton = curvature < 0.0 && next > low[p] && next < high[p];
            if (!newton)
                next = 0.5 * (low[p] + high[p]);
            if ((newton && std::fabs(next - position[p]) < kLastStep) || high[p] - low[p] < kTolerance)
                active[p] = 0;
            position[p] = next;
        }
    }
    return position;
}
