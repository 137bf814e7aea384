#pragma once

#include "dsp/Reader.h"
#include "dsp/Signals.h"

#include <cmath>
#include <string>
#include <vector>

// A strike of known truth (signals::Scene) read with fine frequency as the command line
// reads a capture, each true partial set beside the row that reads it.
namespace truth {

struct Partial
{
    signals::Mode mode;
    bool found = false;
    double reading = 0.0;
    double errorCents = 0.0;
    double uncertaintyCents = 0.0;
    double beatHz = 0.0;
    double glideCents = 0.0;
    // The truth lies within the stated uncertainty of the reading.
    bool covered = false;
    // Another mode lies within a few Hz: the row reads two modes that beat.
    double apartHz = 0.0;
};

inline double Cents(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

// The partials of the scene's capture of n samples (ring from signals::Ring, at least n
// samples long); the weaker of two close modes is no partial of its own.
inline std::vector<Partial> Read(const signals::Scene& scene, const std::vector<double>& ring, uint32_t n)
{
    cReadingSettings settings;
    settings.sampleRate = static_cast<uint32_t>(scene.rate);
    settings.fftSize = n;
    settings.fineFrequency = true;
    cReader reader(settings);
    reader.Read(signals::Capture(scene, ring, n));
    const double binWidth = scene.rate / n;
    std::vector<Partial> partials;
    for (const signals::Mode& mode : scene.modes) {
        if (mode.weaker)
            continue;
        Partial p;
        p.mode = mode;
        for (const signals::Mode& other : scene.modes) {
            if (other.weaker && std::fabs(other.frequency - mode.frequency) < 10.0)
                p.apartHz = std::fabs(other.frequency - mode.frequency);
        }
        const cPartial* best = nullptr;
        const double reach = std::max(3.0 * binWidth, 0.005 * mode.frequency);
        for (const cPartial& row : reader.m_analysis.m_partials) {
            if (!row.hum && std::fabs(row.frequency - mode.frequency) <= reach &&
                (!best || std::fabs(row.frequency - mode.frequency) < std::fabs(best->frequency - mode.frequency)))
                best = &row;
        }
        if (best) {
            p.found = true;
            p.reading = best->frequency;
            p.errorCents = Cents(best->frequency, mode.frequency);
            p.uncertaintyCents = best->uncertaintyCents;
            p.beatHz = best->beatHz;
            p.glideCents = best->glideCents;
            p.covered = std::fabs(p.errorCents) <= best->uncertaintyCents;
        }
        partials.push_back(p);
    }
    return partials;
}

}  // namespace truth
