#pragma once

#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/ResonatorTube.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Everything that decides how a capture is read: the live window, a recording, a stored
// strike and the command line each read through one of these. The values the program
// offers are named here once, and Check is the one test of them that every reader of
// outside input (the settings file, a project file, the command line) applies.
struct cReadingSettings
{
    static constexpr uint32_t kSmallestFftSize = 2048;
    static constexpr uint32_t kLargestFftSize = 1048576;
    static constexpr double kLowestReferencePitch = 400.0;
    static constexpr double kHighestReferencePitch = 480.0;
    static constexpr double kNoLevelFloor = cAnalysis::kNoLevelFloor;
    // dB below the strongest peak; kNoLevelFloor leaves every peak in.
    static constexpr std::array<double, 3> kLevelFloors = {60.0, 40.0, 20.0};
    // The rates a capture device is asked for.
    static constexpr std::array<uint32_t, 12> kDeviceRates = {
        8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000, 176400, 192000, 352800, 384000};
    // A recording may have any rate up to this one.
    static constexpr uint32_t kHighestSampleRate = 1000000;
    // Indexed by cFFT::WindowType.
    static constexpr std::array<const char*, 3> kWindowNames = {"rectangular", "hanning", "hamming"};
    static constexpr std::size_t kMaxTargetRatios = 8;
    // A sound card's clock is off by well under a tenth of a percent; beyond this, the
    // number is no clock's deviation.
    static constexpr double kLargestClockPpm = 2000.0;
    // No temperature given: nothing is converted.
    static constexpr double kNoTemperature = std::numeric_limits<double>::infinity();
    // Room temperatures, °C, the same for the bar and the air in its resonator.
    static constexpr double kLowestTemperature = cResonatorTube::kLowestTemperature;
    static constexpr double kHighestTemperature = cResonatorTube::kHighestTemperature;
    static constexpr double kReferenceTemperature = cResonatorTube::kRoomTemperature;
    // Woods drift by about a cent per degree and metals by half that; beyond this no bar does.
    static constexpr double kLargestCentsPerDegree = 5.0;

    uint32_t sampleRate = 48000;
    uint32_t fftSize = 65536;
    int32_t window = cFFT::Hann;
    double referencePitch = 442.0;
    std::vector<double> targetRatios;  // empty: no tuning target
    bool fineFrequency = false;
    double levelFloor = kNoLevelFloor;
    // The intended note of the bar on the bench (Hz), on which the targets hang; 0: none.
    double intendedNote = 0.0;
    // How far the input device's clock runs from its nominal rate, in millionths: its true
    // rate is sampleRate * (1 + clockPpm * 1e-6), and every frequency read is multiplied by
    // the same factor. 0: uncorrected.
    double clockPpm = 0.0;
    // The modes of the bar on the bench as the model predicts them, ratios to its fundamental
    // (cModeNames::Predict); empty: no bar, and no partial is named by its mode. Whether the
    // torsional ones rest on an E/G measured on the bar, or only on its material's.
    std::vector<cBarMode> barModes;
    bool barEOverGMeasured = false;
    // The room's temperature at the strike (°C), and the one every frequency read is shown
    // as at. A bar of a temperature coefficient c (cents per degree) sounds
    // f(T) = f(Tref) * 2^(c * (T - Tref) / 1200), so each frequency read is multiplied by
    // 2^(-c * (temperature - referenceTemperature) / 1200). The coefficient is the bar's
    // material's; 0, or no temperature: nothing is converted.
    double temperature = kNoTemperature;
    double referenceTemperature = kReferenceTemperature;
    double centsPerDegree = 0.0;

    static bool IsFftSize(double size);
    static bool IsSampleRate(double rate);
    static bool IsDeviceRate(double rate);
    static bool IsWindow(double window);
    static bool IsReferencePitch(double hz);
    static bool IsLevelFloor(double db);
    static bool AreTargetRatios(const std::vector<double>& ratios);
    static bool IsIntendedNote(double hz);
    static bool IsClockPpm(double ppm);
    static bool AreBarModes(const std::vector<cBarMode>& modes);
    static constexpr std::size_t kMaxBarModes = 60;

    // A room temperature the program takes (not kNoTemperature).
    static bool IsTemperature(double celsius);
    static bool IsCentsPerDegree(double cents);

    // The cents each frequency read is raised by to show it as at the reference temperature;
    // 0 where nothing is converted.
    double TemperatureCents() const;
    // What the reading says of the temperature, numbers with a decimal comma: "bei 20 °C
    // (gemessen 17,5 °C)" where it is converted, the temperature given and why it is not
    // where there is no coefficient; empty without a temperature.
    std::string TemperatureText() const;
    // "17,5 °C", "20 °C".
    static std::string Celsius(double celsius);

    // Empty when every value is one the program offers, else a German message naming the
    // first that is not.
    std::string Check() const;

    bool operator==(const cReadingSettings& other) const;
    bool operator!=(const cReadingSettings& other) const { return !(*this == other); }
};
