#include "support/Audio.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace zelomar::test {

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
