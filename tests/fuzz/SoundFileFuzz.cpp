// Any bytes as a sound file: read or refused with a message, never a crash.
#include "FuzzFolder.h"

#include "audio/SoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const std::string path = FuzzPath("sound");
    WriteBytes(path, data, size);
    // The smallest FFT size: short files still reach the analysis' capture, and a file
    // ending early is told as well.
    constexpr uint32_t kCaptureLength = 2048;
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    const cSoundFile::Outcome outcome =
        cSoundFile::ReadFirstStrike(path, 0.1f, kCaptureLength, capture, rate, message);
    if (outcome == cSoundFile::Caught) {
        if (capture.size() != kCaptureLength || rate < 1)
            std::abort();
    } else if (message.empty()) {
        std::abort();
    }
    return 0;
}
