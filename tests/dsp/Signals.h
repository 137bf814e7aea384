#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Inputs for the bit-for-bit comparisons: what a microphone gives (noise, a struck bar)
// and the textbook cases (a constant, a cosine at a bin centre).
namespace signals {

enum class Kind { Noise, Constant, BinCosine, StruckBar };

inline std::string Name(Kind kind)
{
    switch (kind) {
    case Kind::Noise: return "noise";
    case Kind::Constant: return "constant";
    case Kind::BinCosine: return "cosine at a bin centre";
    case Kind::StruckBar: return "struck bar";
    }
    return "?";
}

// Captured samples lie on the grid s / 32768.
inline double Quantise(double x)
{
    return std::round(std::fmax(-1.0, std::fmin(32767.0 / 32768.0, x)) * 32768.0) / 32768.0;
}

inline std::vector<double> Make(Kind kind, std::size_t n, uint32_t seed = 1)
{
    std::vector<double> x(n);
    uint32_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        switch (kind) {
        case Kind::Noise:
            state = state * 1664525u + 1013904223u;
            x[i] = Quantise((static_cast<double>(state >> 8) / 8388608.0) - 1.0);
            break;
        case Kind::Constant:
            x[i] = 1.0;
            break;
        case Kind::BinCosine:
            x[i] = 0.5 * std::cos(2.0 * M_PI * 100.0 * static_cast<double>(i) / static_cast<double>(n));
            break;
        case Kind::StruckBar: {
            // A bar tuned to 440 Hz with the partials of a marimba bar (1 : 4 : 10).
            double v = 0.0;
            const double partials[] = {440.0, 1760.0, 4400.0};
            for (int p = 0; p < 3; ++p)
                v += std::exp(-t * (2.0 + 3.0 * p)) * std::sin(2.0 * M_PI * partials[p] * t) / (p + 1);
            x[i] = Quantise(0.6 * v);
            break;
        }
        }
    }
    return x;
}

// A name gtest accepts for a parameterised case: letters and digits, the rest as '_'.
inline std::string CaseName(std::string name)
{
    for (char& c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    }
    return name;
}

struct Partial
{
    double frequency;
    double amplitude;
    double decay;  // per second
};

// A capture as the recorder holds it at 48 kHz: a tenth of silence before the trigger,
// then the partials, each dying away from a random phase; white noise `noiseDb` below the
// strongest partial throughout; 16-bit samples.
inline std::vector<double> Strike(const std::vector<Partial>& partials, std::size_t n,
                                  double noiseDb, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> phases;
    double strongest = 0.0;
    for (const Partial& p : partials) {
        phases.push_back(phase(random));
        strongest = std::fmax(strongest, p.amplitude);
    }
    const double noise = strongest * std::pow(10.0, -noiseDb / 20.0);
    const std::size_t trigger = static_cast<std::size_t>(static_cast<float>(n) * 0.1f);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = noise * gauss(random);
        if (i >= trigger) {
            const double t = static_cast<double>(i - trigger) / 48000.0;
            for (std::size_t k = 0; k < partials.size(); ++k) {
                const Partial& p = partials[k];
                v += p.amplitude * std::exp(-p.decay * t) *
                     std::sin(2.0 * M_PI * p.frequency * t + phases[k]);
            }
        }
        x[i] = Quantise(v);
    }
    return x;
}

// A marimba bar as the recorder holds it at 48 kHz, `note` semitones above A2 (110 Hz): its
// partials 1 : 4 : 10, each detuned at random by up to 15 cents; the fundamental dies away
// by 60 dB in 1.5 s at A2 down to 0.5 s at B5 (38 semitones up), the overtones 2.5 and 4
// times faster; a 2 ms click of the mallet at the strike; room noise `noiseDb` below the
// fundamental; a tenth of the capture before the strike; 16-bit samples.
struct Bar
{
    std::vector<Partial> partials;
    std::vector<double> capture;
};

inline Bar MarimbaBar(int note, std::size_t n, double noiseDb, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> detune(-15.0, 15.0);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const double fundamental = 110.0 * std::pow(2.0, note / 12.0);
    const double seconds = 1.5 * std::pow(0.5 / 1.5, note / 38.0);
    const double ln1000 = std::log(1000.0);
    Bar bar;
    const double ratios[] = {1.0, 4.0, 10.0};
    const double amplitudes[] = {0.4, 0.2, 0.1};
    const double faster[] = {1.0, 2.5, 4.0};
    std::vector<double> phases;
    for (int p = 0; p < 3; ++p) {
        const double f = ratios[p] * fundamental * std::pow(2.0, detune(random) / 1200.0);
        bar.partials.push_back({f, amplitudes[p], ln1000 * faster[p] / seconds});
        phases.push_back(phase(random));
    }
    const double noise = amplitudes[0] * std::pow(10.0, -noiseDb / 20.0);
    const std::size_t trigger = n / 10;
    const std::size_t click = 96;  // 2 ms
    bar.capture.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = noise * gauss(random);
        if (i >= trigger) {
            const std::size_t since = i - trigger;
            const double t = static_cast<double>(since) / 48000.0;
            for (std::size_t k = 0; k < bar.partials.size(); ++k) {
                const Partial& p = bar.partials[k];
                v += p.amplitude * std::exp(-p.decay * t) * std::sin(2.0 * M_PI * p.frequency * t + phases[k]);
            }
            if (since < click)
                v += 0.3 * std::sin(M_PI * static_cast<double>(since) / click) * gauss(random);
        }
        bar.capture[i] = Quantise(v);
    }
    return bar;
}

} // namespace signals
