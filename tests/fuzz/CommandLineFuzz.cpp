// Any arguments to the command line, NUL-separated as the kernel hands them over, run whole
// on a few small sound files: an exit status with a message or rows, and with --json an
// output that a JSON reader takes.
#include "FuzzFolder.h"

#include "app/CommandLine.h"
#include "audio/SoundFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <fcntl.h>
#include <unistd.h>

namespace {

// At 8000 Hz, 0.05 s of quiet and then a bar dying away: enough for FFT sizes up to 8192.
std::vector<double> Strike(bool onSixteenBitGrid)
{
    std::vector<double> samples(10000, 0.0);
    for (std::size_t i = 400; i < samples.size(); ++i) {
        const double t = static_cast<double>(i - 400) / 8000.0;
        double x = std::exp(-6.0 * t) * (0.5 * std::sin(2.0 * M_PI * 523.0 * t) +
                                         0.3 * std::sin(2.0 * M_PI * 2092.0 * t));
        if (onSixteenBitGrid)
            x = std::round(x * 32768.0) / 32768.0;
        samples[i] = x;
    }
    return samples;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string message;
    if (!cSoundFile::Write(FuzzPath("s.wav"), Strike(true), 8000, message) ||
        !cSoundFile::Write(FuzzPath("f.wav"), Strike(false), 8000, message) ||
        !cSoundFile::Write(FuzzPath("q.wav"), std::vector<double>(4000, 0.0), 8000, message))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    const char* text = reinterpret_cast<const char*>(data);
    for (std::size_t start = 0; start <= size && args.size() < 24;) {
        const std::size_t end = std::find(text + start, text + size, '\0') - text;
        args.emplace_back(text + start, end - start);
        // Listening runs until a signal comes; it opens the capture device besides.
        if (args.back().find('/') != std::string::npos || args.back().rfind("--listen", 0) == 0)
            return 0;
        start = end + 1;
    }
    cCommandLine::Wanted(args);
    // The files are reached by plain names only, in the folder of the fuzz run: an argument
    // naming another folder is skipped, so that no run reads a device or a pipe of this
    // machine. The fuzzer's own paths are relative to where it started.
    static const int started = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (started < 0 || chdir(FuzzFolder().c_str()) != 0)
        std::abort();
    std::ostringstream out, err;
    const int status = cCommandLine::Run(args, out, err);
    if (fchdir(started) != 0)
        std::abort();
    if (status != cCommandLine::Done && status != cCommandLine::NoStrike && status != cCommandLine::Failed)
        std::abort();
    if (status != cCommandLine::Done && err.str().empty())
        std::abort();
    const std::string printed = out.str();
    if (!printed.empty() && printed.front() == '{' && !nlohmann::json::accept(printed)) {
        std::fprintf(stderr, "not JSON: %s\n", printed.c_str());
        std::abort();
    }
    return 0;
}
