// Fine readings of real recordings of struck bars (the marimba, xylophone, glockenspiel and
// tubular bell samples of fluid-soundfont-gm), read as the command line reads a file at
// every FFT size and trigger level of cReadingSpread: a partial's reading must not move with
// them, and no strong partial may be lost in any run.
#include "support/ReadingSpread.h"
#include "support/SoundFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::string Describe(const cReadingSpread::cRecording& recording, const cReadingSpread::cRow& row)
{
    char text[160];
    std::snprintf(text, sizeof text, "  %s, %.3f Hz (%.1f dB): spread %.4f c, missing from %d of %d runs\n",
                  recording.name.c_str(), row.frequency, row.db, row.spreadCents, row.missing, recording.runsRead);
    return text;
}

TEST(RealStrikes, ReadingsHoldAcrossFftSizesAndLevels)
{
    cSoundFont font;
    std::string message;
    ASSERT_TRUE(font.Open(kSoundFont, message))
        << message << "\nThe real recordings come with the Debian package fluid-soundfont-gm "
        << "(scripts/setup.sh installs it with the test packages).";
    const std::vector<cSoundFont::cSample> samples = font.StruckBars();
    ASSERT_GE(samples.size(), 20u) << "too few marimba, xylophone, glockenspiel and tubular bell samples";

    // The process id keeps test processes running side by side from writing over each other's
    // file.
    const std::string wav = "/tmp/zelomar-real-strike-" + std::to_string(getpid()) + ".wav";
    std::vector<double> spreads;
    std::vector<std::pair<double, std::string>> worst;
    std::string missing;
    for (const cSoundFont::cSample& sample : samples) {
        std::vector<int16_t> values;
        ASSERT_TRUE(font.Read(sample, values, message)) << message;
        cReadingSpread::cRecording recording;
        ASSERT_TRUE(cReadingSpread::Measure(sample.name, values, sample.rate, wav, recording, message)) << message;
        for (const cReadingSpread::cRow& row : recording.rows) {
            spreads.push_back(row.spreadCents);
            worst.emplace_back(row.spreadCents, Describe(recording, row));
            if (row.missing > 0)
                missing += Describe(recording, row);
        }
    }
    // Pairs compare by spread first, and sorting through reverse iterators leaves the largest in
    // front, so the table below takes the twelve widest.
    std::sort(worst.rbegin(), worst.rend());
    std::string table;
    for (std::size_t k = 0; k < worst.size() && k < 12; ++k)
        table += worst[k].second;

    const double median = cReadingSpread::Quantile(spreads, 0.5);
    const double p90 = cReadingSpread::Quantile(spreads, 0.9);
    // The two limits allow a tail: half of the partials must hold within 0.02 cents and nine in
    // ten within 0.2, while the last tenth may spread further. A partial lost from a single run
    // fails the test by itself.
    EXPECT_LE(median, 0.02) << spreads.size() << " strong partials; the widest spreads:\n" << table;
    EXPECT_LE(p90, 0.2) << spreads.size() << " strong partials; the widest spreads:\n" << table;
    EXPECT_TRUE(missing.empty()) << "strong partials missing from some run:\n" << missing;
}

// The SoundFont is outside input: offsets past its end are refused, not followed.
TEST(RealStrikes, SoundFontOffsetsAreChecked)
{
    // Appends v with its lowest byte first, as RIFF files store numbers: 44100 is 0xAC44 and
    // becomes 44 AC 00 00.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            s += static_cast<char>((v >> (8 * k)) & 0xff);
    };
    // smpl holds 4 values; the one sample header claims values 2 .. 10.
    std::string smpl = "smpl";
    u32(smpl, 8);
    smpl += std::string(8, '\1');
    std::string sdta = "sdta" + smpl;
    std::string record(20, '\0');
    record.replace(0, 4, "Bad ");
    for (uint32_t v : {2u, 10u, 2u, 10u, 44100u})
        u32(record, v);
    // The length 6 is given because the literal holds zero bytes, at the first of which a plain C
    // string would end. With it the record has 20 + 5 * 4 + 6 = 46 bytes, the size of a SoundFont
    // sample header.
    record += std::string("\x3c\0\0\0\x01\0", 6);
    std::string shdr = "shdr";
    u32(shdr, static_cast<uint32_t>(record.size()));
    std::string pdta = "pdta" + shdr + record;
    auto list = [&](const std::string& body) {
        std::string s = "LIST";
        u32(s, static_cast<uint32_t>(body.size()));
        return s + body;
    };
    const std::string body = "sfbk" + list(sdta) + list(pdta);
    const std::string path = "/tmp/zelomar-soundfont-" + std::to_string(getpid()) + ".sf2";
    // The size is a parameter so that the header can claim more than the file holds. The stream is
    // a temporary and closes at the end of its statement, so the file is complete when Open reads
    // it.
    auto write = [&](uint32_t riffSize) {
        std::string file = "RIFF";
        u32(file, riffSize);
        std::ofstream(path, std::ios::binary) << file + body;
    };

    cSoundFont font;
    std::string message;
    // With a true size the file opens and the header is listed; its range is refused only by Read,
    // which leaves values empty.
    write(static_cast<uint32_t>(body.size()));
    ASSERT_TRUE(font.Open(path, message)) << message;
    ASSERT_EQ(font.m_samples.size(), 1u);
    std::vector<int16_t> values;
    EXPECT_FALSE(font.Read(font.m_samples[0], values, message));
    EXPECT_TRUE(values.empty());

    // The header now claims 1000 bytes past the end of the file, which Open itself must refuse.
    write(static_cast<uint32_t>(body.size()) + 1000u);
    EXPECT_FALSE(font.Open(path, message));
    std::remove(path.c_str());
}

}  // namespace
