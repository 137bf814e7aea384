#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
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

// A strike whose truth is known, as a microphone in a room hears it: modes of a bar (each
// may swell before it dies away, or glide up to its pitch and hold it), the room's answer,
// the noise and hum of the room, an overdriven input; captured by the recorder at `rate`.
struct Mode
{
    double frequency;  // Hz, where the pitch holds
    double amplitude;
    double decay;  // per second
    // Rises by swellDb over swellSeconds from the strike before it dies away.
    double swellDb = 0.0;
    double swellSeconds = 0.0;
    // Starts glideCents below its pitch and reaches it after glideSeconds (smoothly).
    double glideCents = 0.0;
    double glideSeconds = 0.0;
    // The weaker of two modes a few Hz apart, heard as one partial that beats: the stronger
    // one is that partial's truth.
    bool weaker = false;
};

struct Scene
{
    std::vector<Mode> modes;
    // The reverberation time (60 dB) of the room's tail; 0 for none (the direct sound alone).
    double roomSeconds = 0.0;
    // The energy of the direct sound over that of the tail.
    double directDb = 20.0;
    // White noise and mains hum (with its second and third harmonic, each 6 dB weaker), in dB
    // below the peak of the strike; humHz 0 for none.
    double noiseDb = 80.0;
    double humHz = 0.0;
    double humDb = 30.0;
    // The peak of the strike relative to full scale; beyond 1 the converter clamps.
    double peak = 0.5;
    uint32_t seed = 1;
    double rate = 48000.0;
};

// In place; a.size() a power of two.
inline void Fft(std::vector<std::complex<double>>& a, bool inverse)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> turns(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        turns[k] = std::polar(1.0, (inverse ? 2.0 : -2.0) * M_PI * static_cast<double>(k) / static_cast<double>(n));
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t stride = n / len;
        for (std::size_t i = 0; i < n; i += len) {
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * turns[k * stride];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    if (inverse) {
        for (std::complex<double>& x : a)
            x /= static_cast<double>(n);
    }
}

// The room's answer to a click: the direct sound, then from 5 ms on a tail of white noise
// dying away by 60 dB in roomSeconds, with the energy directDb below the direct sound's.
inline std::vector<double> RoomResponse(const Scene& scene)
{
    if (scene.roomSeconds <= 0.0)
        return {1.0};
    std::mt19937 random(scene.seed * 7919u + 17u);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const auto start = static_cast<std::size_t>(0.005 * scene.rate);
    const auto length = static_cast<std::size_t>(1.2 * scene.roomSeconds * scene.rate);
    std::vector<double> h(start + length, 0.0);
    h[0] = 1.0;
    double energy = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / scene.rate;
        h[start + i] = gauss(random) * std::pow(10.0, -3.0 * t / scene.roomSeconds);
        energy += h[start + i] * h[start + i];
    }
    const double tail = std::sqrt(std::pow(10.0, -scene.directDb / 10.0) / energy);
    for (std::size_t i = start; i < h.size(); ++i)
        h[i] *= tail;
    return h;
}

// The modes from the strike (sample 0) on, `length` samples, through the room, with a 2 ms
// click of the mallet; its peak is 1.
inline std::vector<double> Ring(const Scene& scene, std::size_t length)
{
    std::mt19937 random(scene.seed);
    std::uniform_real_distribution<double> uniform(0.0, 2.0 * M_PI);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> dry(length, 0.0);
    double strongest = 0.0;
    for (const Mode& m : scene.modes)
        strongest = std::max(strongest, m.amplitude);
    for (const Mode& m : scene.modes) {
        double phase = uniform(random);
        for (std::size_t i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / scene.rate;
            double gain = m.amplitude * std::exp(-m.decay * std::max(0.0, t - m.swellSeconds));
            if (m.swellSeconds > 0.0 && t < m.swellSeconds)
                gain *= std::pow(10.0, m.swellDb * (t / m.swellSeconds - 1.0) / 20.0);
            double f = m.frequency;
            if (m.glideSeconds > 0.0 && t < m.glideSeconds)
                f *= std::pow(2.0, -m.glideCents * (1.0 - t / m.glideSeconds) * (1.0 - t / m.glideSeconds) / 1200.0);
            dry[i] += gain * std::sin(phase);
            phase += 2.0 * M_PI * f / scene.rate;
        }
    }
    const std::size_t click = static_cast<std::size_t>(0.002 * scene.rate);
    for (std::size_t i = 0; i < click && i < length; ++i)
        dry[i] += 0.3 * strongest * std::sin(M_PI * static_cast<double>(i) / static_cast<double>(click)) * gauss(random);

    const std::vector<double> h = RoomResponse(scene);
    std::vector<double> wet(length, 0.0);
    if (h.size() == 1) {
        wet = dry;
    } else {
        std::size_t size = 1;
        while (size < length + h.size())
            size <<= 1;
        std::vector<std::complex<double>> a(dry.begin(), dry.end()), b(h.begin(), h.end());
        a.resize(size);
        b.resize(size);
        Fft(a, false);
        Fft(b, false);
        for (std::size_t i = 0; i < size; ++i)
            a[i] *= b[i];
        Fft(a, true);
        for (std::size_t i = 0; i < length; ++i)
            wet[i] = a[i].real();
    }
    double peak = 0.0;
    for (double x : wet)
        peak = std::max(peak, std::fabs(x));
    for (double& x : wet)
        x /= peak;
    return wet;
}

// A capture of n samples as the recorder holds it: a tenth before the trigger, then the
// ring (from Ring, at least n samples); noise and hum throughout; the strike's peak at
// scene.peak, clamped to the 16-bit scale.
inline std::vector<double> Capture(const Scene& scene, const std::vector<double>& ring, std::size_t n)
{
    std::mt19937 random(scene.seed * 31u + static_cast<uint32_t>(n));
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> uniform(0.0, 2.0 * M_PI);
    const double humPhase = uniform(random);
    const double noise = scene.peak * std::pow(10.0, -scene.noiseDb / 20.0);
    const double hum = scene.peak * std::pow(10.0, -scene.humDb / 20.0);
    const std::size_t trigger = static_cast<std::size_t>(static_cast<float>(n) * 0.1f);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / scene.rate;
        double v = noise * gauss(random);
        if (scene.humHz > 0.0) {
            for (int k = 1; k <= 3; ++k)
                v += hum * std::pow(0.5, k - 1) * std::sin(2.0 * M_PI * k * scene.humHz * t + k * humPhase);
        }
        if (i >= trigger)
            v += scene.peak * ring[i - trigger];
        x[i] = Quantise(v);
    }
    return x;
}

// A bar of the marimba's kind whose fundamental is `fundamental`: modes near 1 : 3.93 : 9.2,
// the overtones weaker and dying away faster; the fundamental dies away by 60 dB in
// `seconds`.
inline std::vector<Mode> BarModes(double fundamental, double seconds, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> detune(-20.0, 20.0);
    const double ln1000 = std::log(1000.0);
    const double ratios[] = {1.0, 3.93, 9.2};
    const double amplitudes[] = {1.0, 0.4, 0.15};
    const double faster[] = {1.0, 2.5, 4.0};
    std::vector<Mode> modes;
    for (int k = 0; k < 3; ++k) {
        const double f = ratios[k] * fundamental * std::pow(2.0, detune(random) / 1200.0);
        modes.push_back({f, amplitudes[k], ln1000 * faster[k] / seconds});
    }
    return modes;
}

// Strikes whose truth is known, by condition: clean, in rooms, in noise, overdriven, with
// hum, with the fundamental split into two modes a few Hz apart (the first listed is the
// stronger; also with the weaker dying away several times faster), and swelling or gliding to its pitch. `bars` bars per condition, fundamentals
// spread from 220 to 990 Hz.
struct Case
{
    std::string condition;
    Scene scene;
};

inline std::vector<Case> TruthCases(int bars)
{
    std::vector<Case> cases;
    auto bar = [&](int k, uint32_t seed) {
        const double share = bars > 1 ? static_cast<double>(k) / (bars - 1) : 0.0;
        Scene scene;
        scene.modes = BarModes(220.0 * std::pow(4.5, share), 1.5 - share, seed);
        scene.seed = seed;
        return scene;
    };
    uint32_t seed = 1000;
    auto add = [&](const std::string& condition, auto change) {
        for (int k = 0; k < bars; ++k) {
            Scene scene = bar(k, ++seed);
            change(scene);
            cases.push_back({condition, scene});
        }
    };
    add("clean", [](Scene&) {});
    for (double seconds : {0.3, 0.6, 1.0}) {
        for (double db : {0.0, 10.0, 20.0}) {
            char name[48];
            std::snprintf(name, sizeof name, "room %.1f s, direct %+.0f dB", seconds, db);
            add(name, [=](Scene& s) {
                s.roomSeconds = seconds;
                s.directDb = db;
            });
        }
    }
    for (double db : {40.0, 60.0}) {
        char name[32];
        std::snprintf(name, sizeof name, "noise %.0f dB", db);
        add(name, [=](Scene& s) { s.noiseDb = db; });
    }
    for (double peak : {1.5, 4.0}) {
        char name[32];
        std::snprintf(name, sizeof name, "clipped %.1fx", peak);
        add(name, [=](Scene& s) { s.peak = peak; });
    }
    for (double hz : {50.0, 60.0}) {
        char name[32];
        std::snprintf(name, sizeof name, "hum %.0f Hz", hz);
        add(name, [=](Scene& s) {
            s.humHz = hz;
            s.humDb = 30.0;
        });
    }
    for (double apart : {1.0, 2.5, 4.0, 6.0}) {
        for (double weaker : {3.0, 6.0, 10.0}) {
            char name[48];
            std::snprintf(name, sizeof name, "two modes %.1f Hz, %.0f dB", apart, weaker);
            add(name, [=](Scene& s) {
                Mode second = s.modes[0];
                second.frequency += apart;
                second.amplitude *= std::pow(10.0, -weaker / 20.0);
                second.weaker = true;
                s.modes.insert(s.modes.begin() + 1, second);
            });
        }
    }
    // The weaker mode dies several times faster than the stronger: the pair is no longer
    // told from a transient, and where the data cannot separate them, the reading must say so.
    for (double faster : {3.0, 5.0}) {
        char name[48];
        std::snprintf(name, sizeof name, "6 Hz apart, weaker dies %.0fx faster", faster);
        add(name, [=](Scene& s) {
            Mode second = s.modes[0];
            second.frequency += 6.0;
            second.amplitude *= 0.5;
            second.decay *= faster;
            second.weaker = true;
            s.modes.insert(s.modes.begin() + 1, second);
        });
    }
    add("swelling", [](Scene& s) {
        s.modes[0].swellDb = 6.0;
        s.modes[0].swellSeconds = 0.15;
    });
    for (double cents : {3.0, 10.0}) {
        char name[32];
        std::snprintf(name, sizeof name, "gliding %.0f c", cents);
        add(name, [=](Scene& s) {
            s.modes[0].glideCents = cents;
            s.modes[0].glideSeconds = 0.3;
        });
    }
    add("swelling, gliding 6 c", [](Scene& s) {
        s.modes[0].swellDb = 6.0;
        s.modes[0].swellSeconds = 0.15;
        s.modes[0].glideCents = 6.0;
        s.modes[0].glideSeconds = 0.3;
    });
    return cases;
}

} // namespace signals
