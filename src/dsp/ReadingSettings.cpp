/*
 * Tests reading settings value by value and turns a room temperature into cents and German text.
 * Check runs the single tests in a fixed order and returns the message of the first that fails.
 * Most tests take a double, so a number can be tested before it is narrowed to its field's type,
 * and NaN fails each of them.
 */
#include "dsp/ReadingSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool cReadingSettings::IsFftSize(double size)
{
    for (uint32_t n = kSmallestFftSize; n <= kLargestFftSize; n *= 2) {
        if (size == n)
            return true;
    }
    return false;
}

bool cReadingSettings::IsSampleRate(double rate)
{
    // The upper bound also keeps out infinity, which equals its own floor.
    return rate >= 1.0 && rate <= kHighestSampleRate && rate == std::floor(rate);
}

bool cReadingSettings::IsDeviceRate(double rate)
{
    for (uint32_t r : kDeviceRates) {
        if (rate == r)
            return true;
    }
    return false;
}

bool cReadingSettings::IsWindow(double window)
{
    // The indices of kWindowNames; 0.5 is refused, not cut down to 0.
    return window == 0.0 || window == 1.0 || window == 2.0;
}

bool cReadingSettings::IsReferencePitch(double hz)
{
    return hz >= kLowestReferencePitch && hz <= kHighestReferencePitch;
}

bool cReadingSettings::IsLevelFloor(double db)
{
    if (db == kNoLevelFloor)
        return true;
    for (double floor : kLevelFloors) {
        if (db == floor)
            return true;
    }
    return false;
}

bool cReadingSettings::AreTargetRatios(const std::vector<double>& ratios)
{
    if (ratios.empty())
        return true;
    if (ratios.size() > kMaxTargetRatios || ratios.front() != 1.0)
        return false;
    for (std::size_t k = 1; k < ratios.size(); ++k) {
        // Negated so that NaN fails too. Equal neighbours are refused, as in 1, 4, 4; infinity
        // would pass as a rise, hence the second test.
        if (!(ratios[k] > ratios[k - 1]) || !std::isfinite(ratios[k]))
            return false;
    }
    return true;
}

bool cReadingSettings::IsIntendedNote(double hz)
{
    return hz == 0.0 || (hz > 0.0 && hz <= kHighestSampleRate);
}

bool cReadingSettings::IsClockPpm(double ppm)
{
    return std::fabs(ppm) <= kLargestClockPpm;
}

bool cReadingSettings::AreBarModes(const std::vector<cBarMode>& modes)
{
    if (modes.size() > kMaxBarModes)
        return false;
    for (const cBarMode& mode : modes) {
        // kMaxBarModes bounds the order of a mode as well as the length of the list.
        if (mode.kind < cBarMode::Bending || mode.kind > cBarMode::Lateral || mode.order < 1 ||
            mode.order > static_cast<int>(kMaxBarModes) || !(mode.ratio > 0.0) || !std::isfinite(mode.ratio))
            return false;
    }
    return true;
}

bool cReadingSettings::IsTemperature(double celsius)
{
    return celsius >= kLowestTemperature && celsius <= kHighestTemperature;
}

bool cReadingSettings::IsCentsPerDegree(double cents)
{
    return std::fabs(cents) <= kLargestCentsPerDegree;
}

double cReadingSettings::TemperatureCents() const
{
    // kNoTemperature is infinity and has to be caught before the subtraction, which would give
    // infinite cents, or NaN with a coefficient of 0.
    if (temperature == kNoTemperature || centsPerDegree == 0.0)
        return 0.0;
    // A bar of -1 cent per degree struck at 25 °C with a reference of 20 °C sounds 5 cents low,
    // and -(-1) * 5 raises it by 5.
    return -centsPerDegree * (temperature - referenceTemperature);
}

std::string cReadingSettings::Celsius(double celsius)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", celsius);
    std::string number = text;
    // Whatever mark the C library's locale gave it.
    std::replace(number.begin(), number.end(), ',', '.');
    // Needs the point restored above: "20.0" becomes "20", while "17.5" stays and gets its comma
    // below.
    if (number.size() >= 2 && number.compare(number.size() - 2, 2, ".0") == 0)
        number.resize(number.size() - 2);
    std::replace(number.begin(), number.end(), '.', ',');
    // -0.04 prints as "-0.0" and is cut to "-0", which is shown without the sign.
    return number == "-0" ? "0 \u00b0C" : number + " \u00b0C";
}

std::string cReadingSettings::TemperatureText() const
{
    if (temperature == kNoTemperature)
        return {};
    // With the test above, the same two conditions as in TemperatureCents, so the text speaks of a
    // conversion only where one applies.
    if (centsPerDegree == 0.0)
        return "gemessen " + Celsius(temperature) + ", nicht umgerechnet: kein Stabmaterial";
    return "bei " + Celsius(referenceTemperature) + " (gemessen " + Celsius(temperature) + ")";
}

std::string cReadingSettings::Check() const
{
    if (!IsSampleRate(sampleRate))
        return "Die Abtastrate " + std::to_string(sampleRate) + " Hz ist keine, die gelesen wird.";
    if (!IsFftSize(fftSize))
        return "Die FFT-Größe " + std::to_string(fftSize) + " ist keine der Größen 2048, 4096, … 1048576.";
    if (!IsWindow(window))
        return "Das FFT-Fenster " + std::to_string(window) + " gibt es nicht.";
    if (!IsReferencePitch(referencePitch))
        return "Der Kammerton liegt nicht zwischen 400 und 480 Hz.";
    if (!AreTargetRatios(targetRatios))
        return "Das Stimmziel ist keine aufsteigende Liste von Verhältnissen, die mit 1 beginnt.";
    if (!IsLevelFloor(levelFloor))
        return "Der Mindestpegel ist keiner von 20, 40, 60 dB.";
    if (!IsIntendedNote(intendedNote))
        return "Der Sollton hat keine Frequenz, die gelesen wird.";
    if (!IsClockPpm(clockPpm))
        return "Die Uhrkorrektur liegt nicht zwischen -2000 und +2000 ppm.";
    if (!AreBarModes(barModes))
        return "Die vorhergesagten Eigenschwingungen des Stabs sind keine Liste von Art, Ordnung und Verhältnis.";
    // The infinity that means no temperature would fail IsTemperature, so it is let through here;
    // the reference temperature has no such exception.
    if (temperature != kNoTemperature && !IsTemperature(temperature))
        return "Die Raumtemperatur liegt nicht zwischen -20 und 50 \u00b0C.";
    if (!IsTemperature(referenceTemperature))
        return "Die Bezugstemperatur liegt nicht zwischen -20 und 50 \u00b0C.";
    if (!IsCentsPerDegree(centsPerDegree))
        return "Der Temperaturbeiwert liegt nicht zwischen -5 und +5 Cent je Grad.";
    return {};
}

bool cReadingSettings::operator==(const cReadingSettings& other) const
{
    // Compares exactly; two sets without a temperature match, since infinity equals itself. A
    // field left out here would let differing settings pass as equal.
    return sampleRate == other.sampleRate && fftSize == other.fftSize && window == other.window &&
           referencePitch == other.referencePitch && targetRatios == other.targetRatios &&
           fineFrequency == other.fineFrequency && levelFloor == other.levelFloor &&
           intendedNote == other.intendedNote && clockPpm == other.clockPpm && barModes == other.barModes &&
           barEOverGMeasured == other.barEOverGMeasured && temperature == other.temperature &&
           referenceTemperature == other.referenceTemperature && centsPerDegree == other.centsPerDegree;
}
