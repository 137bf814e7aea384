#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/PeakDetector.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void ExpectSamePeaks(const std::vector<cPeak>& actual, const std::vector<cPeak>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].bin, expected[i].bin) << i;
        EXPECT_EQ(std::memcmp(&actual[i].magnitude, &expected[i].magnitude, sizeof(double)), 0) << i;
    }
}

// Values with all 53 bits of mantissa in use, so that sums of them round.
std::vector<double> Background(std::size_t n, uint64_t seed)
{
    std::vector<double> s(n);
    uint64_t state = seed;
    for (double& v : s) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = 0.5 + static_cast<double>(state >> 11) / 9007199254740992.0;
    }
    return s;
}

// Sum of the span - 1 nearest bins on one side, nearest first, as the detector takes it.
double Side(const std::vector<double>& s, std::size_t i, std::size_t span, int direction)
{
    double sum = 0.0;
    for (std::size_t j = 1; j < span; ++j)
        sum += s[direction < 0 ? i - j : i + j];
    return sum / static_cast<double>(span);
}

TEST(PeakDetector, MatchesTheLiteralFormOnRealSpectra)
{
    const cPeakDetector detector(128, 4.0);
    for (uint32_t n = 2048; n <= 1048576; n *= 2) {
        for (signals::Kind kind : {signals::Kind::StruckBar, signals::Kind::Noise}) {
            SCOPED_TRACE(std::to_string(n) + " " + signals::Name(kind));
            cFFT fft(48000, n);
            fft.SetWindow(cFFT::Hann);
            std::vector<double> spectrum;
            fft.ComputeSpectrum(signals::Make(kind, n), spectrum);
            ExpectSamePeaks(detector.FindPeaks(spectrum), oracle::FindPeaks(spectrum, 128, 4.0));
        }
    }
}

TEST(PeakDetector, BinsExactlyOnTheThreshold)
{
    // Bins set to exactly four times their larger neighbourhood average, as the sums round
    // when taken nearest neighbour first, are not peaks; one step above, they are. Any other
    // order of additions rounds some of these sums differently and flips their flags.
    std::vector<double> s = Background(8192, 3);
    std::vector<uint32_t> above;
    for (std::size_t i = 300; i + 300 < s.size(); i += 300) {
        const double threshold = 4.0 * std::fmax(Side(s, i, 128, -1), Side(s, i, 128, +1));
        const bool step = (i / 300) % 2 == 0;
        s[i] = step ? std::nextafter(threshold, 1e9) : threshold;
        if (step)
            above.push_back(static_cast<uint32_t>(i));
    }
    const std::vector<cPeak> peaks = cPeakDetector(128, 4.0).FindPeaks(s);
    ExpectSamePeaks(peaks, oracle::FindPeaks(s, 128, 4.0));
    ASSERT_EQ(peaks.size(), above.size());
    for (std::size_t k = 0; k < peaks.size(); ++k)
        EXPECT_EQ(peaks[k].bin, above[k]);
}

TEST(PeakDetector, Shapes)
{
    const cPeakDetector detector(128, 4.0);
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::size_t, double>> bins;  // set on a flat background of 1.0
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"flat", {}, {}},
        {"single spike", {{1000, 50.0}}, {1000}},
        {"main lobe over several bins, reported once at its top",
         {{1999, 30.0}, {2000, 60.0}, {2001, 40.0}}, {2000}},
        {"two runs", {{3000, 30.0}, {3002, 40.0}}, {3000, 3002}},
        {"equal tops: the lower bin", {{1500, 30.0}, {1501, 30.0}}, {1500}},
        {"lowest 127 bins and highest 128 are never tested",
         {{126, 500.0}, {4096 - 128, 500.0}, {127, 50.0}, {4096 - 129, 50.0}}, {127, 4096 - 129}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> s(4096, 1.0);
        for (const auto& [bin, value] : c.bins)
            s[bin] = value;
        std::vector<uint32_t> bins;
        for (const cPeak& peak : detector.FindPeaks(s))
            bins.push_back(peak.bin);
        EXPECT_EQ(bins, c.expected);
        ExpectSamePeaks(detector.FindPeaks(s), oracle::FindPeaks(s, 128, 4.0));
    }
}

TEST(PeakDetector, TooShortForANeighbourhood)
{
    const cPeakDetector detector(128, 4.0);
    for (std::size_t n : {0u, 1u, 127u, 128u, 255u}) {
        std::vector<double> s(n, 1.0);
        if (n > 0)
            s[n / 2] = 1000.0;
        EXPECT_TRUE(detector.FindPeaks(s).empty()) << n;
    }
    // 256 values: exactly one testable bin, 127.
    std::vector<double> s(256, 1.0);
    s[127] = 1000.0;
    ASSERT_EQ(detector.FindPeaks(s).size(), 1u);
    EXPECT_EQ(detector.FindPeaks(s)[0].bin, 127u);
}

} // namespace
