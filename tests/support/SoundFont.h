#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// The recordings in a SoundFont 2 file (RIFF "sfbk"): the sample headers of its "shdr" and
// the 16-bit values of one sample, read from the file's "smpl" when asked for. The file is
// outside input: every offset and index is checked against what the file holds.
class cSoundFont
{
public:
    // The stereo halves; mono is 1.
    enum Type : uint16_t { Mono = 1, Right = 2, Left = 4 };

    struct cSample
    {
        std::string name;
        // Indices into the file's sample values; end is one past the last.
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t loopStart = 0;
        uint32_t loopEnd = 0;
        uint32_t rate = 0;
        uint8_t key = 0;
        int8_t correction = 0;
        uint16_t link = 0;
        uint16_t type = 0;
    };

    // False with a message naming the file and what is wrong with it.
    bool Open(const std::string& path, std::string& message);
    // The values from start to end; false (and nothing) where they lie outside the file.
    bool Read(const cSample& sample, std::vector<int16_t>& values, std::string& message);

    // The names given as a struck instrument of bars or tubes (marimba, xylophone,
    // glockenspiel, tubular bells), one channel of each stereo pair.
    std::vector<cSample> StruckBars() const;

    std::vector<cSample> m_samples;

private:
    std::string m_path;
    std::ifstream m_file;
    uint64_t m_valuesOffset = 0;
    uint64_t m_valueCount = 0;
};
