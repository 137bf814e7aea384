/*
 * Checks the sonogram's layout, values and behaviour over time on synthesised captures. Run takes
 * samples, a rate and a window, and leaves the power values in one flat array, where bin m of
 * frame f sits at f * m_bins + m. They are held against a plain cFFT of the same samples, the
 * known decay of a struck tone, silence and full-scale input.
 */
#include "dsp/FFT.h"
#include "dsp/Sonogram.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Sonogram, FramesOfATenthOfASecondAtMostEveryHalfFrame)
{
    // The largest power of two within a tenth of a second: 48000 Hz gives 4800 samples, so 4096;
    // 8000 Hz gives 800, so 512.
    const std::pair<uint32_t, uint32_t> lengths[] = {
        {8000, 512}, {22050, 2048}, {44100, 4096}, {48000, 4096}, {88200, 8192}, {96000, 8192}, {192000, 16384}};
    for (const auto& [rate, length] : lengths) {
        EXPECT_EQ(cSonogram::FrameLength(rate), length) << rate;
        // Partials an octave apart from 100 Hz stay apart: two main lobes of the Hann
        // window (4 bins) fit between them.
        EXPECT_LE(4.0 * rate / length, 100.0) << rate;
    }
    cSonogram s;
    s.Run(std::vector<double>(65536, 0.0), 48000, cFFT::Hann);
    EXPECT_EQ(s.m_hop, 2048u);
    // Only whole frames count: 61440 samples follow the first frame, which is 30 hops of 2048, so
    // 31 frames.
    EXPECT_EQ(s.m_frames, (65536u - 4096u) / 2048u + 1u);
    EXPECT_EQ(s.m_bins, 2048u);
    EXPECT_EQ(s.m_maxPower, 0.0f) << "silence";
    for (float p : s.m_power)
        ASSERT_EQ(p, 0.0f);
    s.Run(std::vector<double>(4095, 0.5), 48000, cFFT::Hann);
    EXPECT_EQ(s.m_frames, 0u) << "shorter than a frame";
}

// Two frames share a transform; each must come out as its own transform would give it.
TEST(Sonogram, EachFrameIsItsOwnWindowedSpectrum)
{
    const std::vector<double> x = signals::Strike({{523.0, 0.5, 2.0}, {2093.0, 0.3, 4.0}}, 65536 + 2048 * 3, 60.0, 3);
    for (const int32_t window : {cFFT::Rectangular, cFFT::Hann, cFFT::Hamming}) {
        cSonogram s;
        s.Run(x, 48000, window);
        ASSERT_EQ(s.m_frames % 2, 0u) << "an even count, and";
        // Cutting one hop turns 34 frames into 33. What remains is the start of x, so the loop
        // below can still take its frames from x.
        s.Run(std::vector<double>(x.begin(), x.end() - 2048), 48000, window);
        ASSERT_EQ(s.m_frames % 2, 1u) << "an odd one, whose last frame has no partner";
        cFFT fft(48000, 4096);
        fft.SetWindow(window);
        std::vector<double> frame(4096), magnitude;
        for (std::size_t f = 0; f < s.m_frames; ++f) {
            std::copy_n(x.begin() + static_cast<std::ptrdiff_t>(f * s.m_hop), 4096, frame.begin());
            fft.ComputeSpectrum(frame, magnitude);
            for (std::size_t m = 0; m < s.m_bins; ++m) {
                const double expected = magnitude[m] * magnitude[m];
                // The second term is a floor for nearly empty bins, where rounding outweighs a
                // relative tolerance.
                ASSERT_NEAR(s.m_power[f * s.m_bins + m], expected, 1e-6 * expected + 1e-9 * s.m_maxPower)
                    << "window " << window << " frame " << f << " bin " << m;
            }
        }
    }
}

// A partial that dies away at d per second loses 20 log10(e) d dB each second in its bin.
TEST(Sonogram, APartialFadesAtItsRate)
{
    const double decays[] = {1.5, 4.0, 9.0};
    const std::vector<double> x = signals::Strike(
        {{440.0, 0.5, decays[0]}, {1760.0, 0.3, decays[1]}, {4400.0, 0.2, decays[2]}}, 262144, 90.0, 5);
    cSonogram s;
    s.Run(x, 48000, cFFT::Hann);
    const double frequencies[] = {440.0, 1760.0, 4400.0};
    for (int p = 0; p < 3; ++p) {
        // Bins are 11.72 Hz wide, so 440 Hz falls at 37.55, between two of them; level therefore
        // takes the strongest of three.
        const auto bin = static_cast<std::size_t>(std::lround(frequencies[p] / (48000.0 / 4096)));
        auto level = [&](std::size_t frame) {
            float strongest = 0.0f;
            for (std::size_t m = bin - 1; m <= bin + 1; ++m)
                strongest = std::max(strongest, s.m_power[frame * s.m_bins + m]);
            return 10.0 * std::log10(strongest);
        };
        // From the first frame wholly after the strike, over half a second.
        const std::size_t first = 262144 / 10 / s.m_hop + 2;
        // Half a second is 11.7 hops, cut to 11: frames 14 to 25. The slope must divide by the
        // 0.469 s these span, not by 0.5.
        const std::size_t last = first + static_cast<std::size_t>(0.5 * 48000 / s.m_hop);
        const double seconds = static_cast<double>((last - first) * s.m_hop) / 48000.0;
        const double slope = (level(last) - level(first)) / seconds;
        EXPECT_NEAR(slope, -20.0 * std::log10(std::exp(1.0)) * decays[p], 0.03 * 8.686 * decays[p])
            << frequencies[p] << " Hz";
    }
}

TEST(Sonogram, FullScaleStaysFinite)
{
    std::vector<double> x(65536);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 7) % 2 ? 1.0 : -1.0;
    cSonogram s;
    s.Run(x, 44100, cFFT::Rectangular);
    EXPECT_TRUE(std::isfinite(s.m_maxPower));
    EXPECT_GT(s.m_maxPower, 0.0f);
}

}  // namespace
