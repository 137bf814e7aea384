// Readings shown as at the reference temperature, by the coefficient of the bar's material.
#include "dsp/BarModel.h"
#include "dsp/Reader.h"
#include "dsp/ReadingSettings.h"
#include "dsp/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Looks a material up by its exact name and returns a reference into kBarMaterials. An unknown
// name throws, so a misspelt one fails the test instead of passing with some other coefficient.
const cBarMaterial& Material(const std::string& name)
{
    for (const cBarMaterial& m : kBarMaterials)
        if (name == m.name)
            return m;
    throw std::invalid_argument(name);
}

// One full reading of a capture with a reader of its own, so no state carries over between the
// readings a test compares. The partials are copied out before the reader goes.
std::vector<cPartial> Read(const std::vector<double>& capture, const cReadingSettings& settings)
{
    cReader reader(settings);
    reader.Read(capture);
    return reader.m_analysis.m_partials;
}

// The transform is as long as the capture Bar makes, 131072 samples. No temperature or coefficient
// is set here, so a reading with these settings alone serves as the unconverted baseline.
cReadingSettings Fine()
{
    cReadingSettings settings;
    settings.fftSize = 131072;
    settings.fineFrequency = true;
    return settings;
}

// Three partials close to 1 : 4 : 10 over 349.2 Hz, the higher ones dying away faster. The tests
// read the same capture with different settings, so a difference between two readings comes from
// the settings alone.
std::vector<double> Bar()
{
    return signals::Strike({{349.2, 0.3, 6.0}, {1396.9, 0.1, 15.0}, {3492.0, 0.05, 30.0}}, 131072, 70.0, 5);
}

TEST(TemperatureConversion, EachPartialMovesByTheBarsDriftBetweenTheTwoTemperatures)
{
    const std::vector<double> capture = Bar();
    const std::vector<cPartial> plain = Read(capture, Fine());
    ASSERT_EQ(plain.size(), 3u);
    struct Case
    {
        const char* material;
        double measured, reference;
        double cents;  // how much higher the reading is shown
    };
    const double rosewood = Material("Palisander").centsPerDegree;
    EXPECT_EQ(rosewood, -0.9);
    EXPECT_EQ(Material("Aluminium").centsPerDegree, -0.42);
    // The shift is the coefficient times (reference - measured). For the first row that is -0.9 *
    // (20 - 30) = 9 cents; for the last, -0.9 * (50 + 20) = -63.
    const Case cases[] = {
        // Warm, the bar sounds low: as at 20 °C it reads higher.
        {"Palisander", 30.0, 20.0, 9.0},
        {"Padouk", 10.0, 20.0, -9.0},
        {"Ahorn", 17.5, 20.0, -2.25},
        {"Aluminium", 30.0, 20.0, 4.2},
        {"Palisander", 20.0, 25.0, -4.5},
        {"Palisander", -20.0, 50.0, -63.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.material) + " " + std::to_string(c.measured) + " -> " + std::to_string(c.reference));
        cReadingSettings settings = Fine();
        settings.temperature = c.measured;
        settings.referenceTemperature = c.reference;
        settings.centsPerDegree = Material(c.material).centsPerDegree;
        // An empty text means the settings are accepted, so the extreme temperatures of the last
        // case are within the permitted range.
        ASSERT_EQ(settings.Check(), "");
        EXPECT_NEAR(settings.TemperatureCents(), c.cents, 1e-12);
        const std::vector<cPartial> warm = Read(capture, settings);
        ASSERT_EQ(warm.size(), plain.size());
        for (std::size_t k = 0; k < warm.size(); ++k) {
            const cPartial& a = plain[k];
            const cPartial& b = warm[k];
            // Both readings come from one capture, so the error of the frequency estimate cancels
            // and the tolerance can be tiny. A shift of 9 cents takes 349.2 Hz to about 351.02 Hz.
            EXPECT_NEAR(1200.0 * std::log2(b.frequency / a.frequency), c.cents, 1e-9) << k;
            // A note further where the shift crosses the middle between two.
            EXPECT_NEAR(std::remainder(b.cents - a.cents - c.cents, 100.0), 0.0, 1e-9)
                << "named from the frequency shown, " << k;
            // The text must be made from the converted frequency; one written before the
            // conversion would show the old value beside the new number.
            EXPECT_EQ(b.frequencyText, [&] {
                char text[32];
                std::snprintf(text, sizeof text, "%4.2f Hz", b.frequency);
                return std::string(text);
            }());
            EXPECT_EQ(b.decaySeconds, a.decaySeconds) << "time is no temperature's";
        }
    }
}

// What the reading against a target says moves with it: a bar tuned at 30 °C is 9 cents
// flat of its note as at 20 °C.
TEST(TemperatureConversion, TheTargetsDeviationIsThatAtTheReferenceTemperature)
{
    const std::vector<double> capture = Bar();
    cReadingSettings settings = Fine();
    settings.targetRatios = {1.0, 4.0, 10.0};
    settings.intendedNote = 349.2;
    const std::vector<cPartial> plain = Read(capture, settings);
    settings.temperature = 30.0;
    settings.centsPerDegree = -0.9;
    const std::vector<cPartial> warm = Read(capture, settings);
    ASSERT_EQ(warm.size(), plain.size());
    int answered = 0;
    for (std::size_t k = 0; k < warm.size(); ++k) {
        // The shift must not change which target a partial answers, or the two deviations compared
        // below would belong to different targets.
        ASSERT_EQ(warm[k].targetRatio, plain[k].targetRatio);
        if (warm[k].targetRatio == 0.0)
            continue;
        // Counted because the loop skips rows without a target: if none were answered, it would
        // pass without comparing anything.
        ++answered;
        EXPECT_NEAR(warm[k].targetCents - plain[k].targetCents, 9.0, 1e-9) << k;
    }
    EXPECT_EQ(answered, 3);
}

// No temperature, no coefficient, or the temperature at the reference: every partial the
// very bits it was without.
TEST(TemperatureConversion, NothingToConvertLeavesEveryBit)
{
    const std::vector<double> capture = Bar();
    // Both ways of finding the frequency are covered, as each could pick up a rounding step of its
    // own.
    for (const bool fine : {false, true}) {
        cReadingSettings base = Fine();
        base.fineFrequency = fine;
        const std::vector<cPartial> plain = Read(capture, base);
        cReadingSettings noCoefficient = base;
        noCoefficient.temperature = 31.0;
        cReadingSettings noTemperature = base;
        noTemperature.centsPerDegree = -0.9;
        noTemperature.referenceTemperature = 25.0;
        // Relies on the default reference being 20 degrees, since only the measured temperature is
        // set here.
        cReadingSettings atReference = base;
        atReference.temperature = 20.0;
        atReference.centsPerDegree = -0.9;
        for (const cReadingSettings& settings : {noCoefficient, noTemperature, atReference}) {
            EXPECT_EQ(settings.TemperatureCents(), 0.0);
            const std::vector<cPartial> read = Read(capture, settings);
            ASSERT_EQ(read.size(), plain.size());
            for (std::size_t k = 0; k < read.size(); ++k) {
                // Compared exactly, not within a tolerance: even a harmless-looking round trip
                // through cents could change the last bits.
                EXPECT_EQ(read[k].frequency, plain[k].frequency);
                EXPECT_EQ(read[k].beatHz, plain[k].beatHz);
                EXPECT_EQ(read[k].frequencyText, plain[k].frequencyText);
            }
        }
    }
}

// The mains is no bar: its hum is told at the frequencies it had, and stays there.
TEST(TemperatureConversion, TheHumKeepsItsFrequency)
{
    std::vector<double> capture = signals::Strike({{349.2, 0.2, 8.0}, {1396.9, 0.1, 20.0}}, 131072, 80.0, 9);
    for (std::size_t i = 0; i < capture.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        for (const auto& [f, amplitude] : {std::pair{50.0, 0.02}, {150.0, 0.01}, {950.0, 0.01}})
            capture[i] += amplitude * std::sin(2.0 * M_PI * f * t + 0.3);
        // Quantised again after the hum is added, so that the sum lies on the sample grid and not
        // just the strike.
        capture[i] = signals::Quantise(capture[i]);
    }
    cReadingSettings settings = Fine();
    // Moved along with the bar by these 18 cents, 50 Hz would read 50.52 and 950 Hz about 959.9,
    // far outside the 0.05 Hz allowed below.
    settings.temperature = 40.0;  // 18 cents: beyond what the mains drifts
    settings.centsPerDegree = -0.9;
    cReader reader(settings);
    reader.Read(capture);
    EXPECT_EQ(reader.m_analysis.m_humHz, 50.0);
    std::vector<double> hum, bar;
    // Splits the rows by kind but keeps their order; the indices below rely on rows that ascend in
    // frequency.
    for (const cPartial& p : reader.m_analysis.m_partials)
        (p.hum ? hum : bar).push_back(p.frequency);
    ASSERT_EQ(hum.size(), 3u);
    EXPECT_NEAR(hum[0], 50.0, 0.05);
    EXPECT_NEAR(hum[1], 150.0, 0.05);
    EXPECT_NEAR(hum[2], 950.0, 0.05);
    ASSERT_EQ(bar.size(), 2u);
    // Measured against the frequency put into the capture, not against a second reading, so the
    // estimate's own error counts and the tolerance is wider than in the tests above.
    EXPECT_NEAR(1200.0 * std::log2(bar[0] / 349.2), 18.0, 0.1);
    EXPECT_NEAR(1200.0 * std::log2(bar[1] / 1396.9), 18.0, 0.1);
}

TEST(TemperatureConversion, TheStatusSaysAtWhichTemperatureWithADecimalComma)
{
    struct Case
    {
        double measured, reference, coefficient;
        const char* text;
    };
    // Whole degrees lose their decimal, and -0.04 rounds to 0 without keeping its minus sign.
    // Without a measured temperature there is no text at all; with one but a zero coefficient, the
    // text says that nothing was converted.
    const Case cases[] = {
        {cReadingSettings::kNoTemperature, 20.0, -0.9, ""},
        {17.5, 20.0, -0.9, "bei 20 \u00b0C (gemessen 17,5 \u00b0C)"},
        {-3.5, 21.5, -0.42, "bei 21,5 \u00b0C (gemessen -3,5 \u00b0C)"},
        {-0.04, 20.0, -0.9, "bei 20 \u00b0C (gemessen 0 \u00b0C)"},
        {17.5, 20.0, 0.0, "gemessen 17,5 \u00b0C, nicht umgerechnet: kein Stabmaterial"},
    };
    for (const Case& c : cases) {
        cReadingSettings settings;
        settings.temperature = c.measured;
        settings.referenceTemperature = c.reference;
        settings.centsPerDegree = c.coefficient;
        EXPECT_EQ(settings.TemperatureText(), c.text);
    }
}

}  // namespace
