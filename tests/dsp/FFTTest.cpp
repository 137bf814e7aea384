/*
 * Checks cFFT bit for bit against the recursive transform in oracle, and against spectra and
 * window weights that can be worked out on paper. In the exact cases the reference takes the
 * engine's own m_window, so a mismatch points to the transform or the magnitudes and not to the
 * weights. Each test sets a window before it asks for a spectrum. The rest pins down which lengths
 * are refused and what too short a capture leaves in the output.
 */
#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// Index of the first element whose bits differ, or -1.
template <typename T>
long FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    // Different lengths count as a difference at index 0, which also keeps the loop from reading
    // past the shorter vector.
    if (a.size() != b.size())
        return 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Comparing bytes tells 0.0 from -0.0, which == would take as equal.
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return static_cast<long>(i);
    }
    return -1;
}

struct ExactCase
{
    uint32_t size;
    signals::Kind kind;
    int32_t window;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ExactCase.
void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.size << " points, " << signals::Name(c.kind) << ", window " << c.window;
}

std::vector<ExactCase> ExactCases()
{
    using signals::Kind;
    std::vector<ExactCase> cases;
    for (uint32_t n = 2048; n <= 65536; n *= 2) {
        for (Kind kind : {Kind::Noise, Kind::Constant, Kind::BinCosine, Kind::StruckBar})
            cases.push_back({n, kind, cFFT::Hann});
    }
    for (uint32_t n = 131072; n <= 1048576; n *= 2)
        cases.push_back({n, n == 1048576 ? Kind::Noise : Kind::StruckBar, cFFT::Hann});
    cases.push_back({65536, Kind::StruckBar, cFFT::Rectangular});
    cases.push_back({65536, Kind::StruckBar, cFFT::Hamming});
    return cases;
}

class FFTExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(FFTExact, SpectrumMatchesTheLiteralTransformToTheBit)
{
    const ExactCase c = GetParam();
    const std::vector<double> samples = signals::Make(c.kind, c.size);

    cFFT fft(48000, c.size);
    fft.SetWindow(c.window);
    // Stale values: if ComputeSpectrum appended to them, the size would be c.size / 2 + 3.
    std::vector<double> out = {1.0, 2.0, 3.0};
    fft.ComputeSpectrum(samples, out);

    const std::vector<double> expected = oracle::Spectrum(fft.m_window, samples, c.size);
    ASSERT_EQ(out.size(), c.size / 2);
    EXPECT_EQ(FirstDifference(out, expected), -1);
}

INSTANTIATE_TEST_SUITE_P(AllSizes, FFTExact, ::testing::ValuesIn(ExactCases()),
                         [](const auto& p) {
                             // gtest needs unique names, and StruckBar at 65536 points occurs with
                             // three windows, so the window has to be part of the name.
                             std::string name = std::to_string(p.param.size) + "_" +
                                                signals::Name(p.param.kind) + "_w" +
                                                std::to_string(p.param.window);
                             return signals::CaseName(name);
                         });

TEST(FFT, TransformOfAnyPowerOfTwoMatchesTheLiteralForm)
{
    // Lengths other than the engine's own, smaller and larger, and complex input.
    cFFT fft(48000, 4096);
    for (std::size_t n : {1u, 2u, 4u, 8u, 64u, 4096u, 32768u}) {
        SCOPED_TRACE(n);
        const std::vector<double> re = signals::Make(signals::Kind::Noise, n, 7);
        const std::vector<double> im = signals::Make(signals::Kind::Noise, n, 11);
        std::vector<std::complex<double>> data(n);
        for (std::size_t i = 0; i < n; ++i)
            data[i] = {re[i], im[i]};
        // Both transforms work in place, so the reference needs its copy before the engine
        // overwrites data.
        std::vector<std::complex<double>> expected = data;
        oracle::Transform(expected);
        fft.Transform(data);
        EXPECT_EQ(FirstDifference(data, expected), -1);
    }
}

TEST(FFT, TextbookSpectra)
{
    const uint32_t n = 65536;
    cFFT fft(48000, n);
    EXPECT_DOUBLE_EQ(fft.m_binWidth, 0.732421875);
    fft.SetWindow(cFFT::Rectangular);
    std::vector<double> out;

    fft.ComputeSpectrum(signals::Make(signals::Kind::Constant, n), out);
    ASSERT_EQ(out.size(), n / 2);
    EXPECT_NEAR(out[0], n, 1e-9);
    for (std::size_t k = 1; k < out.size(); ++k)
        ASSERT_NEAR(out[k], 0.0, 1e-9) << k;

    // Amplitude 0.5 at the centre of bin 100.
    fft.ComputeSpectrum(signals::Make(signals::Kind::BinCosine, n), out);
    // A real cosine splits evenly between bins 100 and n - 100, so this one reads 0.5 * 65536 / 2
    // = 16384.
    EXPECT_NEAR(out[100], 0.5 * n / 2, 1e-6);
    EXPECT_NEAR(out[101], 0.0, 1e-6);

    // Only the first N samples count: a longer capture (a second strike before the
    // hand-over) gives the spectrum of its beginning.
    std::vector<double> longer = signals::Make(signals::Kind::Constant, n);
    longer.resize(n + 100, -1.0);
    fft.ComputeSpectrum(longer, out);
    EXPECT_EQ(out.size(), n / 2);
    EXPECT_NEAR(out[0], n, 1e-9);
}

TEST(FFT, Windows)
{
    const uint32_t n = 4096;
    cFFT fft(48000, n);
    EXPECT_TRUE(fft.m_window.empty());

    fft.SetWindow(cFFT::Hann);
    ASSERT_EQ(fft.m_window.size(), n);
    EXPECT_NEAR(fft.m_window[0], 0.0f, 1e-7f);
    EXPECT_NEAR(fft.m_window[n - 1], 0.0f, 1e-7f);
    // With an even length the top lies between n / 2 - 1 and n / 2, so this weight is about 1.5e-7
    // short of 1.
    EXPECT_NEAR(fft.m_window[n / 2], 1.0f, 1e-6f);
    // A periodic window would pair index 1 with n - 1, and these two would differ by about 1.8e-6.
    EXPECT_NEAR(fft.m_window[1], fft.m_window[n - 2], 1e-7f);  // symmetric, not periodic

    fft.SetWindow(cFFT::Hamming);
    ASSERT_EQ(fft.m_window.size(), n);
    // 0.54 - 0.46: unlike Hann, the ends do not fall to zero.
    EXPECT_FLOAT_EQ(fft.m_window[0], 0.08f);
    EXPECT_FLOAT_EQ(fft.m_window[n - 1], 0.08f);

    // An unknown type gives the rectangular weights rather than a short table.
    fft.SetWindow(7);
    ASSERT_EQ(fft.m_window.size(), n);
    EXPECT_EQ(fft.m_window[0], 1.0f);
    EXPECT_EQ(fft.m_window[n / 2], 1.0f);
}

TEST(FFT, SizesThatAreNotPowersOfTwoAreRefused)
{
    // 1 is a power of two but still refused here, though Transform takes a vector of one element.
    for (uint32_t size : {0u, 1u, 3u, 6u, 1000u, 65535u, 65537u})
        EXPECT_THROW(cFFT(48000, size), std::invalid_argument) << size;
    for (uint32_t size : {2u, 4u, 2048u})
        EXPECT_NO_THROW(cFFT(48000, size)) << size;

    cFFT fft(48000, 4096);
    // Transform checks the length of the vector it is given, whatever the engine's own size.
    std::vector<std::complex<double>> six(6, {1.0, 0.0});
    EXPECT_THROW(fft.Transform(six), std::invalid_argument);
}

TEST(FFT, ShortCaptureGivesNoSpectrum)
{
    cFFT fft(48000, 4096);
    fft.SetWindow(cFFT::Hann);
    std::vector<double> out = {1.0};
    // One sample short of 4096: the old value in out is cleared and nothing is thrown.
    fft.ComputeSpectrum(std::vector<double>(4095, 0.25), out);
    EXPECT_TRUE(out.empty());
}

} // namespace
