#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

std::string Text(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Case
{
    uint32_t size;
    signals::Kind kind;
    int32_t window;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.size << " points, " << signals::Name(c.kind) << ", window " << c.window;
}

class AnalysisAgainstLiteralForms : public ::testing::TestWithParam<Case> {};

// Spectrum and peaks from their literal forms, each peak named by the note table and its
// texts formatted as the table shows them.
TEST_P(AnalysisAgainstLiteralForms, SameSpectrumRowsAndTexts)
{
    const Case c = GetParam();
    const std::vector<double> capture = signals::Make(c.kind, c.size);
    cFFT fft(48000, c.size);
    fft.SetWindow(c.window);
    const cNoteTable notes(442.0);

    cAnalysis analysis;
    analysis.Run(capture, fft, notes);

    const std::vector<double> spectrum = oracle::Spectrum(fft.m_window, capture, c.size);
    ASSERT_EQ(analysis.m_spectrum.size(), spectrum.size());
    for (std::size_t k = 0; k < spectrum.size(); ++k)
        ASSERT_TRUE(SameBits(analysis.m_spectrum[k], spectrum[k])) << k;

    const std::vector<cPeak> peaks = oracle::FindPeaks(spectrum, 128, 4.0);
    ASSERT_EQ(analysis.m_partials.size(), peaks.size());
    for (std::size_t r = 0; r < peaks.size(); ++r) {
        SCOPED_TRACE(r);
        const cPartial& row = analysis.m_partials[r];
        const double f = peaks[r].bin * (48000.0 / c.size);
        const cNote note = notes.NearestNote(f);
        EXPECT_EQ(row.peak.bin, peaks[r].bin);
        EXPECT_TRUE(SameBits(row.peak.magnitude, peaks[r].magnitude));
        EXPECT_TRUE(SameBits(row.frequency, f));
        EXPECT_TRUE(SameBits(row.cents, notes.Cents(f, note)));
        EXPECT_EQ(row.noteText, note.name);
        EXPECT_EQ(row.frequencyText, Text("%4.2f Hz", f));
        EXPECT_EQ(row.centText, Text("%+2.2f Cent", notes.Cents(f, note)));
    }
}

std::vector<Case> Cases()
{
    using signals::Kind;
    std::vector<Case> cases;
    for (uint32_t n : {2048u, 16384u, 65536u, 262144u}) {
        for (Kind kind : {Kind::StruckBar, Kind::Noise, Kind::BinCosine})
            cases.push_back({n, kind, cFFT::Hann});
    }
    cases.push_back({65536, Kind::StruckBar, cFFT::Rectangular});
    cases.push_back({65536, Kind::StruckBar, cFFT::Hamming});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, AnalysisAgainstLiteralForms, ::testing::ValuesIn(Cases()),
                         [](const auto& p) {
                             std::string name = std::to_string(p.param.size) + "_" +
                                                signals::Name(p.param.kind) + "_w" +
                                                std::to_string(p.param.window);
                             return signals::CaseName(name);
                         });

TEST(Analysis, StruckBarReadsAsTheTableShowsIt)
{
    // The marimba-like bar at 440 Hz, read against A4 = 442 Hz.
    cFFT fft(48000, 65536);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    analysis.Run(signals::Make(signals::Kind::StruckBar, 65536), fft, cNoteTable(442.0));
    ASSERT_EQ(analysis.m_partials.size(), 3u);
    const cPartial& a4 = analysis.m_partials[0];
    EXPECT_EQ(a4.noteText, "A4");
    EXPECT_EQ(a4.frequencyText, "440.19 Hz");
    EXPECT_EQ(a4.centText, "-7.12 Cent");
}

TEST(Analysis, ShortCaptureGivesNothingAndForgetsTheLastOne)
{
    cFFT fft(48000, 4096);
    fft.SetWindow(cFFT::Hann);
    cAnalysis analysis;
    analysis.Run(signals::Make(signals::Kind::StruckBar, 4096), fft, cNoteTable(442.0));
    ASSERT_FALSE(analysis.m_partials.empty());
    analysis.Run(std::vector<double>(4095, 0.5), fft, cNoteTable(442.0));
    EXPECT_TRUE(analysis.m_spectrum.empty());
    EXPECT_TRUE(analysis.m_partials.empty());
}

} // namespace
