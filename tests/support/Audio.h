#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelomar::test {

// A struck bar: partials at the given frequencies that die away, after `silence` samples of
// nothing. Deterministic, so a test can compare what it captured with what it played.
std::vector<int16_t> StruckBar(const std::vector<double>& frequencies, double peak,
                               int sampleRate, std::size_t silence, std::size_t length);

// 16-bit mono PCM.
void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate);

// Plays a WAV file into the test's null sink and returns when it has been played.
bool PlayWav(const std::string& path);

// A file name in the build tree, unique to this process.
std::string TempPath(const std::string& name);

} // namespace zelomar::test
