// Readings between the bins, checked through the analysis of synthetic strikes whose
// partials' frequencies are known exactly.
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using signals::Partial;
using signals::Strike;

double Cents(double measured, double truth)
{
    return 1200.0 * std::log2(measured / truth);
}

// The rows of a strike against its partials: each partial read by the row nearest to it,
// within `tolerance`. Noise can add rows of its own (at the largest sizes, the detector
// finds a few bins of white noise standing out); they are no partial's reading.
void ExpectReadings(const cAnalysis& analysis, const std::vector<Partial>& partials,
                    double tolerance)
{
    for (std::size_t k = 0; k < partials.size(); ++k) {
        const cPartial* nearest = nullptr;
        for (const cPartial& row : analysis.m_partials) {
            if (!nearest || std::fabs(Cents(row.frequency, partials[k].frequency)) <
                                std::fabs(Cents(nearest->frequency, partials[k].frequency)))
                nearest = &row;
        }
        ASSERT_NE(nearest, nullptr);
        const double error = Cents(nearest->frequency, partials[k].frequency);
        EXPECT_LE(std::fabs(error), tolerance)
            << "partial " << k << " at " << partials[k].frequency << " Hz read "
            << nearest->frequency << " Hz";
    }
}

struct Case
{
    int32_t window;
    double noiseDb;
    double tolerance;  // cents
};

std::string WindowName(int32_t window)
{
    const char* windows[] = {"rectangular", "hann", "hamming"};
    return windows[window];
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << WindowName(c.window) << ", noise " << c.noiseDb << " dB below";
}

class FineFrequency : public ::testing::TestWithParam<Case> {};

TEST_P(FineFrequency, EveryPartialWithinItsTolerance)
{
    const Case c = GetParam();
    const cNoteTable notes(442.0);
    uint32_t seed = 1;
    for (uint32_t n = 16384; n <= 1048576; n *= 2) {
        cFFT fft(48000, n);
        fft.SetWindow(c.window);
        const double width = fft.m_binWidth;
        // Fundamentals from the low end of what the detector sees (but no lower than the
        // lowest bars), on a bin, between bins, and at 4.99 and 5.01 cents from a note; the
        // overtones of a marimba bar (4 : 1 and 10 : 1), more than a hundred bins apart.
        // They ring through a good part of the capture, as they do where a tuner chooses
        // this size: how far the maximum of the transform can be trusted depends on it.
        const double lowest = std::max(200.0 * width, 130.0);
        std::vector<double> fundamentals;
        for (double fraction : {0.0, 0.25, 0.5, 0.73})
            fundamentals.push_back((std::ceil(lowest / width) + 17.0 + fraction) * width);
        const cNote note = notes.NearestNote(lowest * 1.5);
        for (double border : {-5.01, -4.99, 4.99, 5.01})
            fundamentals.push_back(note.frequency * std::pow(2.0, border / 1200.0));
        const double seconds = n / 48000.0;
        for (double f : fundamentals) {
            SCOPED_TRACE(std::to_string(n) + " points, " + std::to_string(f) + " Hz");
            const std::vector<Partial> partials = {{f, 0.5, 1.5 / seconds},
                                                   {4.0 * f * 1.0011, 0.3, 2.5 / seconds},
                                                   {10.0 * f * 0.9987, 0.15, 4.0 / seconds}};
            cAnalysis analysis;
            analysis.m_fineFrequency = true;
            analysis.Run(Strike(partials, n, c.noiseDb, seed++), fft, notes);
            ExpectReadings(analysis, partials, c.tolerance);
            // The colour follows the refined reading: in tune strictly within five cents.
            ASSERT_FALSE(analysis.m_partials.empty());
            const double cents = analysis.m_partials[0].cents;
            const double truth = Cents(f, analysis.m_partials[0].note.frequency);
            if (std::fabs(std::fabs(truth) - 5.0) < 0.02) {
                EXPECT_EQ(std::fabs(cents) < 5.0, std::fabs(truth) < 5.0) << truth;
            }
        }
    }
}

const Case kCases[] = {
    {cFFT::Hann, 60.0, 0.01},
    {cFFT::Hamming, 60.0, 0.01},
    {cFFT::Rectangular, 60.0, 0.1},
    {cFFT::Hann, 30.0, 0.05},
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return WindowName(info.param.window) + "_noise" +
           std::to_string(static_cast<int>(info.param.noiseDb)) + "dB";
}

INSTANTIATE_TEST_SUITE_P(Windows, FineFrequency, ::testing::ValuesIn(kCases), CaseName);

TEST(FineFrequency, OffLeavesTheRowsAsTheyWere)
{
    cFFT fft(48000, 65536);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = signals::Make(signals::Kind::StruckBar, 65536);
    cAnalysis plain, fine;
    plain.Run(capture, fft, cNoteTable(442.0));
    fine.m_fineFrequency = true;
    fine.Run(capture, fft, cNoteTable(442.0));
    ASSERT_EQ(plain.m_partials.size(), fine.m_partials.size());
    for (std::size_t k = 0; k < plain.m_partials.size(); ++k) {
        // Same peaks, other frequencies: the bar's partials lie at 440, 1760 and 4400 Hz.
        EXPECT_EQ(plain.m_partials[k].peak.bin, fine.m_partials[k].peak.bin);
        EXPECT_EQ(plain.m_partials[k].frequency, plain.m_partials[k].peak.bin * fft.m_binWidth);
    }
    EXPECT_EQ(fine.m_partials[0].frequencyText, "440.00 Hz");
    EXPECT_EQ(fine.m_partials[0].centText, "-7.85 Cent");
    EXPECT_EQ(fine.m_partials[2].frequencyText, "4400.00 Hz");
}

TEST(LevelFloor, LeavesOutWhatLiesTooFarBelowTheStrongestPeak)
{
    // A faint hum 50 dB below a C5 bar: the lowest peak without a floor.
    const std::vector<Partial> partials = {{98.0, 0.5 * std::pow(10.0, -50.0 / 20.0), 3.0},
                                           {525.6, 0.5, 3.0},
                                           {2102.4, 0.3, 5.0}};
    cFFT fft(48000, 65536);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = Strike(partials, 65536, 90.0, 3);
    struct Floor
    {
        double db;
        std::size_t rows;
        const char* lowest;
    };
    for (const Floor& floor : {Floor{cAnalysis::kNoLevelFloor, 3, "G2"}, Floor{60.0, 3, "G2"},
                               Floor{40.0, 2, "C5"}, Floor{20.0, 2, "C5"}}) {
        SCOPED_TRACE(floor.db);
        cAnalysis analysis;
        analysis.m_levelFloor = floor.db;
        analysis.Run(capture, fft, cNoteTable(442.0));
        ASSERT_EQ(analysis.m_partials.size(), floor.rows);
        EXPECT_EQ(analysis.m_partials[0].noteText, floor.lowest);
    }
}

} // namespace
