// How exactly fine frequency reads struck bars: the synthetic marimba bars A2 .. B5 of the
// tests (signals::MarimbaBar) at each FFT size, read as fine frequency reads them now, as
// it read them before, by the maximum of the transform of the whole capture, and as the
// provisional reading reads the capture's first 16384 samples after the strike. Prints the
// tables of the README. Arguments: the room noise in dB below the fundamental (55), the window
// (0 rectangular, 1 hanning, 2 hamming; 1).
//
// `real [-v] [--json] [FILE]`: the real recordings of struck bars in a SoundFont (FluidR3_GM of
// fluid-soundfont-gm), each read as the command line reads a file with --fine at every FFT
// size and trigger level of cReadingSpread; how far the readings of each strong partial
// spread, how many are missing from a run, and whether the stated uncertainty holds the spread.
//
// `truth [bars]`: strikes of known truth (signals::TruthCases, 6 bars per condition) read at
// 65536: how often the stated uncertainty holds the truth, by condition; the stronger mode's
// row of two beating modes; how far a swelling or gliding partial moves between the FFT
// sizes 32768 .. 131072; the stronger of two modes whose weaker dies faster at those sizes;
// the time of a fine reading beside a plain one.
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/PeakDetector.h"
#include "dsp/PeakRefiner.h"
#include "dsp/Signals.h"
#include "dsp/Truth.h"
#include "support/ReadingSpread.h"
#include "support/SoundFont.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// What one way of reading achieves at one FFT size, added up by Count over the synthetic bars and
// printed by Print as one table row. The three error lists together hold as many values as found
// counts.
struct Tally
{
    // Absolute errors in cents, one list for each of the first three partials of a bar:
    // fundamental, 4x and 10x overtone.
    std::vector<double> cents[3];
    // Relative errors as fractions, 0.01 being one percent. The list can be shorter than found,
    // since a partial read without a decay time adds nothing.
    std::vector<double> decay;
    int inRange = 0;
    int found = 0;
    int strays = 0;
};

// An empty list gives NAN, because max_element would return the end iterator, which must not be
// dereferenced.
double Worst(const std::vector<double>& v)
{
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

// Takes its argument by value because nth_element reorders it. For an even count the upper of the
// two middle values is returned: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Rows within three bins of a partial read it; the others are strays.
void Count(const signals::Bar& bar, const std::vector<double>& rows, const std::vector<double>& decays,
           double binWidth, Tally& tally)
{
    // Strays are judged against all partials of the bar, not just the three that are scored below.
    // Two rows close to the same partial are both no strays, though the nearer one alone is
    // scored.
    for (double row : rows) {
        bool near = false;
        for (const signals::Partial& p : bar.partials)
            near = near || std::fabs(row - p.frequency) <= 3.0 * binWidth;
        tally.strays += near ? 0 : 1;
    }
    for (int k = 0; k < 3; ++k) {
        const signals::Partial& p = bar.partials[static_cast<std::size_t>(k)];
        // A partial within kDefaultSpan bins of zero, or at 20 kHz and above, is not expected to
        // be found, so it does not count as a miss.
        if (p.frequency <= cPeakDetector::kDefaultSpan * binWidth || p.frequency >= 20000.0)
            continue;
        ++tally.inRange;
        // rows.size() means that no row has been found yet. The condition below tests for it
        // before it uses best as an index, and the test after the loop relies on it too.
        std::size_t best = rows.size();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Three bins are 8.79 Hz at size 16384 but 0.14 Hz at 1048576, so the demand on a row
            // grows with the size. Of several rows in reach the nearest wins.
            if (std::fabs(rows[r] - p.frequency) <= 3.0 * binWidth &&
                (best == rows.size() || std::fabs(rows[r] - p.frequency) < std::fabs(rows[best] - p.frequency)))
                best = r;
        }
        if (best == rows.size())
            continue;
        ++tally.found;
        // A ratio of frequencies in cents: a row at 440.1 Hz for a partial at 440 Hz is 0.39 cents
        // off.
        tally.cents[k].push_back(std::fabs(1200.0 * std::log2(rows[best] / p.frequency)));
        // decays runs parallel to rows, or is empty for a reading that gives no decay times. The
        // bar holds a decay rate per second while the reading holds the time to fall by 60 dB, a
        // factor of 1000, so an exact reading makes the product equal ln 1000. With a rate of
        // 6.908 the true time is 1 s, and a reading of 1.02 s gives 0.02.
        if (!decays.empty() && decays[best] > 0.0)
            tally.decay.push_back(std::fabs(decays[best] * p.decay / std::log(1000.0) - 1.0));
    }
}

// Writes one row under the header that Synthetic prints, so the order of the cells here has to
// follow that header. Errors appear as worst / median, with a dash or an empty cell where there
// are none, as otherwise Worst and Median would print as nan.
void Print(const char* name, uint32_t n, const Tally& t)
{
    std::printf("| %7u | %-6s | %3d of %3d | %3d |", n, name, t.found, t.inRange, t.strays);
    for (const std::vector<double>& c : t.cents) {
        if (c.empty())
            std::printf(" – |");
        else
            std::printf(" %.4f / %.4f |", Worst(c), Median(c));
    }
    if (t.decay.empty())
        std::printf(" |\n");
    else
        std::printf(" %.2f %% / %.2f %% |\n", 100.0 * Worst(t.decay), 100.0 * Median(t.decay));
}

const char kSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// One partial of a recording over all runs. The readings and uncertainties have one entry per run,
// in the order of recording.runs, so a single index serves them all.
void PrintRow(const cReadingSpread::cRecording& recording, const cReadingSpread::cRow& row)
{
    std::printf("  %-22s %10.3f Hz %6.1f dB  spread %8.4f c  missing %d  readings", recording.name.c_str(),
                row.frequency, row.db, row.spreadCents, row.missing);
    for (std::size_t r = 0; r < recording.runs.size(); ++r) {
        // A dash marks a run that was refused as a whole, a question mark a run that was read but
        // lacks this partial. Other runs show their distance in cents from the row's frequency,
        // with its sign.
        if (!recording.runs[r].refused.empty())
            std::printf(" -");
        else if (row.readings[r] > 0.0)
            std::printf(" %+.3f", 1200.0 * std::log2(row.readings[r] / row.frequency));
        else
            std::printf(" ?");
    }
    std::printf("  ±");
    // The index doubles as the test for the first entry, which goes without the slash.
    for (std::size_t r = 0; r < recording.runs.size(); ++r)
        std::printf(r ? "/%.3f" : "%.3f", row.uncertainties[r]);
    // The largest beat of the runs stands for the row; zero means that no run reported one, and
    // then nothing is printed.
    double beat = 0.0;
    for (double b : row.beats)
        beat = std::max(beat, b);
    if (beat > 0.0)
        std::printf("  beat %.2f Hz", beat);
    std::printf("\n");
}

// Pools the rows of all struck bars in the font and prints either tables or one JSON object. A
// font that cannot be opened, or a sample that cannot be read or measured, ends the run with 1 and
// no summary, so a summary covers every struck bar of the font.
int Real(int argc, char** argv)
{
    bool verbose = false;
    bool json = false;
    std::string path = kSoundFont;
    // Starts at 2 because argv[1] is the word real. Of several file names the last one counts.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-v")
            verbose = true;
        else if (arg == "--json")
            json = true;
        else
            path = arg;
    }
    cSoundFont font;
    std::string message;
    if (!font.Open(path, message)) {
        std::fprintf(stderr, "%s (Debian package fluid-soundfont-gm)\n", message.c_str());
        return 1;
    }
    // The process id keeps two runs at the same time from using the same file.
    const std::string wav = "/tmp/zelomar-reading-accuracy-" + std::to_string(getpid()) + ".wav";
    std::vector<double> spreads;
    // rows counts the strong partials of all recordings. missing and covered count such rows, not
    // runs: a partial absent from three runs adds one to missing.
    int rows = 0, missing = 0, covered = 0, recordings = 0, refused = 0, runs = 0;
    std::vector<std::string> clipped;
    std::string jsonRows;
    for (const cSoundFont::cSample& sample : font.StruckBars()) {
        std::vector<int16_t> values;
        cReadingSpread::cRecording recording;
        // Measure is reached only after Read has filled values; whichever of the two fails leaves
        // its reason in message.
        if (!font.Read(sample, values, message) ||
            !cReadingSpread::Measure(sample.name, values, sample.rate, wav, recording, message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        }
        ++recordings;
        for (const cReadingSpread::cRun& run : recording.runs) {
            ++runs;
            refused += run.refused.empty() ? 0 : 1;
        }
        if (recording.clipped)
            clipped.push_back(recording.name);
        // Pointers into recording.rows, to sort the rows without copying them. They are valid
        // because recording lives to the end of this pass and its rows are not changed after this
        // point.
        std::vector<const cReadingSpread::cRow*> worst;
        for (const cReadingSpread::cRow& row : recording.rows) {
            ++rows;
            spreads.push_back(row.spreadCents);
            missing += row.missing > 0 ? 1 : 0;
            covered += row.covered ? 1 : 0;
            worst.push_back(&row);
            char line[256];
            // The separator goes in front of the entry and depends on whether one exists already,
            // so the array ends without a trailing comma.
            std::snprintf(line, sizeof line,
                          "%s{\"recording\": \"%s\", \"frequencyHz\": %.6f, \"db\": %.2f, \"spreadCents\": %.6f, "
                          "\"missing\": %d, \"covered\": %s}",
                          jsonRows.empty() ? "\n  " : ",\n  ", recording.name.c_str(), row.frequency, row.db,
                          row.spreadCents, row.missing, row.covered ? "true" : "false");
            jsonRows += line;
        }
        // The details go to standard output, where they would break the JSON, so --json overrides
        // -v.
        if (verbose && !json) {
            std::sort(worst.begin(), worst.end(), [](const cReadingSpread::cRow* a, const cReadingSpread::cRow* b) {
                // A missing run weighs as much as 1000 cents of spread: a partial missing once
                // with a spread of 2 (1002) comes before a complete one with a spread of 50. The
                // three worst are printed.
                return a->spreadCents + 1000.0 * a->missing > b->spreadCents + 1000.0 * b->missing;
            });
            std::printf("%s: %d of %zu runs read, %zu strong partials%s\n", recording.name.c_str(),
                        recording.runsRead, recording.runs.size(), recording.rows.size(),
                        recording.clipped ? ", clipped" : "");
            for (std::size_t k = 0; k < worst.size() && k < 3; ++k)
                PrintRow(recording, *worst[k]);
        }
    }
    const double median = cReadingSpread::Quantile(spreads, 0.5);
    const double p90 = cReadingSpread::Quantile(spreads, 0.9);
    // The quantile at 1.0 is the largest spread.
    const double most = cReadingSpread::Quantile(spreads, 1.0);
    // With no rows the share is NAN instead of a division by zero. 45 covered rows of 60 give 75
    // percent.
    const double share = rows ? 100.0 * covered / rows : NAN;
    if (json) {
        std::printf("{\"recordings\": %d, \"runs\": %d, \"runsRefused\": %d, \"partials\": %d, "
                    "\"medianCents\": %.6f, \"p90Cents\": %.6f, \"maxCents\": %.6f, \"missingSomewhere\": %d, "
                    "\"coveredPercent\": %.2f, \"rows\": [%s\n]}\n",
                    recordings, runs, refused, rows, median, p90, most, missing, share, jsonRows.c_str());
        return 0;
    }
    std::printf("\n%d recordings of %s, FFT sizes", recordings, path.c_str());
    for (uint32_t n : cReadingSpread::kFftSizes)
        std::printf(" %u", n);
    std::printf(", levels");
    for (double l : cReadingSpread::kLevels)
        std::printf(" %.1f", l);
    std::printf("; %d of %d runs without a strike; partials within %.0f dB of the strongest\n\n", refused, runs,
                cReadingSpread::kStrongDb);
    std::printf("| partials | recordings | median spread | 90th percentile | max | missing from a run | uncertainty holds half the spread |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| %d | %d | %.4f c | %.4f c | %.4f c | %d | %.1f %% |\n", rows, recordings, median, p90, most,
                missing, share);
    if (!clipped.empty()) {
        std::printf("\nclipped:");
        for (const std::string& name : clipped)
            std::printf(" %s;", name.c_str());
        std::printf("\n");
    }
    return 0;
}

// Results of the strikes of one condition. Truth also uses the type for the overall figure, where
// just the three counts are filled, and for a single FFT size in its last accuracy table.
struct Condition
{
    // One entry per partial found, at the same index as in error; partials that were not found
    // appear in the counts alone.
    std::vector<double> uncertainty;
    std::vector<double> error;
    // Of the stronger of two modes: the error of its row and how far its beat is off.
    std::vector<double> beatError;
    // In Hz, the distance between the beat read and the true distance of the two modes.
    std::vector<double> beatMiss;
    double apartHz = 0.0;
    // Of a swelling or gliding fundamental: the spread of its readings over the sizes
    // (infinite where a size misses it) and the glide read.
    std::vector<double> moves;
    // Has one entry per strike like moves, and holds 0 where the reading at the main size missed
    // the partial.
    std::vector<double> glides;
    int partials = 0;
    int found = 0;
    int covered = 0;
};

// Reads the cases once into one tally per condition, then prints several tables from the tallies.
// The table by FFT size and the timing at the end read the cases again.
int Truth(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max raises that and negative values to one
    // bar.
    const int bars = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    const uint32_t n = 65536;
    const std::vector<signals::Case> cases = signals::TruthCases(bars);
    // A map runs through its keys in sorted order, so this list keeps the order in which the
    // conditions first appear, and the tables follow it.
    std::vector<std::string> order;
    std::map<std::string, Condition> conditions;
    Condition overall;
    std::printf("Strikes of known truth at 48 kHz, FFT size %u, %d bars per condition; covered: the truth "
                "within ± the stated uncertainty of the reading\n\n", n, bars);
    for (const signals::Case& c : cases) {
        // Has to come before the subscript below, which inserts the condition and would make every
        // name look known.
        if (conditions.find(c.condition) == conditions.end())
            order.push_back(c.condition);
        Condition& tally = conditions[c.condition];
        const bool gliding = c.condition.find("gliding") != std::string::npos;
        // The swelling and gliding strikes are read again below at up to 131072 samples, so their
        // ring must be that long; for the others the main size is enough.
        const std::vector<double> ring = signals::Ring(c.scene, gliding || c.condition == "swelling" ? 131072 : n);
        for (const truth::Partial& p : truth::Read(c.scene, ring, n)) {
            ++tally.partials;
            // A missed partial counts in partials but in no error list, so the covered share and
            // the errors describe the partials that were found.
            if (!p.found)
                continue;
            ++tally.found;
            tally.covered += p.covered ? 1 : 0;
            tally.uncertainty.push_back(p.uncertaintyCents);
            tally.error.push_back(std::fabs(p.errorCents));
            // A distance above zero marks a mode that has a second one close by; only such a row
            // enters the beat table.
            if (p.apartHz > 0.0) {
                tally.beatError.push_back(std::fabs(p.errorCents));
                tally.beatMiss.push_back(std::fabs(p.beatHz - p.apartHz));
                tally.apartHz = p.apartHz;
            }
        }
        if (gliding || c.condition.rfind("swelling", 0) == 0) {
            double low = INFINITY, high = -INFINITY, glide = 0.0;
            int read = 0;
            // Three sizes, 32768, 65536 and 131072, all read from the same ring, so that a
            // difference between the readings comes from the size and not from another strike.
            // Index 0 is the fundamental.
            for (uint32_t size = 32768; size <= 131072; size *= 2) {
                const truth::Partial p = truth::Read(c.scene, ring, size)[0];
                if (!p.found)
                    continue;
                ++read;
                low = std::min(low, p.reading);
                high = std::max(high, p.reading);
                // The glide is kept from the main size alone, since its table column names that
                // size.
                glide = size == n ? p.glideCents : glide;
            }
            // All three sizes must have found the partial. A spread over fewer would look better
            // than it is, so a miss counts as infinite and shows up as the worst spread.
            tally.moves.push_back(read == 3 ? truth::Cents(high, low) : INFINITY);
            tally.glides.push_back(glide);
        }
    }
    // A gliding partial has no one true frequency: its rows are not in the overall figure.
    std::vector<double> clean;
    std::printf("| condition | partials found | covered | median uncertainty | median error | worst error |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const std::string& name : order) {
        const Condition& t = conditions.at(name);
        // Coverage is a share of the partials found, not of those sought; with none found it is
        // NAN, as are the medians and the worst error.
        std::printf("| %s | %d of %d | %.1f %% | %.4f c | %.4f c | %.4f c |\n", name.c_str(), t.found, t.partials,
                    t.found ? 100.0 * t.covered / t.found : NAN, Median(t.uncertainty), Median(t.error),
                    Worst(t.error));
        if (name.find("gliding") == std::string::npos) {
            overall.partials += t.partials;
            overall.found += t.found;
            overall.covered += t.covered;
        }
        if (name == "clean")
            clean = t.uncertainty;
    }
    // Pooled from the counts, so a condition with more partials weighs more than it would in a
    // mean of the percentages.
    std::printf("\noverall (without gliding): %d of %d found, %.1f %% covered; median uncertainty on clean strikes "
                "%.4f c\n", overall.found, overall.partials,
                overall.found ? 100.0 * overall.covered / overall.found : NAN, Median(clean));

    std::printf("\nTwo modes a few Hz apart: the stronger one's row, and the beat (its distance) read\n\n");
    std::printf("| condition | median error | worst error | median beat off | worst beat off |\n|---|---:|---:|---:|---:|\n");
    for (const std::string& name : order) {
        const Condition& t = conditions.at(name);
        // Conditions without neighbouring modes have an empty list and get no row.
        if (!t.beatError.empty())
            std::printf("| %s | %.4f c | %.4f c | %.2f Hz | %.2f Hz |\n", name.c_str(), Median(t.beatError),
                        Worst(t.beatError), Median(t.beatMiss), Worst(t.beatMiss));
    }

    std::printf("\nSwelling and gliding fundamentals: spread of the readings over FFT sizes 32768 .. 131072\n\n");
    std::printf("| condition | median spread | worst spread | median glide read at %u |\n|---|---:|---:|---:|\n", n);
    for (const std::string& name : order) {
        const Condition& t = conditions.at(name);
        if (!t.moves.empty())
            std::printf("| %s | %.4f c | %.4f c | %.2f c |\n", name.c_str(), Median(t.moves), Worst(t.moves),
                        Median(t.glides));
    }

    // Of two modes whose weaker dies faster, the longer captures hold more of the stronger's
    // lone ring after the weaker has died: how the stronger reads at every size.
    std::printf("\nThe stronger of two modes 6 Hz apart whose weaker dies faster, at each FFT size\n\n");
    std::printf("| condition | FFT size | found | covered | median uncertainty | median error | worst error |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& name : order) {
        // Matches the start of the name, so conditions that add more words after the distance are
        // included.
        if (name.rfind("6 Hz apart", 0) != 0)
            continue;
        for (uint32_t size = 32768; size <= 131072; size *= 2) {
            // A fresh tally for each size, as the sizes are to be compared and not pooled.
            Condition t;
            for (const signals::Case& c : cases) {
                if (c.condition != name)
                    continue;
                // The ring has the length of the largest size at every pass, so the sizes differ
                // in how much of the strike they read. Index 0 takes the stronger mode.
                const truth::Partial p = truth::Read(c.scene, signals::Ring(c.scene, 131072), size)[0];
                ++t.partials;
                if (!p.found)
                    continue;
                ++t.found;
                t.covered += p.covered ? 1 : 0;
                t.uncertainty.push_back(p.uncertaintyCents);
                t.error.push_back(std::fabs(p.errorCents));
            }
            std::printf("| %s | %u | %d of %d | %.1f %% | %.4f c | %.4f c | %.4f c |\n", name.c_str(), size, t.found,
                        t.partials, t.found ? 100.0 * t.covered / t.found : NAN, Median(t.uncertainty),
                        Median(t.error), Worst(t.error));
        }
    }

    // The clean strikes again, read plainly and finely, the best of a few rounds each.
    std::vector<std::vector<double>> captures;
    // The captures are made before the clock starts, so the times hold the reading and not the
    // synthesis.
    for (const signals::Case& c : cases) {
        if (c.condition == "clean")
            captures.push_back(signals::Capture(c.scene, signals::Ring(c.scene, n), n));
    }
    // Index 0 is the plain reading, index 1 the fine one. Infinity lets the first round set the
    // value.
    double seconds[2] = {INFINITY, INFINITY};
    for (int fine = 0; fine < 2; ++fine) {
        cReadingSettings settings;
        settings.fftSize = n;
        settings.fineFrequency = fine == 1;
        cReader reader(settings);
        // Other work on the machine can only add time, so the shortest of five rounds is the
        // closest to the true cost.
        for (int round = 0; round < 5; ++round) {
            const auto start = std::chrono::steady_clock::now();
            for (const std::vector<double>& capture : captures)
                reader.Read(capture);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // A round reads every clean capture once, so its time is divided by their number: six
            // captures in 0.3 s are 50 ms each.
            seconds[fine] = std::min(seconds[fine], took.count() / static_cast<double>(captures.size()));
        }
    }
    std::printf("\nTime per reading at %u: plain %.1f ms, fine %.1f ms (%.2fx)\n", n, 1000.0 * seconds[0],
                1000.0 * seconds[1], seconds[1] / seconds[0]);
    return 0;
}

// Reads the same bars in three ways at each size: by the refined maximum of the whole transform,
// by the fine analysis, and by the provisional analysis of the start. Each way has its own tally
// and row.
int Synthetic(int argc, char** argv)
{
    // atof gives 0 for text that is not a number, which means noise as strong as the fundamental.
    const double noiseDb = argc > 1 ? std::atof(argv[1]) : 55.0;
    const int32_t window = argc > 2 ? std::atoi(argv[2]) : cFFT::Hann;
    std::printf("Bars A2 .. B5, noise %.0f dB below the fundamental, window %d; cents worst / median\n\n",
                noiseDb, window);
    std::printf("| FFT size | reading | partials found | stray rows | fundamental | 4x overtone | 10x overtone | decay time |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|\n");
    const cNoteTable notes(442.0);
    // Four sizes: 16384, 65536, 262144 and 1048576.
    for (uint32_t n = 16384; n <= 1048576; n *= 4) {
        cFFT fft(48000, n);
        fft.SetWindow(window);
        Tally before, now, provisional;
        // 39 bars a semitone apart, from A2 at 0 to B5 at 38. With three scored partials each, a
        // row can have at most 117 in range.
        for (int note = 0; note <= 38; ++note) {
            const signals::Bar bar = signals::MarimbaBar(note, n, noiseDb, 100u + static_cast<uint32_t>(note));
            std::vector<double> spectrum;
            fft.ComputeSpectrum(bar.capture, spectrum);
            const std::vector<cPeak> peaks =
                cPeakDetector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor).FindPeaks(spectrum);
            cPeakRefiner refiner;
            std::vector<double> rows = refiner.Refine(bar.capture, fft.m_window, spectrum, peaks);
            // The refiner gives positions in bins, while Count compares frequencies. At size 16384
            // a bin is 2.93 Hz wide, so position 150.25 becomes 440.19 Hz.
            for (double& row : rows)
                row *= fft.m_binWidth;
            // This reading has no decay times; the empty list leaves the last column of its row
            // blank.
            Count(bar, rows, {}, fft.m_binWidth, before);

            cAnalysis analysis;
            analysis.m_fineFrequency = true;
            analysis.Run(bar.capture, fft, notes);
            // The vector is used again for the next reading, so the rows already counted have to
            // go first.
            rows.clear();
            std::vector<double> decays;
            for (const cPartial& partial : analysis.m_partials) {
                rows.push_back(partial.frequency);
                decays.push_back(partial.decaySeconds);
            }
            Count(bar, rows, decays, fft.m_binWidth, now);

            // The start must be shorter than the capture, or the range below would run past its
            // end. At 16384 it would need 1638 + 16384 = 18022 samples, so the provisional reading
            // is left out; at 65536 it takes 22937.
            if (n / 10 + cAnalysis::kProvisionalLength < n) {
                const std::vector<double> start(bar.capture.begin(),
                                                bar.capture.begin() + n / 10 + cAnalysis::kProvisionalLength);
                // Uses the same analysis object again, so the partials of the whole reading have
                // to be counted before this call.
                analysis.RunProvisional(start, fft, notes);
                rows.clear();
                decays.clear();
                for (const cPartial& partial : analysis.m_partials) {
                    rows.push_back(partial.frequency);
                    decays.push_back(partial.decaySeconds);
                }
                Count(bar, rows, decays, fft.m_binWidth, provisional);
            }
        }
        Print("before", n, before);
        Print("now", n, now);
        // Nothing is in range where the provisional reading never ran, as at 16384, and the row is
        // then omitted.
        if (provisional.inRange > 0)
            Print("early", n, provisional);
    }
    return 0;
}

} // namespace

// The words real and truth select a mode. Any other first argument goes on to Synthetic, which
// takes it as the noise level, so the synthetic tables need no word of their own.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "real")
        return Real(argc, argv);
    if (mode == "truth")
        return Truth(argc, argv);
    return Synthetic(argc, argv);
}
