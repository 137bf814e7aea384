// A whole project of this program with bytes changed: SQLite's own checks catch most
// damage, and what passes them is read as the window reads it. An input is a list of
// changes of four bytes each: where (24 bits, little endian, modulo the file's size) and
// the byte put there.
#include "ProjectReading.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Three strikes of two bars with rows and a target, small enough to keep runs fast.
std::vector<uint8_t> ValidProject()
{
    const std::string path = FuzzPath("valid.zelomar");
    RemoveProject(path);
    {
        cProject project;
        std::string error;
        if (!project.Create(path, "Fuzz", error))
            std::abort();
        for (int k = 0; k < 3; ++k) {
            cStoredStrike strike;
            strike.time = "2026-01-0" + std::to_string(k + 1) + "T10:00:00Z";
            strike.bar = k < 2 ? "C4" : "D4";
            strike.settings.fftSize = 2048;
            strike.settings.sampleRate = 8000;
            strike.settings.targetRatios = {1.0, 4.0, 10.0};
            strike.settings.fineFrequency = k == 1;
            strike.settings.levelFloor = k == 2 ? 40.0 : cReadingSettings::kNoLevelFloor;
            for (int i = 0; i < 2048; ++i) {
                const double t = i / 8000.0;
                strike.samples.push_back(static_cast<float>(
                    std::exp(-8.0 * t) * (0.6 * std::sin(2.0 * M_PI * (262.0 + 30.0 * k) * t) +
                                          0.3 * std::sin(2.0 * M_PI * 4.0 * (262.0 + 30.0 * k) * t))));
            }
            cStoredRow row;
            row.note = "C4";
            row.frequency = "262.00 Hz";
            row.cent = "+1.0 Cent";
            row.target = "1\u00d7";
            row.frequencyHz = 262.0;
            row.cents = 1.0;
            row.targetRatio = 1.0;
            strike.rows = {row, row};
            if (!project.Store(strike, error))
                std::abort();
        }
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    RemoveProject(path);
    if (bytes.empty())
        std::abort();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::vector<uint8_t> valid = ValidProject();
    static const std::string path = FuzzPath("changed.zelomar");
    std::vector<uint8_t> bytes = valid;
    for (std::size_t k = 0; k + 4 <= size; k += 4) {
        const std::size_t where = (data[k] | data[k + 1] << 8 | data[k + 2] << 16) % bytes.size();
        bytes[where] = data[k + 3];
    }
    RemoveProject(path);
    WriteBytes(path, bytes.data(), bytes.size());
    OpenAndReadEveryStrike(path);
    return 0;
}
