/*
 * Checks how readings are put right for a device whose sample clock is off, and how that error is
 * found from a reference tone. The correction tests synthesise a strike at a displaced sample
 * rate, read it through cReader with and without clockPpm, and compare the rows. The calibration
 * tests need no audio: typed text goes through ParseReference, Start sets the expected pitch, and
 * Take turns hand-made partials into a ppm value or a refusal. The last test covers the wording
 * shown for a correction.
 */
#include "dsp/ClockCalibration.h"
#include "dsp/Reader.h"
#include "dsp/ReadingSettings.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// A bar struck in front of a device whose clock runs `ppm` millionths fast: the samples it
// delivers as 48 kHz are taken at 48000 * (1 + ppm * 1e-6) per second.
std::vector<double> StrikeOnClock(const std::vector<signals::Partial>& partials, double ppm, std::size_t n)
{
    const double rate = 48000.0 * (1.0 + ppm * 1e-6);
    // The fixed seed gives the same noise on every call, so a deviation comes from the clock or
    // the reading and not from chance.
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, 1e-5);
    // The first tenth holds noise alone, as before a trigger: 6553 samples of 65536. Time in the
    // partials counts from here, so each starts at its full amplitude.
    const std::size_t trigger = n / 10;
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = gauss(random);
        if (i >= trigger) {
            const double t = static_cast<double>(i - trigger) / rate;
            for (const signals::Partial& p : partials)
                v += p.amplitude * std::exp(-p.decay * t) * std::sin(2.0 * M_PI * p.frequency * t + 0.4);
        }
        x[i] = signals::Quantise(v);
    }
    return x;
}

// Positive when f lies above the reference; both must be above zero. A clock 300 ppm fast gives
// Cents(1.0, 1.0003), about -0.52: the tone reads low.
double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

TEST(ClockCorrection, PutsTheFrequenciesOfAFastOrSlowClockRight)
{
    const std::vector<signals::Partial> bar = {{440.0, 0.5, 2.0}, {1760.0, 0.25, 5.0}, {4400.0, 0.1, 8.0}};
    for (double ppm : {-1800.0, -300.0, 37.0, 300.0, 1999.0}) {
        SCOPED_TRACE(ppm);
        const std::vector<double> capture = StrikeOnClock(bar, ppm, 65536);
        cReadingSettings settings;
        settings.referencePitch = 440.0;
        settings.fineFrequency = true;
        cReader raw(settings);
        // Read before clockPpm is set below, so these rows are uncorrected.
        raw.Read(capture);
        settings.clockPpm = ppm;
        cReader corrected(settings);
        corrected.Read(capture);

        const std::vector<cPartial>& before = raw.m_analysis.m_partials;
        const std::vector<cPartial>& after = corrected.m_analysis.m_partials;
        // Asserted rather than expected, because the loop below indexes both row lists by the
        // bar's partials.
        ASSERT_EQ(after.size(), bar.size());
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t k = 0; k < bar.size(); ++k) {
            // Uncorrected, each partial is off by the clock; corrected, within the fine reading's
            // hundredths of a cent; and by the one factor, to the bit.
            EXPECT_NEAR(Cents(before[k].frequency, bar[k].frequency), Cents(1.0, 1.0 + ppm * 1e-6), 0.02) << k;
            EXPECT_NEAR(Cents(after[k].frequency, bar[k].frequency), 0.0, 0.02) << k;
            // Exact equality holds only while the correction is one multiplication by this same
            // factor. An equivalent form such as f + f * ppm * 1e-6 may round differently and
            // fail.
            EXPECT_EQ(after[k].frequency, before[k].frequency * (1.0 + ppm * 1e-6)) << k;
            // The deviation must be worked out from the corrected frequency, so the correction has
            // to come before the note table is asked.
            EXPECT_EQ(after[k].cents, corrected.m_noteTable->Cents(after[k].frequency, after[k].note)) << k;
            EXPECT_EQ(after[k].decaySeconds, before[k].decaySeconds) << k;
        }
        EXPECT_EQ(after[0].noteText, "A4");
        EXPECT_EQ(after[0].frequencyText, "440.00 Hz");
        // Compared from the second character on, as the tiny remainder may round to zero from
        // either side.
        EXPECT_EQ(after[0].centText.substr(1), "0.00 Cent") << after[0].centText;
    }
}

TEST(ClockCorrection, ZeroLeavesEveryReadingAsItWas)
{
    // Coarse and fine, with a target on the bench and without: the same bits as a reader
    // that never heard of a clock.
    const std::vector<double> capture = signals::Make(signals::Kind::StruckBar, 65536);
    for (bool fine : {false, true}) {
        // clockPpm is left alone here, so its default is what must change nothing.
        cReadingSettings settings;
        settings.fineFrequency = fine;
        settings.targetRatios = {1.0, 4.0, 10.0};
        cReader reader(settings);
        reader.Read(capture);
        // The bare analysis repeats by hand what the reader takes from its default settings: 65536
        // points, a Hann window and a pitch of 442 Hz. Changing one of those defaults means
        // changing it here too.
        cFFT fft(48000, 65536);
        fft.SetWindow(cFFT::Hann);
        cAnalysis analysis;
        analysis.m_fineFrequency = fine;
        analysis.m_targetRatios = settings.targetRatios;
        analysis.Run(capture, fft, cNoteTable(442.0));
        ASSERT_EQ(reader.m_analysis.m_partials.size(), analysis.m_partials.size());
        ASSERT_FALSE(analysis.m_partials.empty());
        for (std::size_t k = 0; k < analysis.m_partials.size(); ++k) {
            const cPartial& a = reader.m_analysis.m_partials[k];
            const cPartial& b = analysis.m_partials[k];
            // Compares the bits, which is stricter than ==: that would let -0.0 pass for 0.0.
            EXPECT_EQ(std::memcmp(&a.frequency, &b.frequency, sizeof(double)), 0) << k;
            EXPECT_EQ(a.centText, b.centText);
            EXPECT_EQ(a.targetCentText, b.targetCentText);
        }
    }
}

TEST(ClockCorrection, HumIsStillToldOnAClockFarOff)
{
    // The mains hum at 50, 150 and 950 Hz through a clock 2000 ppm fast: in the samples at
    // 50 / 1.002 Hz and its multiples, which the corrected reading names 50, 150 and 950 Hz.
    const double ppm = 2000.0;
    std::vector<double> capture = StrikeOnClock({{349.2, 0.2, 8.0}, {1396.9, 0.1, 20.0}}, ppm, 131072);
    for (std::size_t i = 0; i < capture.size(); ++i) {
        // Time runs from the first sample and not from the strike, so the hum is already there
        // before the bar sounds.
        const double t = static_cast<double>(i) / (48000.0 * (1.0 + ppm * 1e-6));
        for (const auto& [f, amplitude] : {std::pair{50.0, 0.02}, {150.0, 0.01}, {950.0, 0.01}})
            capture[i] += amplitude * std::sin(2.0 * M_PI * f * t + 0.3);
        capture[i] = signals::Quantise(capture[i]);
    }
    cReadingSettings settings;
    // A bin is 48000 / 131072 = 0.37 Hz wide. Uncorrected, the 950 Hz hum lies at 948.1 Hz, some
    // five bins low, so a search at exact mains multiples would miss it.
    settings.fftSize = 131072;
    settings.fineFrequency = true;
    settings.clockPpm = ppm;
    cReader reader(settings);
    reader.Read(capture);
    EXPECT_EQ(reader.m_analysis.m_humHz, 50.0);
    std::vector<double> hum;
    for (const cPartial& p : reader.m_analysis.m_partials) {
        if (p.hum)
            hum.push_back(std::round(p.frequency));
    }
    // Equality of the whole list also proves that neither partial of the strike is marked as hum.
    EXPECT_EQ(hum, (std::vector<double>{50.0, 150.0, 950.0}));
}

TEST(ClockCalibration, ReadsTheReferenceAsTyped)
{
    struct Case
    {
        const char* typed;
        bool taken;
        double hz;
    };
    // Comma and point both serve as the decimal sign, but only one may appear, so there is no
    // grouping of thousands. Both limits, 100 and 10000, are included. Forms that strtod would
    // accept, such as 4.4e2, nan and inf, are refused.
    const Case cases[] = {
        {"440,000", true, 440.0},     {"440.000", true, 440.0},   {"440", true, 440.0},
        {" 442,5 Hz ", true, 442.5},  {"1046,502", true, 1046.502}, {"100", true, 100.0},
        {"10000", true, 10000.0},     {"99,999", false, 0.0},     {"10000,1", false, 0.0},
        {"", false, 0.0},             {"Hz", false, 0.0},         {"abc", false, 0.0},
        {"440,0,0", false, 0.0},      {"4.40,0", false, 0.0},     {"-440", false, 0.0},
        {"4.4e2", false, 0.0},        {"nan", false, 0.0},        {"inf", false, 0.0},
        {"440 Hz Hz", false, 0.0},    {".", false, 0.0},          {"1.000.000", false, 0.0},
    };
    for (const Case& c : cases) {
        // A value no case expects, to show that a refused entry leaves the caller's frequency
        // untouched.
        double hz = -1.0;
        std::string refusal;
        EXPECT_EQ(cClockCalibration::ParseReference(c.typed, hz, refusal), c.taken) << c.typed;
        if (c.taken) {
            EXPECT_EQ(hz, c.hz) << c.typed;
            EXPECT_EQ(refusal, "") << c.typed;
        } else {
            EXPECT_EQ(hz, -1.0) << c.typed;
            EXPECT_FALSE(refusal.empty()) << c.typed;
        }
    }
    std::string refusal;
    double hz = 0.0;
    // 50 is a number but out of range, so it gets another message than a word does. The string is
    // reused below, so each refusal must replace the last one.
    cClockCalibration::ParseReference("50", hz, refusal);
    EXPECT_EQ(refusal, "Die Frequenz des Bezugstons muss zwischen 100 und 10000 Hz liegen.");
    cClockCalibration::ParseReference("vierhundert", hz, refusal);
    EXPECT_EQ(refusal, "\u201evierhundert\u201c ist keine Frequenz. Bitte die Frequenz des Bezugstons in Hz "
                       "eingeben, z. B. 440,000.");
}

TEST(ClockCalibration, TakesTheStrongestToneWithinWhatAClockCanBeOff)
{
    auto partial = [](double hz, double magnitude, bool hum = false) {
        cPartial p;
        p.frequency = hz;
        p.peak.magnitude = magnitude;
        p.hum = hum;
        return p;
    };
    struct Case
    {
        const char* what;
        std::vector<cPartial> partials;
        bool taken;
        double ppm;
        const char* said;
    };
    // The result is (reference / heard - 1) in millionths, rounded to a tenth: 440 / 439.9 gives
    // 227.3, and 1 / 1.0003 gives -299.9 rather than -300. With 442 Hz strongest, the weaker 440
    // Hz is not taken in its place. The last case is 2010 ppm off.
    const Case cases[] = {
        {"slow clock reads high", {partial(440.0 * 1.0003, 1.0)}, true, -299.9, ""},
        {"fast clock reads low", {partial(440.0 / 1.0003, 1.0)}, true, 300.0, ""},
        {"the strongest of several", {partial(220.0, 0.2), partial(439.9, 1.0), partial(1760.0, 0.5)}, true, 227.3, ""},
        {"hum is never the reference", {partial(50.0, 5.0, true), partial(440.0, 1.0)}, true, 0.0, ""},
        {"nothing heard", {}, false, 0.0, "Kein Ton"},
        {"only hum", {partial(50.0, 5.0, true)}, false, 0.0, "Kein Ton"},
        {"another tone", {partial(442.0, 1.0), partial(440.0, 0.1)}, false, 0.0, "Der stärkste Ton liegt bei 442,000 Hz, 7,9 Cent neben 440,000 Hz"},
        {"just beyond", {partial(440.0 / 1.00201, 1.0)}, false, 0.0, "Der stärkste Ton"},
    };
    for (const Case& c : cases) {
        cClockCalibration calibration;
        EXPECT_FALSE(calibration.Calibrating());
        calibration.Start(440.0);
        EXPECT_TRUE(calibration.Calibrating());
        double ppm = -1.0;
        std::string refusal;
        EXPECT_EQ(calibration.Take(c.partials, ppm, refusal), c.taken) << c.what;
        // Refused, the next strike is waited for.
        EXPECT_EQ(calibration.Calibrating(), !c.taken) << c.what;
        // For a refusal, rfind from position 0 can match only at the start, so said need hold just
        // the opening words.
        if (c.taken)
            EXPECT_EQ(ppm, c.ppm) << c.what;
        else
            EXPECT_EQ(refusal.rfind(c.said, 0), 0u) << c.what << ": " << refusal;
    }
}

TEST(ClockCalibration, SaysTheCorrectionWithItsSign)
{
    // Only an exact zero gives no text. 0.2 rounds to 0 but still shows +0, so a correction in
    // force stays visible.
    const std::pair<double, const char*> cases[] = {
        {0.0, ""}, {37.0, "Uhr +37 ppm"}, {-37.0, "Uhr -37 ppm"}, {299.96, "Uhr +300 ppm"}, {-2000.0, "Uhr -2000 ppm"},
        {0.2, "Uhr +0 ppm"}};
    for (const auto& [ppm, text] : cases)
        EXPECT_EQ(cClockCalibration::Text(ppm), text) << ppm;
    EXPECT_EQ(cClockCalibration::ReferenceText(440.0), "440,000 Hz");
}

} // namespace
