#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Recordings on disk, read and written through libsndfile.
class cSoundFile
{
public:
    enum Outcome { Caught, Unreadable, NoStrike, EndsEarly };

    // The first strike of a sound file's first channel, caught as the recorder catches one
    // in the live stream (cStrikeTrigger): `capture` gets captureLength samples and `rate`
    // the file's rate. 8- and 16-bit files give exactly the samples the recorder computes
    // from the same values; `caughtAt`, where asked, the trigger level it was caught at (a
    // capture saved whole: the level saved with it). Otherwise a German message naming the
    // file and the reason.
    static Outcome ReadFirstStrike(const std::string& path, float threshold, uint32_t captureLength,
                                   std::vector<double>& capture, uint32_t& rate,
                                   std::string& message, float* caughtAt = nullptr);

    // A mono WAV file: 16-bit when every sample is one a 16-bit value gives (so that
    // nothing is lost), 32-bit float otherwise. The file appears whole or not at all.
    // With a trigger level (0 to 1), the file is marked as one whole capture caught at that
    // level: read back at the same capture length it is that capture whatever the level
    // asked for, and at another length it is caught at its own level.
    static bool Write(const std::string& path, const std::vector<double>& samples, uint32_t rate,
                      std::string& message, float captureLevel = -1.0f);
    static bool Fits16Bit(const std::vector<double>& samples);
};
