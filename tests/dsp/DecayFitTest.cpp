// Partials read as decaying tones, checked on synthetic strikes whose partials' frequencies
// and decay times are known exactly.
#include "dsp/Analysis.h"
#include "dsp/DecayFit.h"
#include "dsp/FFT.h"
#include "dsp/PeakRefiner.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using signals::Partial;

const double kLn1000 = std::log(1000.0);

double Cents(double measured, double truth)
{
    return 1200.0 * std::log2(measured / truth);
}

// The row nearest the partial, if one lies within three bins of it.
const cPartial* RowOf(const cAnalysis& analysis, const Partial& partial, double binWidth)
{
    const cPartial* nearest = nullptr;
    for (const cPartial& row : analysis.m_partials) {
        if (std::fabs(row.frequency - partial.frequency) <= 3.0 * binWidth &&
            (!nearest || std::fabs(row.frequency - partial.frequency) <
                             std::fabs(nearest->frequency - partial.frequency)))
            nearest = &row;
    }
    return nearest;
}

// Rows further than three bins from every partial.
int Strays(const cAnalysis& analysis, const std::vector<Partial>& partials, double binWidth)
{
    int strays = 0;
    for (const cPartial& row : analysis.m_partials) {
        bool near = false;
        for (const Partial& p : partials)
            near = near || std::fabs(row.frequency - p.frequency) <= 3.0 * binWidth;
        strays += near ? 0 : 1;
    }
    return strays;
}

cAnalysis Read(const std::vector<double>& capture, uint32_t n, int32_t window, bool fine)
{
    cFFT fft(48000, n);
    fft.SetWindow(window);
    cAnalysis analysis;
    analysis.m_fineFrequency = fine;
    analysis.Run(capture, fft, cNoteTable(442.0));
    return analysis;
}

TEST(Ringing, FromTheStrikeUntilTheStrongestPartialHasDied)
{
    struct Case
    {
        const char* name;
        std::size_t n;
        std::vector<Partial> partials;
        std::size_t onset;      // the first sample of the strike
        double lastSeconds;     // how long it rings after the onset, 0 for the capture's end
    };
    // 60 dB in 0.3 s; 55 dB of noise below it leave about 0.27 s above the noise.
    const double fast = kLn1000 / 0.3;
    const std::vector<Case> cases = {
        {"pre-trigger, then a fast strike", 262144, {{523.0, 0.5, fast}, {2090.0, 0.2, 2.0 * fast}}, 26214, 0.27},
        {"a strike that rings through", 65536, {{523.0, 0.5, 0.5}}, 6553, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> capture = signals::Strike(c.partials, c.n, 55.0, 3);
        const cDecayFit::cRinging ringing = cDecayFit::Ringing(capture, c.n);
        // Within a period of the strongest partial, whatever its phase at the strike.
        EXPECT_GE(ringing.onset, c.onset);
        EXPECT_LE(ringing.onset, c.onset + 48000 / 523);
        if (c.lastSeconds == 0.0) {
            EXPECT_EQ(ringing.end, c.n);
        } else {
            const double seconds = static_cast<double>(ringing.end - c.onset) / 48000.0;
            EXPECT_NEAR(seconds, c.lastSeconds, 0.1 * c.lastSeconds);
        }
    }
    // A recording that starts with the strike; a capture of silence rings nowhere.
    std::vector<double> struck = signals::Make(signals::Kind::StruckBar, 16384);
    EXPECT_LE(cDecayFit::Ringing(struck, 16384).onset, 48000u / 440u);
    const cDecayFit::cRinging silence = cDecayFit::Ringing(std::vector<double>(16384, 0.0), 16384);
    EXPECT_EQ(silence.onset, 0u);
    EXPECT_EQ(silence.end, 16384u);
}

struct StrikeCase
{
    const char* name;
    uint32_t n;
    int32_t window;
    std::vector<Partial> partials;  // decay 0: a steady tone, read without a decay time
    double noiseDb;
    double cents;       // the largest deviation of any partial
    double decayShare;  // the largest deviation of a decay time, as a share of it
};

void PrintTo(const StrikeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Strikes : public ::testing::TestWithParam<StrikeCase> {};

// Each partial found, read within its tolerance, its decay time too; and no more stray rows
// than without fine frequency.
TEST_P(Strikes, EveryPartialWithItsFrequencyAndDecay)
{
    const StrikeCase c = GetParam();
    const std::vector<double> capture = signals::Strike(c.partials, c.n, c.noiseDb, 11);
    const double binWidth = 48000.0 / c.n;
    const cAnalysis fine = Read(capture, c.n, c.window, true);
    for (const Partial& p : c.partials) {
        SCOPED_TRACE(std::to_string(p.frequency) + " Hz");
        const cPartial* row = RowOf(fine, p, binWidth);
        ASSERT_NE(row, nullptr) << "not found";
        EXPECT_LE(std::fabs(Cents(row->frequency, p.frequency)), c.cents) << row->frequency;
        if (p.decay == 0.0) {
            EXPECT_EQ(row->decaySeconds, 0.0);
        } else {
            const double truth = kLn1000 / p.decay;
            EXPECT_NEAR(row->decaySeconds, truth, c.decayShare * truth);
        }
    }
    EXPECT_LE(Strays(fine, c.partials, binWidth),
              Strays(Read(capture, c.n, c.window, false), c.partials, binWidth));
}

// Decay rates per second of a 60 dB decay time.
double In(double seconds)
{
    return kLn1000 / seconds;
}

const StrikeCase kStrikes[] = {
    // A short high partial in a capture of 22 s, beside a long low one.
    {"largest_size_hann", 1048576, cFFT::Hann,
     {{196.3, 0.4, In(1.4)}, {786.1, 0.2, In(0.5)}, {1961.7, 0.1, In(0.2)}}, 55.0, 0.02, 0.02},
    // Two partials 25 Hz apart, each read without the other.
    {"neighbours_hamming", 262144, cFFT::Hamming,
     {{1000.0, 0.3, In(1.0)}, {1025.0, 0.2, In(0.7)}, {3150.0, 0.1, In(0.3)}}, 55.0, 0.02, 0.02},
    // A partial gone within a tenth of the capture (0.14 s of 1.37 s).
    {"dies_within_a_tenth_rectangular", 65536, cFFT::Rectangular,
     {{440.0, 0.4, In(1.2)}, {2637.0, 0.3, In(0.13)}}, 55.0, 0.02, 0.02},
    // The weakest partial rings 60 ms: the noise lets it be read to a few hundredths of a cent.
    {"fast_decay_smallest_size", 16384, cFFT::Hann,
     {{659.3, 0.4, In(0.25)}, {2640.2, 0.2, In(0.1)}, {6580.0, 0.1, In(0.06)}}, 55.0, 0.05, 0.02},
    // Room noise 30 dB below the strongest partial.
    {"noisy_room", 65536, cFFT::Hann,
     {{293.7, 0.4, In(1.2)}, {1174.7, 0.2, In(0.5)}, {2936.6, 0.1, In(0.3)}}, 30.0, 0.1, 0.05},
    // A steady tone holds no decay to read; its frequency is read between the bins as before.
    {"steady_tone", 65536, cFFT::Hann, {{440.0, 0.4, 0.0}, {1320.4, 0.2, 0.0}}, 55.0, 0.01, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Table, Strikes, ::testing::ValuesIn(kStrikes),
                         [](const auto& p) { return std::string(p.param.name); });

// Rings that are no one decaying tone are read from the ring all the same, not from the
// maximum of the transform: two modes close together each as itself, the stronger carrying
// their beat; a tone that swells at its frequency, without a decay time.
TEST(DecayFit, ReadsRingsThatAreNoDecayingTone)
{
    struct Case
    {
        const char* name;
        std::vector<double> capture;
        std::vector<double> truth;  // the rows expected, in order
        double beatHz;              // of the first row
        double decaySeconds;        // of the first row; 0: none
    };
    const uint32_t n = 65536;
    std::vector<double> swelling = signals::Strike({{523.0, 0.02, 0.0}}, n, 70.0, 6);
    for (std::size_t i = 0; i < n; ++i)
        swelling[i] = signals::Quantise(swelling[i] * std::exp(2.0 * static_cast<double>(i) / 48000.0));
    const std::vector<Case> cases = {
        // Two modes 1.2 Hz apart, both within the band of one partial: they beat.
        {"two modes", signals::Strike({{880.0, 0.3, 2.0}, {881.2, 0.25, 2.0}}, n, 55.0, 5), {880.0, 881.2}, 1.2,
         kLn1000 / 2.0},
        // A tone that swells, as a resonance driven by something else would.
        {"swelling", swelling, {523.0}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cAnalysis fine = Read(c.capture, n, cFFT::Hann, true);
        std::vector<const cPartial*> rows;
        for (const cPartial& row : fine.m_partials) {
            if (row.peak.magnitude > 1.0)
                rows.push_back(&row);
        }
        ASSERT_EQ(rows.size(), c.truth.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_LE(std::fabs(Cents(rows[k]->frequency, c.truth[k])), 0.01) << rows[k]->frequency;
            EXPECT_LE(std::fabs(Cents(rows[k]->frequency, c.truth[k])), rows[k]->uncertaintyCents);
        }
        EXPECT_NEAR(rows[0]->beatHz, c.beatHz, 0.01);
        EXPECT_NEAR(rows[0]->decaySeconds, c.decaySeconds, 0.02 * c.decaySeconds);
    }
}

// The bars the fine reading is made for (signals::MarimbaBar): every partial in the
// detector's range found at every size, within 0.05 cent and a median within 0.01 cent,
// each decay time within 2 %; and no more stray rows than without fine frequency.
TEST(DecayFit, MarimbaBarsAtEverySize)
{
    for (uint32_t n = 16384; n <= 1048576; n *= 4) {
        std::vector<double> deviations;
        int strays = 0, plainStrays = 0;
        const double binWidth = 48000.0 / n;
        for (int note : {0, 13, 26, 38}) {
            SCOPED_TRACE(std::to_string(n) + " points, bar " + std::to_string(note) + " semitones above A2");
            const signals::Bar bar = signals::MarimbaBar(note, n, 55.0, 1000u + static_cast<uint32_t>(note));
            const cAnalysis fine = Read(bar.capture, n, cFFT::Hann, true);
            for (const Partial& p : bar.partials) {
                if (p.frequency <= cPeakDetector::kDefaultSpan * binWidth || p.frequency >= 20000.0)
                    continue;
                const cPartial* row = RowOf(fine, p, binWidth);
                ASSERT_NE(row, nullptr) << p.frequency << " Hz not found";
                const double cents = std::fabs(Cents(row->frequency, p.frequency));
                EXPECT_LE(cents, 0.05) << p.frequency << " Hz";
                deviations.push_back(cents);
                EXPECT_NEAR(row->decaySeconds, kLn1000 / p.decay, 0.02 * kLn1000 / p.decay) << p.frequency << " Hz";
            }
            strays += Strays(fine, bar.partials, binWidth);
            plainStrays += Strays(Read(bar.capture, n, cFFT::Hann, false), bar.partials, binWidth);
        }
        ASSERT_FALSE(deviations.empty());
        std::nth_element(deviations.begin(), deviations.begin() + deviations.size() / 2, deviations.end());
        EXPECT_LE(deviations[deviations.size() / 2], 0.01) << n << " points";
        EXPECT_LE(strays, plainStrays) << n << " points";
    }
}

} // namespace

// The provisional reading of a capture under way: from the first 16384 samples after the
// strike, every partial in the capture's detector range is found, within 0.05 cent, with
// no stray row. Reading the whole capture afterwards with the same analysis gives what a
// fresh one gives, to the bit: the provisional reading leaves nothing behind.
TEST(ProvisionalReading, MarimbaBarsFromTheirFirstThirdOfASecond)
{
    for (uint32_t n : {65536u, 262144u, 1048576u}) {
        const double binWidth = 48000.0 / n;
        cFFT fft(48000, n);
        fft.SetWindow(cFFT::Hann);
        const cNoteTable notes(442.0);
        for (int note : {0, 13, 26, 38}) {
            SCOPED_TRACE(std::to_string(n) + " points, bar " + std::to_string(note) + " semitones above A2");
            const signals::Bar bar = signals::MarimbaBar(note, n, 55.0, 2000u + static_cast<uint32_t>(note));
            const std::vector<double> start(bar.capture.begin(),
                                            bar.capture.begin() + n / 10 + cAnalysis::kProvisionalLength);
            cAnalysis analysis;
            analysis.m_fineFrequency = true;
            analysis.RunProvisional(start, fft, notes);
            for (const Partial& p : bar.partials) {
                if (p.frequency <= cPeakDetector::kDefaultSpan * binWidth || p.frequency >= 20000.0)
                    continue;
                const cPartial* row = RowOf(analysis, p, binWidth);
                ASSERT_NE(row, nullptr) << p.frequency << " Hz not found";
                EXPECT_LE(std::fabs(Cents(row->frequency, p.frequency)), 0.05) << p.frequency << " Hz";
            }
            EXPECT_EQ(Strays(analysis, bar.partials, binWidth), 0);

            analysis.Run(bar.capture, fft, notes);
            const cAnalysis fresh = Read(bar.capture, n, cFFT::Hann, true);
            ASSERT_EQ(analysis.m_partials.size(), fresh.m_partials.size());
            for (std::size_t k = 0; k < fresh.m_partials.size(); ++k) {
                EXPECT_EQ(analysis.m_partials[k].frequency, fresh.m_partials[k].frequency);
                EXPECT_EQ(analysis.m_partials[k].decaySeconds, fresh.m_partials[k].decaySeconds);
            }
        }
    }
}

// Without fine frequency there is no fit to read a part with, and with fewer samples than
// the part there is no part: no provisional rows, and none left from the last reading.
TEST(ProvisionalReading, NoneWithoutFineFrequencyOrSamplesEnough)
{
    const uint32_t n = 65536;
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const signals::Bar bar = signals::MarimbaBar(20, n, 55.0, 7u);
    const std::vector<double> enough(bar.capture.begin(), bar.capture.begin() + n / 10 + cAnalysis::kProvisionalLength);
    const std::vector<double> tooFew(bar.capture.begin(), bar.capture.begin() + cAnalysis::kProvisionalLength - 1);
    const struct
    {
        const char* name;
        bool fine;
        const std::vector<double>& start;
    } cases[] = {{"without fine frequency", false, enough}, {"too few samples", true, tooFew}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cAnalysis analysis;
        analysis.m_fineFrequency = true;
        analysis.Run(bar.capture, fft, notes);
        ASSERT_FALSE(analysis.m_partials.empty());
        analysis.m_fineFrequency = c.fine;
        analysis.RunProvisional(c.start, fft, notes);
        EXPECT_TRUE(analysis.m_partials.empty());
    }
}
