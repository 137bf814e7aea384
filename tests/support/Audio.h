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

// A recording of a struck bar at C5 (partials 1 : 4 : 10, dying away) at the given rate:
// `silence` seconds of quiet noise, then the strike, `seconds` long in all; 16-bit values.
std::vector<double> BarRecording(int sampleRate, double silence, double seconds);

// Writes `samples` as the first of `channels` channels through libsndfile, in `format`
// (SF_FORMAT_* major | sub). The other channels carry a loud tone from the start, so that
// reading the wrong channel shows.
bool WriteSoundFile(const std::string& path, const std::vector<double>& samples, int channels,
                    int sampleRate, int format);

// Plays a WAV file into the test's null sink and returns when it has been played.
bool PlayWav(const std::string& path);

// A file name in the build tree, unique to this process.
std::string TempPath(const std::string& name);

} // namespace zelomar::test
