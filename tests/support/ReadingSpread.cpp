/*
 * Writes one recording to a sound file, reads it back once for each usable FFT size and each
 * trigger level, and gathers the partials of all runs into rows by frequency. Refused runs are
 * kept too, so a run's index in recording.runs is also its index in a row's readings,
 * uncertainties and beats. The grouping works with pointers into the runs' partials and therefore
 * starts when the last run has been added. Quantile supplies each row's median.
 */
#include "support/ReadingSpread.h"

#include "audio/SoundFile.h"
#include "dsp/Reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Ascending: Measure takes the last entry as the largest capture when it sizes the silence after
// the recording.
const std::vector<uint32_t> cReadingSpread::kFftSizes = {32768, 65536, 131072};
const std::vector<double> cReadingSpread::kLevels = {0.2, 0.5, 0.8};

namespace {

struct Reading
{
    std::size_t run;
    // Points into recording.runs, which must not grow or be reassigned while readings are in use.
    const cPartial* partial;
    // Relative to the strongest partial of the same run that is not hum, so 0 at most.
    double db;
};

double Cents(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

}  // namespace

// Takes a copy because it sorts. Nine values at share 0.5 give rank 5, index 4; four values give
// rank 2, the lower of the middle two. An empty set gives NAN.
double cReadingSpread::Quantile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

bool cReadingSpread::Measure(const std::string& name, const std::vector<int16_t>& values, uint32_t rate,
                             const std::string& wavPath, cRecording& recording, std::string& message)
{
    recording = cRecording();
    recording.name = name;
    recording.rate = rate;
    // Silence before, so that every capture holds its whole part from before the trigger, and
    // after, so that the largest capture ends inside the file.
    const std::size_t before = rate / 2;
    const std::size_t after = kFftSizes.back() + rate;
    std::vector<double> samples(before + values.size() + after, 0.0);
    for (std::size_t i = 0; i < values.size(); ++i)
        samples[before + i] = values[i] / 32768.0;
    if (!cSoundFile::Write(wavPath, samples, rate, message))
        return false;

    for (uint32_t size : kFftSizes) {
        // At 48 kHz the limit is 33600 samples, so 32768 is left out; at 44.1 kHz it is 30870 and
        // all three sizes are read.
        if (size < kShortestCapture * rate)
            continue;
        for (double level : kLevels) {
            cRun run;
            run.fftSize = size;
            run.level = level;
            std::vector<double> capture;
            uint32_t fileRate = 0;
            std::string why;
            if (cSoundFile::ReadFirstStrike(wavPath, static_cast<float>(level), size, capture, fileRate, why) !=
                cSoundFile::Caught) {
                // An empty `refused` marks a run as read, so a refusal without a reason still
                // needs some text.
                run.refused = why.empty() ? "?" : why;
                recording.runs.push_back(run);
                continue;
            }
            cReadingSettings settings;
            settings.sampleRate = fileRate;
            settings.fftSize = size;
            settings.fineFrequency = true;
            run.refused = settings.Check();
            if (run.refused.empty()) {
                cReader reader(settings);
                reader.Read(capture);
                run.partials = reader.m_analysis.m_partials;
                run.warnings = reader.m_analysis.m_warnings;
                ++recording.runsRead;
                for (const cWarning& w : run.warnings)
                    recording.clipped = recording.clipped || w.code == "clipped";
            }
            recording.runs.push_back(run);
        }
    }
    std::remove(wavPath.c_str());

    // Every row of every run, by frequency; neighbours within kSameRow of a group's first
    // read one partial.
    std::vector<Reading> all;
    for (std::size_t r = 0; r < recording.runs.size(); ++r) {
        const cRun& run = recording.runs[r];
        // Hum is left out of the reference, or a loud hum would push the real partials below the
        // strength limit.
        double strongest = 0.0;
        for (const cPartial& p : run.partials)
            strongest = p.hum ? strongest : std::max(strongest, p.peak.magnitude);
        for (const cPartial& p : run.partials) {
            // Zero stands for "no reading" in a row, so a partial without a positive frequency
            // cannot take part.
            if (p.frequency > 0.0 && !p.hum)
                all.push_back({r, &p, 20.0 * std::log10(p.peak.magnitude / strongest)});
        }
    }
    std::sort(all.begin(), all.end(),
              [](const Reading& a, const Reading& b) { return a.partial->frequency < b.partial->frequency; });
    for (std::size_t first = 0; first < all.size();) {
        std::size_t last = first;
        // The distance is taken from the group's first reading, not from the previous one, so a
        // group cannot creep upwards: from 1000 Hz it reaches to 1005 Hz, and 1006 Hz opens the
        // next.
        while (last < all.size() && all[last].partial->frequency <= all[first].partial->frequency * (1.0 + kSameRow))
            ++last;
        cRow row;
        row.readings.assign(recording.runs.size(), 0.0);
        row.uncertainties.assign(recording.runs.size(), 0.0);
        row.beats.assign(recording.runs.size(), 0.0);
        std::vector<double> strength(recording.runs.size(), -1000.0);
        for (std::size_t k = first; k < last; ++k) {
            const Reading& reading = all[k];
            row.db = std::max(row.db, reading.db);
            // Where one run splits the partial, its stronger row answers.
            if (reading.db > strength[reading.run]) {
                strength[reading.run] = reading.db;
                row.readings[reading.run] = reading.partial->frequency;
                row.uncertainties[reading.run] = reading.partial->uncertaintyCents;
                row.beats[reading.run] = reading.partial->beatHz;
            }
        }
        // Moves on before the `continue` below, without which a weak group would be visited
        // forever.
        first = last;
        // One run in which the partial is strong is enough to keep the row.
        if (row.db < -kStrongDb)
            continue;
        std::vector<double> read;
        for (std::size_t r = 0; r < recording.runs.size(); ++r) {
            // A refused run had no chance to show the partial and does not count as missing it.
            if (!recording.runs[r].refused.empty())
                continue;
            if (row.readings[r] > 0.0)
                read.push_back(row.readings[r]);
            else
                ++row.missing;
        }
        // Never an empty range: a group holds at least one reading with a positive frequency, and
        // that comes from a run that was read.
        const auto [low, high] = std::minmax_element(read.begin(), read.end());
        row.frequency = Quantile(read, 0.5);
        row.spreadCents = Cents(*high, *low);
        row.covered = true;
        for (std::size_t r = 0; r < recording.runs.size(); ++r) {
            // With a spread of 4 cents, each run that has the partial must state at least 2 cents;
            // runs without it have no say.
            if (row.readings[r] > 0.0)
                row.covered = row.covered && row.uncertainties[r] >= 0.5 * row.spreadCents;
        }
        recording.rows.push_back(row);
    }
    return true;
}
