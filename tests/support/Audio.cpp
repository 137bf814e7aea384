/*
 * Synthesizes struck-bar sounds, writes them to disk and plays them, so that a test knows exactly
 * which frequencies the code under test ought to hear. There are two paths: 16-bit samples go
 * through a hand-written WAV file to the sound server, while samples as doubles go through
 * libsndfile in a format the caller picks. The functions share no state; a caller passes the
 * samples and the path from one to the next, and removes the file itself.
 */
#include "support/Audio.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace zelomar::test {

// Partial p starts at 1/(p+1) of the first one's amplitude. Three partials sum to at most 1 + 1/2
// + 1/3 = 1.83, which the divisor 1.9 keeps below `peak`; with four the bound is 2.08, so a `peak`
// near 1 can reach the clamp.
std::vector<int16_t> StruckBar(const std::vector<double>& frequencies, double peak,
                               int sampleRate, std::size_t silence, std::size_t length)
{
    std::vector<int16_t> samples(silence + length, 0);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double x = 0.0;
        for (std::size_t p = 0; p < frequencies.size(); ++p) {
            // Higher partials die away faster, as on a real bar.
            const double decay = std::exp(-t * (3.0 + 4.0 * static_cast<double>(p)));
            x += decay * std::sin(2.0 * M_PI * frequencies[p] * t) / static_cast<double>(p + 1);
        }
        const double v = std::round(x * peak * 32767.0 / 1.9);
        // The clamp must come before the cast: converting a double outside the range of int16_t is
        // undefined.
        samples[silence + i] = static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, v)));
    }
    return samples;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the format chunk
    // and 8 of the data header make 36. For 24000 samples, `bytes` is 48000 and this field 48036.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);                                        // PCM
    u16(1);                                        // mono
    u32(static_cast<uint32_t>(sampleRate));
    u32(static_cast<uint32_t>(sampleRate) * 2);    // bytes per second
    u16(2);                                        // block align
    u16(16);                                       // bits per sample
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::vector<double> BarRecording(int sampleRate, double silence, double seconds)
{
    const auto n = static_cast<std::size_t>(seconds * sampleRate);
    const auto start = static_cast<std::size_t>(silence * sampleRate);
    // C5 at A4 = 440 Hz, moved to A4 = 442 Hz and raised by 3 cents: about 526.54 Hz.
    const double c5 = 523.2511306011972 * 442.0 / 440.0 * std::pow(2.0, 3.0 / 1200.0);
    const double partials[][3] = {{c5, 0.5, 1.5}, {4.0 * c5, 0.25, 3.0}, {10.0 * c5, 0.12, 5.0}};
    // The fixed seed gives the same noise on each call.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-4);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double v = noise(random);
        if (i >= start) {
            const double t = static_cast<double>(i - start) / sampleRate;
            for (const auto& p : partials)
                v += p[1] * std::exp(-p[2] * t) * std::sin(2.0 * M_PI * p[0] * t + 0.3);
        }
        // Rounded to steps of 1/32768, the values pass through a 16-bit file unchanged. The upper
        // limit is one step below 1.0, since 32768 does not fit in 16 bits.
        x[i] = std::round(std::clamp(v, -1.0, 32767.0 / 32768.0) * 32768.0) / 32768.0;
    }
    return x;
}

bool WriteSoundFile(const std::string& path, const std::vector<double>& samples, int channels,
                    int sampleRate, int format)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(samples.size());
    std::vector<double> interleaved(samples.size() * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        interleaved[i * channels] = samples[i];
        for (int c = 1; c < channels; ++c)
            interleaved[i * channels + c] = 0.9 * std::sin(0.05 * static_cast<double>(i) * c);
    }
    sf_count_t written = 0;
    const int sub = format & SF_FORMAT_SUBMASK;
    if (sub == SF_FORMAT_PCM_16) {
        // Exactly the 16-bit values; libsndfile would scale doubles by 32767.
        std::vector<short> values(interleaved.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<short>(std::lround(std::clamp(interleaved[i] * 32768.0, -32768.0, 32767.0)));
        written = sf_writef_short(file, values.data(), frames);
    } else {
        written = sf_writef_double(file, interleaved.data(), frames);
    }
    // sf_close comes first so that the file is closed even after a short write.
    return sf_close(file) == 0 && written == frames;
}

// Blocks until paplay exits, so a test that must keep working meanwhile calls it from another
// thread. A sink named nullsink has to be loaded.
bool PlayWav(const std::string& path)
{
    const std::string command = "paplay --device=nullsink '" + path + "'";
    return std::system(command.c_str()) == 0;
}

std::string TempPath(const std::string& name)
{
    return "zelomar-test-" + std::to_string(getpid()) + "-" + name;
}

} // namespace zelomar::test
