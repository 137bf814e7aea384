// Any text as a list of ratios, as the dialog, the settings file and the command line
// take it: a list the program can use or a message; and a list, written as the settings
// file and the dialog write it, is read back the same.
#include "dsp/TuningTarget.h"

#include "dsp/ReadingSettings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<double> ratios;
    std::string error;
    if (!cTuningTarget::Parse(text, ratios, error)) {
        if (error.empty() || !ratios.empty())
            std::abort();
        return 0;
    }
    if (ratios.empty() || !error.empty() || !cReadingSettings::AreTargetRatios(ratios))
        std::abort();
    const std::string written = cTuningTarget::Format(ratios);
    std::vector<double> again;
    if (!cTuningTarget::Parse(written, again, error) || again != ratios) {
        std::fprintf(stderr, "\"%s\" written as \"%s\": %s\n", text.c_str(), written.c_str(), error.c_str());
        std::abort();
    }
    return 0;
}
