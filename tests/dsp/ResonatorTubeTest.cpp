#include "dsp/ResonatorTube.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Worked by hand: c = 331.3 + 0.606 T m/s, length = c / 4f less 0.6133 times the radius.
TEST(ResonatorTube, LengthIsAQuarterWavelengthLessTheEndCorrection)
{
    struct Case
    {
        double frequency, diameter, celsius, length;
    };
    const Case cases[] = {
        {440.0, 50.0, 20.0, 179.7925},                  // 343.42 / 1760 m less 15.3325 mm
        {261.6255653005986, 80.0, 0.0, 292.0463890609}, // C4 at 440 Hz
        {525.6295448312027, 40.0, -20.0, 139.5424376814}, // C5 at 442 Hz
    };
    for (const Case& c : cases) {
        const double length = cResonatorTube::Length(c.frequency, c.diameter, c.celsius);
        EXPECT_NEAR(length, c.length, 1e-6) << c.frequency << " Hz";
        EXPECT_NEAR(cResonatorTube::Frequency(length, c.diameter, c.celsius), c.frequency, 1e-9);
    }
}

// A tube cut at one temperature goes sharp by about 3 cents a degree as the air warms.
TEST(ResonatorTube, WarmerAirRaisesACutTubeByAboutThreeCentsADegree)
{
    const double length = cResonatorTube::Length(440.0, 50.0, 20.0);
    auto centsPerDegree = [&](double celsius) {
        return 1200.0 * std::log2(cResonatorTube::Frequency(length, 50.0, celsius + 0.5) /
                                  cResonatorTube::Frequency(length, 50.0, celsius - 0.5));
    };
    EXPECT_NEAR(centsPerDegree(20.0), 3.05, 0.01);
    for (double celsius = -20.0; celsius <= 50.0; celsius += 10.0) {
        EXPECT_GT(centsPerDegree(celsius), 2.85) << celsius << " °C";
        EXPECT_LT(centsPerDegree(celsius), 3.35) << celsius << " °C";
    }
    EXPECT_NEAR(1200.0 * std::log2(cResonatorTube::Frequency(length, 50.0, 30.0) / 440.0), 30.28, 0.01);
}

} // namespace
