// Any text as a bar file: a bar whose values lie in their ranges, or a message; and a bar,
// written as a file, reads back to the same file.
#include "project/BarFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    cBar bar;
    std::string error;
    if (!cBarFile::Parse(text, bar, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (!error.empty() || !cBarFile::Check(bar).empty())
        std::abort();
    const std::string written = cBarFile::Format(bar);
    cBar again;
    if (!cBarFile::Parse(written, again, error) || cBarFile::Format(again) != written) {
        std::fprintf(stderr, "read back otherwise: %s\n%s\n", written.c_str(), error.c_str());
        std::abort();
    }
    return 0;
}
