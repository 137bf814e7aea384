/*
 * Checks that cSoundFile takes the same capture out of a sound file as cAudioRecorder takes out of
 * a live stream, and that saved captures read back unchanged. The tests write temporary files,
 * call ReadFirstStrike or Write, and compare outcome, samples and German message with what is
 * expected. The expected capture comes from a plain search for the first sample at the trigger
 * level. Samples are compared for exact equality, which works because the test values lie on the
 * 16-bit grid or fit a float exactly. Later tests cover the trigger level kept in a saved file's
 * comment, also under a decimal-comma locale.
 */
#include "audio/AudioRecorder.h"
#include "audio/SoundFile.h"
#include "support/Audio.h"
#include "support/DecimalComma.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using zelomar::test::BarRecording;
using zelomar::test::TempPath;
using zelomar::test::WriteSoundFile;

// The capture the trigger rule gives, in its literal form: N samples that end the
// pre-trigger stretch with the first sample reaching the level.
std::vector<double> LiteralCapture(const std::vector<double>& x, float level, std::size_t n)
{
    // The product is cut down, not rounded: 65536 * 0.1f is about 6553.6 and gives 6553
    // pre-trigger samples. Rounding up would shift the whole expected capture by one sample.
    const auto p = static_cast<std::size_t>(static_cast<float>(n) * 0.1f);
    std::size_t t = 0;
    // The recording passed in has to reach the level somewhere and to hold n samples from `first`
    // on. Each sample is narrowed to float so that it meets the level in the same type.
    while (std::fabs(static_cast<float>(x[t])) < level)
        ++t;
    // The triggering sample is itself the last of the p pre-trigger samples, hence the + 1: with t
    // = 19200 and p = 6553 the capture starts at 12648 and the strike lands at its index 6552. A
    // strike too early for a full stretch takes the capture from sample 0.
    const std::size_t first = t + 1 >= p ? t + 1 - p : 0;
    return {x.begin() + static_cast<std::ptrdiff_t>(first),
            x.begin() + static_cast<std::ptrdiff_t>(first + n)};
}

// One way of storing the same bar. `name` goes into the file name and the test name, so it has to
// be unique and made of letters, digits or underscores. `format` joins libsndfile's container flag
// with its sample-format flag.
struct FormatCase
{
    const char* name;
    int format;
    int channels;
    int rate;
};

class SoundFileFormats : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(SoundFileFormats, TheFirstStrikeIsCaughtAsTheRecorderCatchesIt)
{
    const FormatCase& c = GetParam();
    const std::vector<double> bar = BarRecording(c.rate, 0.4, 2.0);
    const std::string path = TempPath(std::string("strike-") + c.name);
    // The bar is a single sequence of samples. However many channels the file has, the reader must
    // give that one sequence back at the same scale.
    ASSERT_TRUE(WriteSoundFile(path, bar, c.channels, c.rate, c.format));

    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    ASSERT_EQ(cSoundFile::ReadFirstStrike(path, 0.3f, 65536, capture, rate, message), cSoundFile::Caught)
        << message;
    EXPECT_EQ(rate, static_cast<uint32_t>(c.rate));
    // Every format here holds the 16-bit values exactly.
    EXPECT_EQ(capture, LiteralCapture(bar, 0.3f, 65536));

    // The recorder, handed the same 16-bit values in blocks as a device would.
    cAudioRecorder recorder;
    // The capture length is left at the recorder's default, which has to be 65536 samples for the
    // last comparison to hold.
    recorder.m_threshold = 0.3f;
    std::vector<sf::Int16> values(bar.size());
    // Multiplying by 32768 turns the doubles back into 16-bit steps, so 0.5 becomes 16384. The
    // largest input that fits is 32767 / 32768; 1.0 would give 32768, one more than an Int16
    // holds.
    for (std::size_t i = 0; i < bar.size(); ++i)
        values[i] = static_cast<sf::Int16>(std::lround(bar[i] * 32768.0));
    // The minimum shortens the last block where fewer than 441 samples are left. Feeding stops
    // once a capture is complete.
    for (std::size_t i = 0; i < values.size() && !recorder.HasCapture(); i += 441)
        recorder.onProcessSamples(values.data() + i, std::min<std::size_t>(441, values.size() - i));
    std::vector<double> live;
    ASSERT_TRUE(recorder.TakeCapture(live));
    EXPECT_EQ(capture, live);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SoundFileFormats,
    ::testing::Values(FormatCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000},
                      FormatCase{"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000},
                      FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000},
                      FormatCase{"stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000},
                      FormatCase{"rate44100", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100},
                      FormatCase{"rate96000float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3, 96000}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.name); });

TEST(SoundFile, ACaptureThatEndsWithTheFileIsWhole)
{
    // The strike placed so that the file's last sample completes the capture: no sample
    // comes after it to find the buffer full, as it would in the live stream.
    const std::vector<double> bar = BarRecording(48000, 0.4, 2.0);
    const std::vector<double> literal = LiteralCapture(bar, 0.3f, 65536);
    std::vector<double> exact = bar;
    std::size_t t = 0;
    while (std::fabs(static_cast<float>(bar[t])) < 0.3f)
        ++t;
    // This is `first + n` of LiteralCapture with its 6553 pre-trigger samples: a strike at t =
    // 19200 keeps 78184 samples. It presumes a strike at least 6552 samples into the bar.
    exact.resize(t + 1 - 6553 + 65536);
    const std::string path = TempPath("exact.wav");
    ASSERT_TRUE(WriteSoundFile(path, exact, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    EXPECT_EQ(cSoundFile::ReadFirstStrike(path, 0.3f, 65536, capture, rate, message), cSoundFile::Caught)
        << message;
    EXPECT_EQ(capture, literal);

    // One sample fewer leaves the capture incomplete, so the outcome has to turn from Caught to
    // EndsEarly. This tests the limit from both sides.
    exact.pop_back();
    ASSERT_TRUE(WriteSoundFile(path, exact, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    EXPECT_EQ(cSoundFile::ReadFirstStrike(path, 0.3f, 65536, capture, rate, message),
              cSoundFile::EndsEarly);
    std::filesystem::remove(path);
}

// Pairs each way of failing with its outcome and a piece of its message. A missing file and one
// that is no sound file share the outcome Unreadable, so only the reason text tells them apart.
TEST(SoundFile, EachFailureNamesTheFileAndTheReason)
{
    const std::string wav = TempPath("quiet.wav");
    ASSERT_TRUE(WriteSoundFile(wav, BarRecording(48000, 0.4, 2.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string text = TempPath("text.wav");
    // The text starts with the four bytes of a real WAV file, so looking at those alone would not
    // reject it. The temporary stream closes at the end of the statement, before the file is read.
    std::ofstream(text) << "RIFF, but only in words.";
    const std::string empty = TempPath("empty.flac");
    std::ofstream(empty).close();
    const std::string missing = TempPath("missing.wav");
    const std::string folder = TempPath("folder.wav");
    std::filesystem::create_directories(folder);

    struct Case
    {
        std::string path;
        float level;
        uint32_t length;
        cSoundFile::Outcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {wav, 0.9f, 65536, cSoundFile::NoStrike, "Auslösepegel 0.90"},
        {wav, 0.3f, 131072, cSoundFile::EndsEarly, "endet vor einem ganzen Anschlag"},
        {text, 0.3f, 65536, cSoundFile::Unreadable, "Keine lesbare Tondatei"},
        {empty, 0.3f, 65536, cSoundFile::Unreadable, "Keine lesbare Tondatei"},
        {missing, 0.3f, 65536, cSoundFile::Unreadable, "gibt es nicht"},
        {folder, 0.3f, 65536, cSoundFile::Unreadable, "Keine lesbare Tondatei"},
    };
    for (const Case& c : cases) {
        // Recognisable values go in, so that a failing call which clears or overwrites its outputs
        // is noticed. Empty outputs could not show the difference.
        std::vector<double> capture = {1.0, 2.0};
        uint32_t rate = 7;
        std::string message;
        EXPECT_EQ(cSoundFile::ReadFirstStrike(c.path, c.level, c.length, capture, rate, message), c.outcome)
            << c.path;
        EXPECT_NE(message.find("\u201e" + c.path + "\u201c"), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(capture, (std::vector<double>{1.0, 2.0})) << "nothing handed out on failure";
        EXPECT_EQ(rate, 7u);
    }
    for (const std::string& path : {wav, text, empty, folder})
        std::filesystem::remove_all(path);
}

TEST(SoundFile, WrittenWholeIn16BitWhenNothingIsLost)
{
    const std::string path = TempPath("written.wav");
    const std::vector<double> sixteen = BarRecording(44100, 0.1, 0.5);
    std::vector<double> finer = sixteen;
    // Half a 16-bit step on one sample has to make the whole file float. The sum is an odd
    // multiple of 1/65536, for instance 7/65536 from 3/32768, which a float's 24-bit mantissa
    // holds exactly.
    finer[100] += 1.0 / 65536.0;

    for (const auto& [samples, sub] : {std::pair{sixteen, SF_FORMAT_PCM_16}, std::pair{finer, SF_FORMAT_FLOAT}}) {
        std::string message;
        ASSERT_TRUE(cSoundFile::Write(path, samples, 44100, message)) << message;
        SF_INFO info{};
        // The file is opened with libsndfile itself, so its header and samples are checked without
        // relying on cSoundFile's own reader.
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | sub);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.channels, 1);
        std::vector<double> back(samples.size());
        // 16-bit values read as they were written: k / 32768 exactly.
        if (sub == SF_FORMAT_PCM_16) {
            std::vector<short> values(samples.size());
            EXPECT_EQ(sf_readf_short(file, values.data(), info.frames), info.frames);
            for (std::size_t i = 0; i < values.size(); ++i)
                back[i] = values[i] / 32768.0;
        } else {
            EXPECT_EQ(sf_readf_double(file, back.data(), info.frames), info.frames);
        }
        sf_close(file);
        EXPECT_EQ(back, samples);
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // Full scale both ways, and one beyond what 16 bits hold.
    EXPECT_TRUE(cSoundFile::Fits16Bit({-1.0, 32767.0 / 32768.0, 0.0}));
    // The range is lopsided: -1.0 is -32768 and fits, while 1.0 would be 32768, one above the
    // largest 16-bit value.
    EXPECT_FALSE(cSoundFile::Fits16Bit({1.0}));
    EXPECT_FALSE(cSoundFile::Fits16Bit({std::nan("")}));
    std::filesystem::remove(path);
}

TEST(SoundFile, ACaptureSavedWholeReadsTheSameAtEveryLevel)
{
    // A capture whose strike reaches 0.6: caught at 0.5, saved with that level.
    const std::string recording = TempPath("recording.wav");
    ASSERT_TRUE(WriteSoundFile(recording, BarRecording(48000, 0.2, 1.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    ASSERT_EQ(cSoundFile::ReadFirstStrike(recording, 0.5f, 8192, capture, rate, message), cSoundFile::Caught)
        << message;
    std::filesystem::remove(recording);
    const std::string path = TempPath("capture.wav");
    // The last argument stores the trigger level with the file. It may be left out, as for `plain`
    // below, which gives a file without the mark.
    ASSERT_TRUE(cSoundFile::Write(path, capture, 48000, message, 0.5f)) << message;

    struct Case
    {
        float level;
        uint32_t length;
        cSoundFile::Outcome outcome;
    };
    // At its own length it is that capture at any level; at another, caught at its own level.
    const Case cases[] = {{0.3f, 8192, cSoundFile::Caught}, {0.5f, 8192, cSoundFile::Caught},
                          {0.99f, 8192, cSoundFile::Caught}, {0.99f, 4096, cSoundFile::Caught},
                          {0.1f, 16384, cSoundFile::EndsEarly}};
    // The marked 0.5 overrides the level asked for, so 0.99 still finds the strike at 4096
    // samples. At 16384 the file, which holds 8192, is too short at whatever level.
    for (const Case& c : cases) {
        std::vector<double> back;
        EXPECT_EQ(cSoundFile::ReadFirstStrike(path, c.level, c.length, back, rate, message), c.outcome)
            << c.level << " " << c.length << ": " << message;
        // The samples are comparable only at the file's own length. For 4096 the pre-trigger
        // stretch is 409 samples instead of 819, so that capture starts elsewhere.
        if (c.outcome == cSoundFile::Caught && c.length == 8192) {
            EXPECT_EQ(back, capture) << c.level;
        }
    }
    // Without the mark, a level above the strike finds none, as before.
    const std::string plain = TempPath("plain.wav");
    ASSERT_TRUE(cSoundFile::Write(plain, capture, 48000, message)) << message;
    std::vector<double> back;
    EXPECT_EQ(cSoundFile::ReadFirstStrike(plain, 0.99f, 8192, back, rate, message), cSoundFile::NoStrike);
    std::filesystem::remove(path);
    std::filesystem::remove(plain);
}

// Gives the comment stored in a sound file, or an empty text both for a file without one and for a
// file that does not open. The characters belong to the open handle, so they are copied before
// sf_close.
std::string Comment(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    const char* comment = file ? sf_get_string(file, SF_STR_COMMENT) : nullptr;
    const std::string text = comment ? comment : "";
    if (file)
        sf_close(file);
    return text;
}

// The mark's level has a decimal point whatever the C library's locale: written under a
// German one and read under any, or the other way round, the capture is caught at its level.
TEST(SoundFile, TheMarkReadsTheSameUnderADecimalComma)
{
    const std::string recording = TempPath("comma-recording.wav");
    ASSERT_TRUE(WriteSoundFile(recording, BarRecording(48000, 0.2, 1.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<double> capture;
    uint32_t rate = 0;
    std::string message;
    ASSERT_EQ(cSoundFile::ReadFirstStrike(recording, 0.5f, 8192, capture, rate, message), cSoundFile::Caught)
        << message;
    std::filesystem::remove(recording);
    const std::string point = TempPath("point.wav");
    ASSERT_TRUE(cSoundFile::Write(point, capture, 48000, message, 0.5f)) << message;
    // At another length, caught again at its own level.
    std::vector<double> expected;
    // No real level is negative, so -1 shows whether the call reported the level it used. The
    // result can be compared exactly because 0.5 has an exact float form.
    float level = -1.0f;
    ASSERT_EQ(cSoundFile::ReadFirstStrike(point, 0.99f, 4096, expected, rate, message, &level), cSoundFile::Caught)
        << message;
    EXPECT_EQ(level, 0.5f);

    const std::string comma = TempPath("comma.wav");
    {
        zelomar::test::DecimalComma german;
        if (!german.Set())
            GTEST_SKIP() << "no de_DE.UTF-8 locale, and localedef cannot make one";
        ASSERT_TRUE(cSoundFile::Write(comma, capture, 48000, message, 0.5f)) << message;
        // Under a decimal comma, printf would write 0,500000 and strtod would read 0.500000 as 0,
        // so both directions need a locale-free form. Checking the full text here also keeps the
        // later comparison of two comments from passing on two empty ones.
        EXPECT_EQ(Comment(comma), "Zelomar-Anschlag, Ausl\u00f6sepegel 0.500000");
        for (const std::string& path : {point, comma}) {
            std::vector<double> back;
            level = -1.0f;
            EXPECT_EQ(cSoundFile::ReadFirstStrike(path, 0.99f, 4096, back, rate, message, &level), cSoundFile::Caught)
                << path << ": " << message;
            EXPECT_EQ(level, 0.5f) << path;
            EXPECT_EQ(back, expected) << path;
        }
    }
    EXPECT_EQ(Comment(point), Comment(comma));
    std::filesystem::remove(point);
    std::filesystem::remove(comma);
}

TEST(SoundFile, AFailedWriteLeavesTheOldFileAsItWas)
{
    const std::string path = TempPath("kept.wav");
    // The temporary stream closes at once, so the old content is on disk before Write is called.
    std::ofstream(path) << "the old file";
    // Its stand-in cannot be created: a folder has that name.
    std::filesystem::create_directories(path + ".part");
    std::string message;
    EXPECT_FALSE(cSoundFile::Write(path, {0.0, 0.5}, 48000, message));
    EXPECT_NE(message.find("\u201e" + path + "\u201c"), std::string::npos) << message;
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "the old file");

    // Here the folder itself is missing, which must be reported with its own reason.
    const std::string nowhere = TempPath("no-such-folder") + "/x.wav";
    EXPECT_FALSE(cSoundFile::Write(nowhere, {0.0}, 48000, message));
    EXPECT_NE(message.find("den Ordner gibt es nicht"), std::string::npos) << message;
    std::filesystem::remove_all(path + ".part");
    std::filesystem::remove(path);
}

}  // namespace
