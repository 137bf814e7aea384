#include "dsp/FFT.h"

#include "dsp/Vector4.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Stages of blocks up to this many points run while the block stays in the first-level cache.
constexpr std::size_t kCacheBlock = 2048;

// Two butterflies side by side. e and o hold two complex values each, (re, im, re, im);
// w holds the two unit vectors (cos, sin). t = w * o is (ac - bd) + i(bc + ad) for
// w = a + ib, o = c + id, then e + t and e - t: the same operations on the same values
// as one butterfly at a time, so the rounding is the same.
__attribute__((always_inline)) inline void Butterfly2(v4d& e, v4d& o, v4d w)
{
    const v4d a = V4D_SHUFFLE(w, w, 0, 0, 2, 2);
    const v4d b = V4D_SHUFFLE(w, w, 1, 1, 3, 3);
    const v4d swapped = V4D_SHUFFLE(o, o, 1, 0, 3, 2);
    const v4d ac = a * o;        // (ac, ad)
    const v4d bd = b * swapped;  // (bd, bc)
    const v4d t = V4D_SHUFFLE(ac - bd, ac + bd, 0, 5, 2, 7);
    o = e - t;
    e = e + t;
}

// The unit vectors of the stage with blocks of 2 * half points: half of them, (cos, sin) pairs.
__attribute__((always_inline)) inline const double* StageTwiddles(const double* tw, std::size_t half)
{
    return tw + 2 * (half - 1);
}

// One stage on a block of 2 * half points at x.
__attribute__((always_inline)) inline void Stage(double* x, std::size_t half, const double* tw)
{
    const double* w = StageTwiddles(tw, half);
    if (half == 1) {
        v4d e = {x[0], x[1], 0.0, 0.0};
        v4d o = {x[2], x[3], 0.0, 0.0};
        Butterfly2(e, o, v4d{w[0], w[1], w[0], w[1]});
        x[0] = e[0], x[1] = e[1], x[2] = o[0], x[3] = o[1];
        return;
    }
    for (std::size_t k = 0; k < half; k += 2) {
        v4d e = Load(x + 2 * k);
        v4d o = Load(x + 2 * (k + half));
        Butterfly2(e, o, Load(w + 2 * k));
        Store(x + 2 * k, e);
        Store(x + 2 * (k + half), o);
    }
}

// Two stages in one pass over a block of 4 * half points: first the blocks of 2 * half,
// then the block of 4 * half. Every butterfly is the one the stages would do one after
// the other; only fewer loads and stores remain.
__attribute__((always_inline)) inline void Stage2(double* x, std::size_t half, const double* tw)
{
    const double* w1 = StageTwiddles(tw, half);
    const double* w2 = StageTwiddles(tw, 2 * half);
    if (half == 1) {
        const v4d lo = Load(x);
        const v4d hi = Load(x + 4);
        v4d e = V4D_SHUFFLE(lo, hi, 0, 1, 4, 5);  // x0, x2
        v4d o = V4D_SHUFFLE(lo, hi, 2, 3, 6, 7);  // x1, x3
        Butterfly2(e, o, v4d{w1[0], w1[1], w1[0], w1[1]});
        v4d first = V4D_SHUFFLE(e, o, 0, 1, 4, 5);
        v4d second = V4D_SHUFFLE(e, o, 2, 3, 6, 7);
        Butterfly2(first, second, Load(w2));
        Store(x, first);
        Store(x + 4, second);
        return;
    }
    double* q0 = x;
    double* q1 = x + 2 * half;
    double* q2 = x + 4 * half;
    double* q3 = x + 6 * half;
    for (std::size_t k = 0; k < half; k += 2) {
        v4d a = Load(q0 + 2 * k);
        v4d b = Load(q1 + 2 * k);
        v4d c = Load(q2 + 2 * k);
        v4d d = Load(q3 + 2 * k);
        const v4d w = Load(w1 + 2 * k);
        Butterfly2(a, b, w);
        Butterfly2(c, d, w);
        Butterfly2(a, c, Load(w2 + 2 * k));
        Butterfly2(b, d, Load(w2 + 2 * (k + half)));
        Store(q0 + 2 * k, a);
        Store(q1 + 2 * k, b);
        Store(q2 + 2 * k, c);
        Store(q3 + 2 * k, d);
    }
}

// All stages over n bit-reversed points, two at a time. The stages of one cache block all
// run before the next block is touched, and the larger stages run as soon as their blocks
// are complete, so only the top few stages go out to memory.
__attribute__((always_inline)) inline void Combine(double* x, std::size_t n,
                                                   const std::complex<double>* twiddles)
{
    const auto* tw = reinterpret_cast<const double*>(twiddles);
    const std::size_t block = n < kCacheBlock ? n : kCacheBlock;
    for (std::size_t start = 0; start < n; start += block) {
        double* b = x + 2 * start;
        std::size_t half = 1;
        for (; 4 * half <= block; half *= 4) {
            for (std::size_t j = 0; j < block; j += 4 * half)
                Stage2(b + 2 * j, half, tw);
        }
        if (half < block) {
            for (std::size_t j = 0; j < block; j += 2 * half)
                Stage(b + 2 * j, half, tw);
        }
        const std::size_t end = start + block;
        std::size_t m = 4 * block;
        for (; m <= n && end % m == 0; m *= 4)
            Stage2(x + 2 * (end - m), m / 4, tw);
        if (m / 2 == n && end == n)
            Stage(x, n / 2, tw);
    }
}

__attribute__((target("avx2"))) void CombineAvx2(double* x, std::size_t n,
                                                 const std::complex<double>* twiddles)
{
    Combine(x, n, twiddles);
}

void CombineBaseline(double* x, std::size_t n, const std::complex<double>* twiddles)
{
    Combine(x, n, twiddles);
}

std::size_t ReverseBits(std::size_t v, unsigned width)
{
    std::size_t r = 0;
    for (unsigned b = 0; b < width; ++b, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// Moves element i to the bit reverse of i. Indices are split as (high, middle, low) with
// three bits at each end; the reverse of one is (reversed low, reversed middle, reversed
// high), so each 8 x 8 tile of one middle value goes whole to the tile of the reversed
// middle, and both tiles are read and written in runs instead of one element at a time.
void BitReverse(std::complex<double>* x, std::size_t n)
{
    unsigned bits = 0;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    constexpr unsigned q = 3;
    constexpr std::size_t t = std::size_t{1} << q;
    if (bits < 2 * q + 1) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = ReverseBits(i, bits);
            if (i < j)
                std::swap(x[i], x[j]);
        }
        return;
    }
    const unsigned m = bits - 2 * q;
    std::size_t r[t];
    for (std::size_t v = 0; v < t; ++v)
        r[v] = ReverseBits(v, q);
    std::complex<double> a[t * t];
    std::complex<double> b[t * t];
    auto index = [&](std::size_t high, std::size_t middle, std::size_t low) {
        return (high << (m + q)) | (middle << q) | low;
    };
    for (std::size_t mid = 0; mid < (std::size_t{1} << m); ++mid) {
        const std::size_t rmid = ReverseBits(mid, m);
        if (rmid < mid)
            continue;
        for (std::size_t hi = 0; hi < t; ++hi) {
            for (std::size_t lo = 0; lo < t; ++lo) {
                a[hi * t + lo] = x[index(hi, mid, lo)];
                b[hi * t + lo] = x[index(hi, rmid, lo)];
            }
        }
        for (std::size_t hi = 0; hi < t; ++hi) {
            for (std::size_t lo = 0; lo < t; ++lo) {
                x[index(r[lo], rmid, r[hi])] = a[hi * t + lo];
                x[index(r[lo], mid, r[hi])] = b[hi * t + lo];
            }
        }
    }
}

bool IsPowerOfTwo(std::size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

cFFT::cFFT(int32_t sampleRate, uint32_t fftSize)
    : m_sampleRate(sampleRate)
    , m_fftSize(fftSize)
    , m_binWidth(static_cast<double>(sampleRate) / static_cast<double>(fftSize))
{
    // The bit reversal and the stages index by powers of two; any other size runs off the end.
    if (fftSize < 2 || !IsPowerOfTwo(fftSize))
        throw std::invalid_argument("FFT size must be a power of two of at least 2");
    BuildTwiddles(fftSize);
}

void cFFT::BuildTwiddles(std::size_t n)
{
    // The largest stage's unit vectors are computed; every smaller stage takes every s-th of
    // them, which are its own to the bit: (k * s * -2pi) / n and (k * -2pi) / (n / s)
    // differ only by an exact power-of-two scale.
    m_twiddleSize = n;
    m_twiddles.resize(n > 1 ? n - 1 : 0);
    if (n < 2)
        return;
    std::complex<double>* top = m_twiddles.data() + (n / 2 - 1);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double phi = (static_cast<double>(k) * -kTwoPi) / static_cast<double>(n);
        top[k] = {1.0 * std::cos(phi), 1.0 * std::sin(phi)};
    }
    for (std::size_t half = 1; half < n / 2; half *= 2) {
        std::complex<double>* stage = m_twiddles.data() + (half - 1);
        for (std::size_t k = 0; k < half; ++k)
            stage[k] = top[k * (n / 2 / half)];
    }
}

void cFFT::SetWindow(int32_t type)
{
    m_windowType = type;
    m_window.clear();
    if (m_fftSize == 0)
        return;
    const double d = m_fftSize - 1.0;
    m_window.reserve(m_fftSize);
    for (uint32_t i = 0; i < m_fftSize; ++i) {
        const double theta = (i * kTwoPi) / d;
        double w = 1.0;
        if (type == Hann)
            w = (1.0 - std::cos(theta)) * 0.5;
        else if (type == Hamming)
            w = 0.54 - std::cos(theta) * 0.46;
        m_window.push_back(static_cast<float>(w));
    }
}

void cFFT::ComputeSpectrum(const std::vector<double>& samples, std::vector<double>& out)
{
    out.clear();
    const std::size_t n = m_fftSize;
    if (samples.size() < n || m_window.size() < n)
        return;
    m_work.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_work[i] = {static_cast<double>(m_window[i]) * samples[i], 0.0};
    Transform(m_work);
    out.resize(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        out[k] = std::hypot(m_work[k].real(), m_work[k].imag());
}

void cFFT::Transform(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    if (n <= 1)
        return;
    if (!IsPowerOfTwo(n))
        throw std::invalid_argument("transform length must be a power of two");
    if (n > m_twiddleSize)
        BuildTwiddles(n);
    BitReverse(data.data(), n);
    auto* x = reinterpret_cast<double*>(data.data());
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        CombineAvx2(x, n, m_twiddles.data());
    else
        CombineBaseline(x, n, m_twiddles.data());
}
