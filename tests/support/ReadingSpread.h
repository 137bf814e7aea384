#pragma once

#include "dsp/Analysis.h"

#include <cstdint>
#include <string>
#include <vector>

// How far the fine readings of one real recording move with the FFT size and the trigger
// level: the recording is written as a sound file and read as
// `zelomar --analyze FILE --fine --fft-size N --level L` reads it (cSoundFile::ReadFirstStrike,
// then cReader), once for each size and level; the rows of the runs are matched by frequency.
class cReadingSpread
{
public:
    static const std::vector<uint32_t> kFftSizes;
    static const std::vector<double> kLevels;
    // A partial this many dB or less below the strongest of a run is a strong one.
    static constexpr double kStrongDb = 30.0;
    // Rows of different runs this near each other (relative) read one partial.
    static constexpr double kSameRow = 0.005;
    // Shorter captures say too little about a ring to be held to the others.
    static constexpr double kShortestCapture = 0.7;

    struct cRun
    {
        uint32_t fftSize = 0;
        double level = 0.0;
        // Empty when read, else why not (no strike reaches the level, ...).
        std::string refused;
        std::vector<cPartial> partials;
        std::vector<cWarning> warnings;
    };

    // One partial across the runs; a run without it has reading 0.
    struct cRow
    {
        double frequency = 0.0;  // the median reading
        double db = -1000.0;     // the most it stands out in any run, below that run's strongest
        std::vector<double> readings;
        std::vector<double> uncertainties;
        std::vector<double> beats;
        double spreadCents = 0.0;
        int missing = 0;
        // Every run's stated uncertainty reaches half the spread.
        bool covered = false;
    };

    struct cRecording
    {
        std::string name;
        uint32_t rate = 0;
        std::vector<cRun> runs;
        // The strong partials, by frequency.
        std::vector<cRow> rows;
        int runsRead = 0;
        bool clipped = false;
    };

    // `values` framed by half a second of silence before and enough after it for the
    // largest capture, written to `wavPath` (removed again) and read at every size whose
    // capture lasts kShortestCapture at `rate` and at every level. False with a message when
    // the file cannot be written.
    static bool Measure(const std::string& name, const std::vector<int16_t>& values, uint32_t rate,
                        const std::string& wavPath, cRecording& recording, std::string& message);

    // Of a set of numbers: the value below which `share` (0 .. 1) of them lie (nearest rank).
    static double Quantile(std::vector<double> values, double share);
};
