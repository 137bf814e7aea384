/*
 * Pulls one strike out of a sound file and saves captures as mono WAV. Reading streams the first
 * channel in blocks through a local cStrikeTrigger until a capture is full or the file ends; the
 * trigger's state then tells success from the two ways of finding no whole strike. Writing can
 * leave the trigger level as a text mark in the file's comment, and reading looks for that mark to
 * give a saved capture back unchanged. No state is kept between calls.
 */
#include "audio/SoundFile.h"

#include "audio/StrikeTrigger.h"

#include <sndfile.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Closer
{
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, Closer>;

std::string Quoted(const std::string& path)
{
    return "\u201e" + path + "\u201c";
}

// Asks the file system for the cause once opening has failed or given unusable header values.
// Existence is tested first, since a missing file fails both tests; what passes both is blamed on
// its contents.
std::string WhyUnreadable(const std::string& path)
{
    if (access(path.c_str(), F_OK) != 0)
        return "Die Datei gibt es nicht.";
    if (access(path.c_str(), R_OK) != 0)
        return "Keine Berechtigung, die Datei zu lesen.";
    return "Keine lesbare Tondatei (unbekanntes Format oder beschädigt).";
}

std::string WhyNotWritten(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return "keine Schreibberechtigung";
    case ENOENT:
    case ENOTDIR:
        return "den Ordner gibt es nicht";
    case ENOSPC:
    case EDQUOT:
        return "kein Platz mehr auf dem Datenträger";
    default:
        return "Schreibfehler";
    }
}

// The written data on disk before the file is renamed into place.
bool Synced(const std::string& path)
{
    // fsync works on the file, not on the descriptor that wrote it, so a fresh read-only one will
    // do.
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// The mark of a file that holds one whole capture, in its comment: this text and the level
// with a decimal point and six decimals, whatever the C library's locale says.
constexpr char kCaptureMark[] = "Zelomar-Anschlag, Ausl\xc3\xb6sepegel ";

std::string CaptureMark(float level)
{
    char number[32];
    // to_chars writes no terminating null, so the string is built from the range up to `end`: 0.25
    // gives "0.250000".
    const auto end = std::to_chars(number, number + sizeof number, level, std::chars_format::fixed, 6).ptr;
    return kCaptureMark + std::string(number, end);
}

// False for a null comment, a different text or a mark with no number behind it; `level` then
// keeps its value. Text after the number is ignored.
bool ReadMark(const char* comment, float& level)
{
    const std::size_t length = std::strlen(kCaptureMark);
    if (!comment || std::strncmp(comment, kCaptureMark, length) != 0)
        return false;
    const char* number = comment + length;
    const auto read = std::from_chars(number, number + std::strlen(number), level);
    return read.ec == std::errc() && read.ptr != number;
}

bool IsSixteenBitOrLess(int format)
{
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8;
}

}  // namespace

cSoundFile::Outcome cSoundFile::ReadFirstStrike(const std::string& path, float threshold,
                                                uint32_t captureLength, std::vector<double>& capture,
                                                uint32_t& rate, std::string& message, float* caughtAt)
{
    SF_INFO info{};
    File file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels < 1 || info.samplerate < 1) {
        message = Quoted(path) + ": " + WhyUnreadable(path);
        return Unreadable;
    }

    // A capture saved whole: at its own length it is read as it is, otherwise caught at
    // the level it was caught at.
    float savedLevel = -1.0f;
    const char* comment = sf_get_string(file.get(), SF_STR_COMMENT);
    // The range test also turns away a NaN or infinity, which from_chars accepts; such a file is
    // read as an ordinary recording.
    const bool whole = ReadMark(comment, savedLevel) && savedLevel >= 0.0f && savedLevel <= 1.0f;
    // Every magnitude reaches -1, so the first sample triggers and the capture starts at the first
    // frame. With 65536 frames saved at 0.25, asking for 65536 returns them all, while asking for
    // 32768 waits for a sample of 0.25 again.
    if (whole)
        threshold = info.frames == static_cast<sf_count_t>(captureLength) ? -1.0f : savedLevel;

    cStrikeTrigger trigger;
    trigger.m_captureLength = static_cast<int32_t>(captureLength);
    trigger.m_captureBuffer.reserve(captureLength);
    const auto channels = static_cast<std::size_t>(info.channels);
    constexpr std::size_t kBlock = 4096;
    std::vector<short> shorts;
    std::vector<float> floats;
    std::vector<double> block(kBlock);
    // Wider formats are read as floats, because shorts would cut them to 16 bits.
    const bool sixteenBit = IsSixteenBitOrLess(info.format);
    if (sixteenBit)
        shorts.resize(kBlock * channels);
    else
        floats.resize(kBlock * channels);
    while (!trigger.m_captureReady) {
        const sf_count_t frames =
            sixteenBit ? sf_readf_short(file.get(), shorts.data(), kBlock)
                       : sf_readf_float(file.get(), floats.data(), kBlock);
        if (frames <= 0) {
            // No frames can mean the end of the file or a read error; only sf_error tells them
            // apart.
            if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
                message = Quoted(path) + ": Die Datei ist beschädigt und lässt sich nicht zu Ende lesen.";
                return Unreadable;
            }
            // Feed signals completion on the first sample that finds no room, which a file ending
            // exactly with its capture never supplies.
            trigger.Finish();
            break;
        }
        const auto count = static_cast<std::size_t>(frames);
        for (std::size_t i = 0; i < count; ++i) {
            // Frames are interleaved: in stereo, indices 0, 2, 4 are the first channel.
            block[i] = sixteenBit ? cStrikeTrigger::FromInt16(shorts[i * channels])
                                  : static_cast<double>(floats[i * channels]);
        }
        trigger.Feed(block.data(), count, threshold, 0);
    }

    if (!trigger.m_captureReady) {
        // Still waiting means no sample triggered. Otherwise a capture began and ran out: 24000 of
        // 65536 samples at 48000 Hz reads "0.50 s von 1.37 s".
        if (trigger.m_state == cStrikeTrigger::Waiting) {
            char level[32];
            std::snprintf(level, sizeof level, "%.2f", static_cast<double>(threshold));
            message = Quoted(path) + ": Kein Anschlag erreicht den Auslösepegel " + level + ".";
            return NoStrike;
        }
        char lengths[128];
        std::snprintf(lengths, sizeof lengths, "%.2f s von %.2f s",
                      static_cast<double>(trigger.m_captureBuffer.size()) / info.samplerate,
                      captureLength / static_cast<double>(info.samplerate));
        message = Quoted(path) + ": Die Aufnahme endet vor einem ganzen Anschlag (" + lengths + ").";
        return EndsEarly;
    }
    // The caller's capture and rate are touched only from here on, so a failure leaves them as
    // they were.
    capture.swap(trigger.m_captureBuffer);
    capture.resize(captureLength);
    rate = static_cast<uint32_t>(info.samplerate);
    if (caughtAt)
        *caughtAt = whole ? savedLevel : threshold;
    return Caught;
}

bool cSoundFile::Fits16Bit(const std::vector<double>& samples)
{
    for (const double x : samples) {
        const double scaled = x * 32768.0;
        // 0.5 scales to 16384 and fits; 1.0 gives 32768, one too high, and 0.1 gives 3276.8, not
        // whole. The negated range test also rejects NaN.
        if (!(scaled >= -32768.0 && scaled <= 32767.0) || scaled != std::floor(scaled))
            return false;
    }
    return true;
}

bool cSoundFile::Write(const std::string& path, const std::vector<double>& samples, uint32_t rate,
                       std::string& message, float captureLevel)
{
    const bool sixteenBit = Fits16Bit(samples);
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | (sixteenBit ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    // Written beside the target and renamed over it, so that a failure leaves any file
    // there as it was.
    const std::string part = path + ".part";
    // Cleared so that an old error is not reported as the cause when a failure sets none.
    errno = 0;
    bool written = false;
    {
        File file(sf_open(part.c_str(), SFM_WRITE, &info));
        if (file && captureLevel >= 0.0f && captureLevel <= 1.0f) {
            sf_set_string(file.get(), SF_STR_SOFTWARE, "Zelomar");
            sf_set_string(file.get(), SF_STR_COMMENT, CaptureMark(captureLevel).c_str());
        }
        if (file) {
            const auto count = static_cast<sf_count_t>(samples.size());
            if (sixteenBit) {
                std::vector<short> values(samples.size());
                // The cast loses nothing: Fits16Bit has found each product whole and in range.
                for (std::size_t i = 0; i < samples.size(); ++i)
                    values[i] = static_cast<short>(samples[i] * 32768.0);
                written = sf_writef_short(file.get(), values.data(), count) == count;
            } else {
                written = sf_writef_double(file.get(), samples.data(), count) == count;
            }
            // Closing can fail too, so its result counts. release() keeps Closer from closing the
            // handle a second time; after a failed write, Closer does it.
            written = written && sf_close(file.release()) == 0;
        }
    }
    // Synced before the rename, so that the final name does not come to stand for data not yet on
    // disk.
    if (written && Synced(part) && std::rename(part.c_str(), path.c_str()) == 0)
        return true;
    // Taken before the cleanup, which may overwrite errno.
    const int error = errno;
    std::remove(part.c_str());
    message = Quoted(path) + ": Die Aufnahme lässt sich nicht speichern (" + WhyNotWritten(error) + ").";
    return false;
}
