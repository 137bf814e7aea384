/*
 * Runs the analyser's command line inside the test process, handing arguments and two string
 * streams to cCommandLine::Run and checking exit status, output and messages. The expected numbers
 * come from synthetic recordings with known partials and from the note table and bar model that
 * the tests call themselves. Table and JSON output of the same arguments are held against each
 * other, so a change to one usually needs the other. The CommandLine fixture writes one recording
 * for its whole suite, which its tests only read; other files are made by the tests that need
 * them. One test starts the built program through a shell.
 */
#include "app/CommandLine.h"
#include "dsp/Analysis.h"
#include "dsp/BarModel.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Signals.h"
#include "project/BarFile.h"
#include "support/Audio.h"
#include "support/BuildFolder.h"
#include "support/SettingCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace {

using zelomar::test::BarRecording;
using zelomar::test::TempPath;
using zelomar::test::WriteSoundFile;

// What one call leaves behind. The two streams are kept apart because rows and JSON belong on one
// and messages on the other, and many tests demand that one of them is empty.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result Analyze(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    // Run has to finish before the streams are read, since their text is copied out on the next
    // line.
    const int status = cCommandLine::Run(args, out, err);
    return {status, out.str(), err.str()};
}

// Splits output into rows. The newline at the end makes no extra empty line and an empty text
// gives no lines, so the size of the result is the number of rows; an empty line in between would
// be counted.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Shares one recording among its tests. Writing and analysing signals takes time, so the file is
// made once per suite; a test that needs another signal must write its own and leave this one
// alone.
class CommandLine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_bar = TempPath("bar.wav");
        // Written as 16-bit mono at 48 kHz. A fatal failure here is reported for the suite, as no
        // test could say anything without the file.
        ASSERT_TRUE(WriteSoundFile(s_bar, BarRecording(48000, 0.4, 3.0), 1, 48000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    static void TearDownTestSuite() { std::filesystem::remove(s_bar); }

    static std::string s_bar;
};
std::string CommandLine::s_bar;

// A number as the table writes the uncertainty and the beat; null as an empty cell.
std::string Fixed2(const nlohmann::json& number)
{
    // A null has no number to fetch and get would throw, so it is handled first; it stands for the
    // same thing as an empty table cell.
    if (number.is_null())
        return "";
    char text[32];
    // Two decimals, as in the table: 0.034 becomes "0.03".
    std::snprintf(text, sizeof text, "%.2f", number.get<double>());
    return text;
}

// A call refused as a usage error: exit 2, nothing on standard output, the message first
// on standard error and the usage after it.
void ExpectUsageError(const std::vector<std::string>& args, const std::string& message)
{
    // The arguments joined by blanks serve the failure messages only, to show which call of a list
    // went wrong.
    std::string joined;
    for (const std::string& arg : args)
        joined += arg + " ";
    const Result result = Analyze(args);
    EXPECT_EQ(result.status, 2) << joined;
    EXPECT_EQ(result.out, "") << joined;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the message must be the first thing on standard error.
    EXPECT_EQ(result.err.rfind("zelomar: " + message, 0), 0u) << joined << result.err;
    EXPECT_NE(result.err.find(cCommandLine::kUsage), std::string::npos) << joined;
}

// Frequencies for --measured, each to the last bit.
std::string ExactList(const std::vector<double>& values)
{
    std::string list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        char text[32];
        // Seventeen significant digits bring a double back unchanged, so the program computes with
        // exactly the frequencies of the test and results can be compared to 1e-9 cents.
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        // The comma goes before each value but the first, because an empty entry in the list is
        // refused.
        list += (i ? "," : "") + std::string(text);
    }
    return list;
}

// Pins one whole line of the table. C5 is 525.63 Hz at A4 = 442 Hz, and three cents more make
// 525.63 * 2^(3/1200) = 526.54 Hz. The line ends in a tab because the last cell, the beat, is
// empty.
TEST_F(CommandLine, PrintsTheTableTheAnalysisGives)
{
    const Result result = Analyze({"--analyze", s_bar, "--fine", "--target", "1:4:10"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    // Fatal, because the lines are indexed directly afterwards.
    ASSERT_EQ(lines.size(), 3u) << result.out;
    // The bar is C5 three cents sharp at A4 = 442, its partials 1 : 4 : 10.
    // A synthetic tone is read to far better than a hundredth of a cent, and beats with nothing.
    EXPECT_EQ(lines[0], "C5\t526.54 Hz\t+3.00 Cent\t1\u00d7\t525.63 Hz\t+3.00 Cent\t0.00\t") << lines[0];
    // Four times C5 is two octaves higher, hence C7. The tab belongs to the comparison, so that a
    // longer name does not pass.
    EXPECT_EQ(lines[1].substr(0, 3), "C7\t");
    EXPECT_NE(lines[2].find("10\u00d7"), std::string::npos) << lines[2];
}

TEST_F(CommandLine, DecayIsOneMoreCellAfterTheOthers)
{
    // The bar's partials die away at 1.5, 3 and 5 per second: 60 dB in 4.61, 2.30 and 1.38 s.
    const double truth[] = {std::log(1000.0) / 1.5, std::log(1000.0) / 3.0, std::log(1000.0) / 5.0};
    // Run with and without a target, since the target adds cells in the middle of the row and the
    // decay time must come last in both forms.
    for (const std::vector<std::string>& target : {std::vector<std::string>{},
                                                   std::vector<std::string>{"--target", "1:4:10"}}) {
        std::vector<std::string> args = {"--analyze", s_bar, "--fine"};
        args.insert(args.end(), target.begin(), target.end());
        // The same call without --decay, as the reference for the cells in front.
        const std::vector<std::string> before = Lines(Analyze(args).out);
        args.push_back("--decay");
        const Result result = Analyze(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = Lines(result.out);
        ASSERT_EQ(lines.size(), 3u) << result.out;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The last tab separates the new cell from everything that was there before.
            const std::size_t tab = lines[k].rfind('\t');
            ASSERT_NE(tab, std::string::npos);
            EXPECT_EQ(lines[k].substr(0, tab), before[k]) << "the other cells stay as they were";
            const std::string cell = lines[k].substr(tab + 1);
            // Guards the subtraction below, which would wrap round for a cell shorter than its
            // unit.
            ASSERT_GT(cell.size(), 2u) << lines[k];
            EXPECT_EQ(cell.substr(cell.size() - 2), " s") << cell;
            // stod reads the number and stops at the unit. Two percent of 4.61 s is 0.09 s. The
            // index k fits the truth only because the rows come in rising order of frequency.
            EXPECT_NEAR(std::stod(cell), truth[k], 0.02 * truth[k]) << cell;
        }
    }
    // A steady tone, in the faint noise of a room: its only peak holds no decaying tone, and
    // the cell is there, empty.
    const std::string hum = TempPath("hum.wav");
    std::vector<double> steady(96000);
    // A fixed seed, so that the file is the same on every run.
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1e-4);
    for (std::size_t i = 0; i < steady.size(); ++i) {
        const double v = 0.6 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 48000.0) + noise(random);
        // Rounded to steps of 1/32768, the values that a 16-bit file can hold.
        steady[i] = std::round(v * 32768.0) / 32768.0;
    }
    ASSERT_TRUE(WriteSoundFile(hum, steady, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const Result result = Analyze({"--analyze", hum, "--fine", "--decay"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << result.out;
    EXPECT_EQ(lines[0].substr(0, 3), "A4\t");
    // An empty last cell leaves the tab before it as the line's last character. Had the cell been
    // dropped, the line would end in the cell before.
    EXPECT_EQ(lines[0].back(), '\t');
    const nlohmann::json parsed = nlohmann::json::parse(Analyze({"--analyze", hum, "--fine", "--json"}).out);
    EXPECT_TRUE(parsed["rows"][0]["decaySeconds"].is_null());
    std::filesystem::remove(hum);
}

TEST_F(CommandLine, EveryExitStatusWithItsMessage)
{
    // 131072 samples are 2.73 s at 48 kHz, more than this short recording holds after its strike,
    // so the case with that size runs out of samples.
    const std::string quietEnd = TempPath("short.wav");
    ASSERT_TRUE(WriteSoundFile(quietEnd, BarRecording(48000, 0.4, 1.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string text = TempPath("text.flac");
    // The stream is a temporary and is closed at the end of the statement, so the file is complete
    // before it is read. It begins with the marker of a FLAC file, so neither name nor marker may
    // be enough for it to count as readable.
    std::ofstream(text) << "fLaC, but only in words.";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error; empty: nothing there
    };
    // Status 1 is for a file that was read but gave no whole strike, status 2 for arguments or a
    // file that cannot be used. Of the sizes, 1000 is no power of two, 2097152 is one (2^21) and
    // still refused, and 65536.5 is not whole. A level with a leading blank is refused too, so
    // numbers are taken strictly.
    const Case cases[] = {
        {{"--analyze", s_bar}, 0, ""},
        {{"--analyze", s_bar, "--level", "0.95"}, 1, "Kein Anschlag erreicht den Auslösepegel 0.95"},
        {{"--analyze", quietEnd, "--fft-size", "131072"}, 1, "endet vor einem ganzen Anschlag"},
        {{"--analyze", text}, 2, "Keine lesbare Tondatei"},
        {{"--analyze", TempPath("missing.wav")}, 2, "gibt es nicht"},
        {{}, 2, "--analyze DATEI fehlt"},
        {{"--analyze"}, 2, "Zu --analyze fehlt der Wert"},
        {{"--analyze", s_bar, "--fft-size", "1000"}, 2, "--fft-size: \"1000\""},
        {{"--analyze", s_bar, "--fft-size", "2097152"}, 2, "--fft-size"},
        {{"--analyze", s_bar, "--fft-size", "65536.5"}, 2, "--fft-size"},
        {{"--analyze", s_bar, "--window", "blackman"}, 2, "--window: \"blackman\""},
        {{"--analyze", s_bar, "--level", "1.5"}, 2, "--level"},
        {{"--analyze", s_bar, "--level", "nan"}, 2, "--level"},
        {{"--analyze", s_bar, "--level", " 0.5"}, 2, "--level"},
        {{"--analyze", s_bar, "--reference", "399.9"}, 2, "--reference"},
        {{"--analyze", s_bar, "--floor", "30"}, 2, "--floor"},
        {{"--analyze", s_bar, "--target", "1,4,10"}, 2, "Komma zu viel"},
        {{"--analyze", s_bar, "--note", "Fiss4"}, 2, "--note: \"Fiss4\" ist kein Ton"},
        {{"--analyze", s_bar, "--tolerance", "2"}, 2, "--tolerance gilt nur zusammen mit --note"},
        {{"--analyze", s_bar, "--note", "F4", "--tolerance", "0.4"}, 2, "--tolerance: \"0.4\""},
        {{"--analyze", s_bar, "--target", "2:4"}, 2, "Das erste Verhältnis muss 1 sein"},
        {{"--analyze", s_bar, "--decay"}, 2, "--decay geht nur zusammen mit --fine"},
        {{"--analyze", s_bar, "--verbose"}, 2, "Unbekanntes Argument \"--verbose\""},
        {{"--analyze", s_bar, "extra.wav"}, 2, "Unbekanntes Argument \"extra.wav\""},
    };
    for (const Case& c : cases) {
        const Result result = Analyze(c.args);
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        EXPECT_EQ(result.status, c.status) << joined << result.err;
        // A success must be silent on standard error; a refusal or failure must leave standard
        // output empty, so that a script never takes a message for rows.
        if (*c.message == '\0') {
            EXPECT_EQ(result.err, "") << joined;
        } else {
            EXPECT_NE(result.err.find(c.message), std::string::npos) << joined << result.err;
            EXPECT_EQ(result.out, "") << joined;
        }
    }
    // --help wins even beside a complete request: the usage alone is printed, without any rows,
    // and on standard output because it was asked for.
    const Result help = Analyze({"--analyze", s_bar, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, cCommandLine::kUsage);
    std::filesystem::remove(quietEnd);
    std::filesystem::remove(text);
}

// Reads the recording twice with the same settings, as a table and as JSON, then rebuilds each
// table line from the JSON fields. Text fields must match letter for letter, and the numbers
// behind them must round to the same text.
TEST_F(CommandLine, JsonCarriesTheSettingsAndTheSameRows)
{
    const std::vector<std::string> settings = {"--fft-size", "131072", "--window", "hamming", "--level", "0.25",
                                               "--reference", "440", "--fine", "--floor", "40",
                                               "--target", "1 : 4 : 10"};
    std::vector<std::string> args = {"--analyze", s_bar};
    args.insert(args.end(), settings.begin(), settings.end());
    const Result table = Analyze(args);
    // Keeps --json as the last argument. The loop below relies on this when it swaps that one for
    // --decay and back.
    args.push_back("--json");
    const Result json = Analyze(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed["file"], s_bar);
    EXPECT_EQ(parsed["sampleRate"], 48000);
    EXPECT_EQ(parsed["fftSize"], 131072);
    EXPECT_EQ(parsed["window"], "hamming");
    EXPECT_EQ(parsed["level"], 0.25);
    EXPECT_EQ(parsed["reference"], 440.0);
    EXPECT_EQ(parsed["fine"], true);
    EXPECT_EQ(parsed["floor"], 40.0);
    EXPECT_EQ(parsed["target"], nlohmann::json::array({1.0, 4.0, 10.0}));
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(parsed["rows"].size(), lines.size());
    // Without this check two empty results would agree and the loop would test nothing.
    ASSERT_FALSE(lines.empty());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const nlohmann::json& row = parsed["rows"][k];
        // The cells joined in the table's order, with the uncertainty formatted from its number
        // and the beat followed by its unit only where there is one. A new column in the table has
        // to be added here as well.
        const std::string cells = row["note"].get<std::string>() + "\t" + row["frequency"].get<std::string>() +
                                  "\t" + row["cent"].get<std::string>() + "\t" + row["target"].get<std::string>() +
                                  "\t" + row["targetFrequency"].get<std::string>() + "\t" +
                                  row["deviation"].get<std::string>() + "\t" + Fixed2(row["uncertaintyCents"]) +
                                  "\t" + (row["beatHz"].is_null() ? "" : Fixed2(row["beatHz"]) + " Hz");
        EXPECT_EQ(cells, lines[k]);
        char text[32];
        // The text in the row must be the unrounded number printed to two decimals, not a value
        // computed another way.
        std::snprintf(text, sizeof text, "%.2f Hz", row["frequencyHz"].get<double>());
        EXPECT_EQ(row["frequency"], text) << "the number behind the text";
        // With fine frequency each row has its decay time, as the --decay cell shows it.
        ASSERT_TRUE(row["decaySeconds"].is_number()) << row;
        std::snprintf(text, sizeof text, "%.2f s", row["decaySeconds"].get<double>());
        // The table with the decay time is asked for with the last argument exchanged. It is set
        // back to --json at the end, so every pass starts from the same arguments.
        args.pop_back();
        args.push_back("--decay");
        EXPECT_EQ(Lines(Analyze(args).out)[k], lines[k] + "\t" + text);
        args.back() = "--json";
    }

    // Without a target and without a floor: nulls.
    const nlohmann::json plain = nlohmann::json::parse(Analyze({"--analyze", s_bar, "--json"}).out);
    EXPECT_TRUE(plain["floor"].is_null());
    EXPECT_TRUE(plain["target"].is_null());
    // The object's own target is null, whereas the rows leave the field out altogether.
    EXPECT_FALSE(plain["rows"][0].contains("target"));
    EXPECT_FALSE(plain["rows"][0].contains("decaySeconds")) << "without --fine there is no decay";
}

// A bar at A4 = 440 Hz (1 : 4 : 10, dying away) recorded by a device whose clock runs `ppm`
// millionths fast: its samples are taken 48000 * (1 + ppm * 1e-6) times a second, and the
// file says 48000.
std::vector<double> BarOnClock(double ppm)
{
    // With 300 ppm the samples lie 1/48014.4 s apart, so in a file that claims 48000 the 440 Hz
    // partial appears at 439.868 Hz.
    const double rate = 48000.0 * (1.0 + ppm * 1e-6);
    // The same seed on each call, so recordings for different clocks differ in their partials and
    // not in their noise.
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1e-4);
    std::vector<double> x(3 * 48000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = noise(random);
        // The strike comes after 19200 samples, 0.4 s, with nothing but noise before it. The
        // amplitudes add up to 0.8 at most, so the sum cannot leave the 16-bit range.
        if (i >= 19200) {
            const double t = static_cast<double>(i - 19200) / rate;
            v += 0.5 * std::exp(-2.0 * t) * std::sin(2.0 * M_PI * 440.0 * t + 0.3) +
                 0.2 * std::exp(-5.0 * t) * std::sin(2.0 * M_PI * 1760.0 * t + 1.1) +
                 0.1 * std::exp(-8.0 * t) * std::sin(2.0 * M_PI * 4400.0 * t + 2.0);
        }
        x[i] = std::round(v * 32768.0) / 32768.0;
    }
    return x;
}

TEST_F(CommandLine, ClockPpmPutsAFastOrSlowRecordingRight)
{
    // One recording with a clock of truth, read with the option as given. The value given need not
    // match the truth, which is how a missing and a wrong correction are tested.
    struct Case
    {
        double truth;       // how fast the recorder's clock ran
        const char* given;  // --clock-ppm, or nullptr for none
        double corrected;   // what the reading should take for it (ppm)
    };
    // Besides matching corrections there is none at all, which leaves 300 ppm or 0.52 cents, and
    // one of the wrong sign, which doubles the error to 1.04 cents. The pair for -1500 checks that
    // a minus sign is taken as part of the value and that a decimal comma reads the same.
    const Case cases[] = {
        {300.0, "300", 300.0}, {300.0, nullptr, 0.0}, {-1500.0, "-1500", -1500.0},
        {-1500.0, "-1500,0", -1500.0}, {37.0, "37", 37.0}, {0.0, "0", 0.0}, {300.0, "-300", -300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.truth) + " " + (c.given ? c.given : "none"));
        const std::string path = TempPath("clock.wav");
        ASSERT_TRUE(WriteSoundFile(path, BarOnClock(c.truth), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        std::vector<std::string> args = {"--analyze", path, "--fine", "--reference", "440", "--json"};
        // A null pointer leaves the option out, which is not the same as giving 0: the JSON tells
        // the two apart.
        if (c.given) {
            args.push_back("--clock-ppm");
            args.push_back(c.given);
        }
        const Result result = Analyze(args);
        std::filesystem::remove(path);
        ASSERT_EQ(result.status, 0) << result.err;
        const nlohmann::json parsed = nlohmann::json::parse(result.out);
        // Echoed only where given: without it, the object is as it always was.
        EXPECT_EQ(parsed.contains("clockPpm"), c.given != nullptr);
        if (c.given) {
            EXPECT_EQ(parsed["clockPpm"], c.corrected);
        }
        ASSERT_EQ(parsed["rows"].size(), 3u) << result.out;
        // Each partial where the bar has it, moved by what the correction leaves of the clock.
        const double off = 1200.0 * std::log2((1.0 + c.corrected * 1e-6) / (1.0 + c.truth * 1e-6));
        // For a truth of 300 ppm read with none, the expected offset is 1200 * log2(1 / 1.0003) =
        // -0.52 cents. It is the same for all three partials, because a clock scales every
        // frequency by one factor.
        const double bar[] = {440.0, 1760.0, 4400.0};
        for (std::size_t k = 0; k < 3; ++k) {
            const double f = parsed["rows"][k]["frequencyHz"].get<double>();
            EXPECT_NEAR(1200.0 * std::log2(f / bar[k]), off, 0.02) << k;
        }
        // Only an exact correction brings back the true texts. The first character of the cents is
        // dropped because a tiny remainder may print as +0.00 or as -0.00.
        if (c.corrected == c.truth) {
            EXPECT_EQ(parsed["rows"][0]["frequency"], "440.00 Hz");
            EXPECT_EQ(parsed["rows"][0]["cent"].get<std::string>().substr(1), "0.00 Cent") << parsed["rows"][0];
        }
    }

    // At 0 the table is the very one without the option.
    const Result plain = Analyze({"--analyze", s_bar, "--fine"});
    const Result zero = Analyze({"--analyze", s_bar, "--fine", "--clock-ppm", "0"});
    ASSERT_EQ(plain.status, 0);
    // Compared as whole texts: a correction of 0 must change neither a digit nor a message.
    EXPECT_EQ(zero.out, plain.out);
    EXPECT_EQ(zero.err, plain.err);
}

TEST_F(CommandLine, ClockPpmRefusesWhatNoClockIs)
{
    // This file is not created. The refusal has to name the option, so it must not depend on the
    // bar file being readable.
    const std::string bar = "bar.json";
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // 2000.5 and -2001 lie just outside the permitted range on either side. "nan" and "inf" are
    // words a number parser may accept, "30 ppm" begins with a valid number, and "1,5,0" has one
    // comma too many. The last two cases are about modes that have no recording to correct.
    const Case cases[] = {
        {{"--analyze", s_bar, "--clock-ppm", "2000.5"}, "--clock-ppm: \"2000.5\" ist keine Zahl von -2000 bis 2000 ppm."},
        {{"--analyze", s_bar, "--clock-ppm", "-2001"}, "--clock-ppm: \"-2001\""},
        {{"--analyze", s_bar, "--clock-ppm", "abc"}, "--clock-ppm: \"abc\""},
        {{"--analyze", s_bar, "--clock-ppm", ""}, "--clock-ppm: \"\""},
        {{"--analyze", s_bar, "--clock-ppm", "nan"}, "--clock-ppm: \"nan\""},
        {{"--analyze", s_bar, "--clock-ppm", "inf"}, "--clock-ppm: \"inf\""},
        {{"--analyze", s_bar, "--clock-ppm", "30 ppm"}, "--clock-ppm: \"30 ppm\""},
        {{"--analyze", s_bar, "--clock-ppm", "1,5,0"}, "--clock-ppm: \"1,5,0\""},
        {{"--analyze", s_bar, "--clock-ppm"}, "Zu --clock-ppm fehlt der Wert."},
        {{"--bar-modes", bar, "--clock-ppm", "30"}, "--clock-ppm gilt nicht mit --bar-modes."},
        {{"--hint", bar, "--measured", "440", "--target", "1", "--note", "A4", "--clock-ppm", "30"},
         "--clock-ppm gilt nicht mit --hint."},
    };
    for (const Case& c : cases)
        ExpectUsageError(c.args, c.message);
}

TEST_F(CommandLine, RefusesTheSettingsEveryOtherReaderRefuses)
{
    // The cases come from a table shared with other tests, which says for each text whether it is
    // to be taken.
    for (const zelomar::test::SettingCase& c : zelomar::test::kSettingCases) {
        const std::string key = c.key;
        // Every key other than the first two is taken for the floor, so a new key in the shared
        // table needs a branch of its own here.
        const std::string option = key == "fftSize" ? "--fft-size" : key == "referencePitch" ? "--reference" : "--floor";
        const Result result = Analyze({"--analyze", s_bar, option, c.text});
        // Both conditions are needed. Status 2 alone could come from something else, and a value
        // that is taken may still end in status 1 when no strike is found.
        const bool refused = result.status == 2 && result.err.find(option + ": ") != std::string::npos;
        EXPECT_EQ(refused, !c.taken) << option << " " << c.text << ": " << result.err;
    }
}

TEST_F(CommandLine, AnswersEveryOptionItDoesNotTakeOnTheCommandLine)
{
    const Result unknown = Analyze({"--frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("Unbekanntes Argument \"--frobnicate\""), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find(cCommandLine::kUsage), std::string::npos) << "the usage follows";

    const Result version = Analyze({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("zelomar ") + cCommandLine::kVersion + "\n");

    // An option and its value may be one word joined by an equals sign; the output must be the
    // same as with two words.
    const Result joined = Analyze({"--analyze=" + s_bar, "--target=1:4:10"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, Analyze({"--analyze", s_bar, "--target", "1:4:10"}).out);

    // With --json an error is an object too, beside the message on standard error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "--frobnicate"},
                                                 std::vector<std::string>{"--json", "--analyze", TempPath("missing.wav")},
                                                 std::vector<std::string>{"--json", "--analyze", s_bar, "--level", "0.99"}}) {
        // One case each of an unknown option, a file that does not exist and a recording without a
        // strike. Their statuses differ, so only a failure as such is asked for. The first two
        // have --json before the offending argument.
        const Result result = Analyze(args);
        EXPECT_NE(result.status, 0);
        const nlohmann::json parsed = nlohmann::json::parse(result.out);
        ASSERT_TRUE(parsed.contains("error")) << result.out;
        // Contained and not equal, because standard error adds the program's name and may add the
        // usage.
        EXPECT_NE(result.err.find(parsed["error"].get<std::string>()), std::string::npos);
    }
}

// A bar file of a bar of even thickness.
std::string UniformBar(const std::string& name, double length, double width, double thickness,
                       const std::string& material)
{
    // Writes a bar described by two points of equal thickness, one at each end. The name serves
    // both as file name and as the bar's name. The material is pasted in as raw JSON, so a caller
    // passes a whole object, or deliberately something else.
    const std::string path = TempPath(name);
    std::ofstream(path) << "{\"name\": \"" << name << "\", \"length_mm\": " << length << ", \"width_mm\": " << width
                        << ", \"thickness_mm\": [[0, " << thickness << "], [" << length << ", " << thickness
                        << "]], \"material\": " << material << "}";
    return path;
}

// The rosewood bar with an arched undercut from the bar file's description.
const char kArched[] = R"({"name": "F4", "length_mm": 460.0, "width_mm": 60.0,
 "thickness_mm": [[0, 23.5], [60, 23.5], [230, 8.0], [400, 23.5], [460, 23.5]],
 "material": {"density_kg_m3": 1082, "youngs_GPa": 24.0, "e_over_g": 6.0}})";

// A strike of a rosewood bar (the preset's E/G) with its twisting and sideways modes between
// the bending ones, torsion 2 louder than bending 3 and nearer its 10x target: read with the
// bar file, each row is named by its mode and the targets are the bending modes; read
// without, the torsional mode takes the 10x target.
TEST(CommandLineBar, AnalyzeWithTheBarNamesEachRowByItsMode)
{
    const std::string barPath = TempPath("rosewood.json");
    std::ofstream(barPath) << R"({"name": "Fis3", "length_mm": 460, "width_mm": 60,
 "thickness_mm": [[0, 23.5], [50, 23.5], [100, 17.8], [140, 12.7], [180, 9.7], [230, 8.2], [280, 9.7],
                  [320, 12.7], [360, 17.8], [410, 23.5], [460, 23.5]],
 "material": {"preset": "Palisander"}})";
    // The bar is read from the same file that the program gets, so the frequencies built into the
    // recording and the modes the program computes rest on one model.
    cBar bar;
    std::string error;
    ASSERT_TRUE(cBarFile::Read(barPath, bar, error)) << error;
    const cBarModel model = bar.Model();
    const double note = cNoteTable(442.0).Find("Fis3")->frequency;
    // Tunes the first bending mode 25 cents above Fis3. One factor is applied to all modes, so the
    // ratios between them stay those of the model.
    const double scale = note * std::pow(2.0, 25.0 / 1200.0) / model.Solve(1).frequencies[0];
    // One sounding mode of the recording with the row expected for it. A target of 0 means that
    // the row must answer no target ratio.
    struct Rung
    {
        const char* kind;
        int order;
        double hz;
        double amplitude;
        double target;
    };
    // Mode n is the last of n solved modes, hence the index n - 1. Torsion 2 has amplitude 0.1
    // against 0.03 for bending 3, so neither loudness nor nearness picks the right row; only the
    // bar's model does.
    const std::vector<Rung> rungs = {
        {"bending", 1, scale * model.Solve(1).frequencies[0], 0.4, 1.0},
        {"torsion", 1, scale * model.SolveTorsion(1).frequencies[0], 0.1, 0.0},
        {"bending", 2, scale * model.Solve(2).frequencies[1], 0.2, 4.0},
        {"lateral", 1, scale * model.SolveLateral(1).frequencies[0], 0.05, 0.0},
        {"bending", 3, scale * model.Solve(3).frequencies[2], 0.03, 10.0},
        {"torsion", 2, scale * model.SolveTorsion(2).frequencies[1], 0.1, 0.0},
    };
    // The premise of the whole test. If a change to the model moved torsion 2 away, the reading
    // without the bar would no longer pick it and the comparison would show nothing.
    ASSERT_LT(std::fabs(1200.0 * std::log2(rungs[5].hz / (10.0 * note))),
              std::fabs(1200.0 * std::log2(rungs[4].hz / (10.0 * note))))
        << "torsion 2 nearer the 10x target than bending 3";
    std::vector<signals::Partial> partials;
    for (const Rung& rung : rungs)
        partials.push_back({rung.hz, rung.amplitude, 1.5 + 0.002 * rung.hz});
    const std::string wav = TempPath("corner.wav");
    ASSERT_TRUE(WriteSoundFile(wav, signals::Strike(partials, 3 * 48000, 70.0, 7), 1, 48000,
                               SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Finds the row within 0.3 percent of a frequency, about 5 cents, which is enough to tell the
    // modes apart. The pointer leads into the rows passed in, so they must outlive it; null means
    // that no such row exists.
    auto rowOf = [](const nlohmann::json& rows, double hz) -> const nlohmann::json* {
        for (const nlohmann::json& row : rows)
            if (std::fabs(row["frequencyHz"].get<double>() / hz - 1.0) < 0.003)
                return &row;
        return nullptr;
    };

    const std::vector<std::string> args = {"--analyze", wav, "--fine", "--json", "--bar", barPath, "--note", "Fis3"};
    // No --target is given: the ratios have to come from the bar itself, which the next check
    // confirms.
    const Result named = Analyze(args);
    ASSERT_EQ(named.status, 0) << named.err;
    const nlohmann::json reading = nlohmann::json::parse(named.out);
    EXPECT_EQ(reading["target"], nlohmann::json::array({1.0, 4.0, 10.0})) << "a marimba bar's";
    // As many rows as modes, so a peak that belongs to none of them would fail here.
    ASSERT_EQ(reading["rows"].size(), rungs.size()) << named.out;
    for (const Rung& rung : rungs) {
        SCOPED_TRACE(std::string(rung.kind) + " " + std::to_string(rung.order));
        const nlohmann::json* row = rowOf(reading["rows"], rung.hz);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ((*row)["mode"], nlohmann::json({{"kind", rung.kind}, {"order", rung.order}}));
        // The torsional and sideways rows must carry a ratio of 0, although torsion 2 lies nearer
        // to 10x.
        EXPECT_EQ((*row)["targetRatio"].get<double>(), rung.target);
    }
    // The table has the mode as a cell of its own, after the others.
    const std::vector<std::string> lines = Lines(Analyze({"--analyze", wav, "--fine", "--bar", barPath}).out);
    ASSERT_EQ(lines.size(), rungs.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The mode is the text after the last tab. The JSON names the kinds in English and the
        // table in German, in the same order of rows.
        const std::string cell = lines[k].substr(lines[k].rfind('\t') + 1);
        const nlohmann::json& mode = reading["rows"][k]["mode"];
        EXPECT_EQ(cell, (mode["kind"] == "bending" ? "Biegung " : mode["kind"] == "torsion" ? "Torsion " : "Seitlich ") +
                            std::to_string(mode["order"].get<int>()));
    }

    // The same recording without the bar file. The target is spelled out here because there is no
    // bar to supply it.
    const nlohmann::json plain = nlohmann::json::parse(Analyze({"--analyze", wav, "--fine", "--json", "--note", "Fis3",
                                                                "--target", "1:4:10"}).out);
    const nlohmann::json* torsion2 = rowOf(plain["rows"], rungs[5].hz);
    ASSERT_NE(torsion2, nullptr);
    EXPECT_EQ((*torsion2)["targetRatio"].get<double>(), 10.0) << "without the bar";
    EXPECT_FALSE((*torsion2).contains("mode"));

    // A bar of length 0 whose material is a plain string. The recording is a good one, so the
    // refusal is due to the bar file alone.
    const Result shapeless = Analyze({"--analyze", wav, "--bar", UniformBar("thin.json", 0.0, 60.0, 20.0, R"("x")")});
    EXPECT_EQ(shapeless.status, 2);
    std::filesystem::remove(wav);
}

TEST(CommandLineBar, ModesOfAThinUniformBarAreTheSlenderBeamsJustBelow)
{
    // Aluminium 2 mm thick over 500 mm: shear and rotary inertia lower the slender beam's
    // modes by less than a thousandth up to the fourth, and only lower them.
    const double length = 500.0, thickness = 2.0, density = 2700.0, youngs = 69.0;
    // Modulus and density are the same numbers as in the formula below. They stand in both places
    // and have to be changed together.
    const std::string own = UniformBar("alu.json", length, 40.0, thickness,
                                       R"({"density_kg_m3": 2700, "youngs_GPa": 69, "e_over_g": 2.6})");
    const Result result = Analyze({"--bar-modes", own});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 4u) << "four unless asked otherwise";
    // The slender beam's frequency is root^2 * thickness / (2 pi length^2) * sqrt(E / (12
    // density)); the width cancels out. Here the factor is about 1.858 Hz, so the first mode is
    // 4.730^2 * 1.858 = 41.57 Hz.
    const double scale = thickness * 1e-3 / (2.0 * M_PI * std::pow(length * 1e-3, 2.0)) *
                         std::sqrt(youngs * 1e9 / (12.0 * density));
    // The first four positive solutions of cos(x) * cosh(x) = 1, the condition for a beam free at
    // both ends.
    const double roots[] = {4.730040745, 7.853204624, 10.995607838, 14.137165491};
    for (std::size_t i = 0; i < 4; ++i) {
        const double slender = roots[i] * roots[i] * scale;
        const double f = std::stod(lines[i]);
        char printed[32];
        // Printing the parsed number again with four decimals must give the very same line, which
        // rules out other digits, units and blanks.
        std::snprintf(printed, sizeof printed, "%.4f", f);
        EXPECT_EQ(lines[i], printed) << "four decimals";
        EXPECT_LT(f, slender) << "mode " << i + 1;
        // The lower bound holds only for a bar this thin. A thicker one falls further below the
        // slender beam, so the dimensions cannot be changed freely.
        EXPECT_GT(f, slender * 0.999) << "mode " << i + 1;
    }

    // A preset gives its modulus; more modes when asked, the first ones unchanged.
    const std::string preset = UniformBar("preset.json", length, 40.0, thickness, R"({"preset": "Aluminium"})");
    // The preset stands for the same aluminium, so its lines must equal those of the written-out
    // values. This also pins the preset's density, modulus and E/G.
    const Result six = Analyze({"--bar-modes", preset, "--modes", "6"});
    ASSERT_EQ(six.status, 0) << six.err;
    const std::vector<std::string> more = Lines(six.out);
    ASSERT_EQ(more.size(), 6u);
    // Asking for six modes must not shift the first four, not even in the last decimal.
    EXPECT_EQ(std::vector<std::string>(more.begin(), more.begin() + 4), lines);
    EXPECT_GT(std::stod(more[5]), std::stod(more[4]));
    std::filesystem::remove(own);
    std::filesystem::remove(preset);
}

// Every kind of mode of the arched bar, sorted by frequency: each kind in its own order,
// the bending lines the plain --bar-modes lines behind their words, the JSON the same modes.
TEST(CommandLineBar, AllModesInOneListSortedByFrequency)
{
    const std::string path = TempPath("all.json");
    std::ofstream(path) << kArched;
    // The plain list is the reference for the bending lines within the combined one.
    const Result plain = Analyze({"--bar-modes", path, "--modes", "3"});
    const Result all = Analyze({"--bar-modes", path, "--modes", "3", "--all"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const std::vector<std::string> lines = Lines(all.out), bending = Lines(plain.out);
    // --modes counts per kind: three of each of the three kinds.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "Biegung 1 " + bending[0]);
    const std::map<std::string, std::string> kinds = {{"Biegung", "bending"}, {"Torsion", "torsion"},
                                                      {"Seitlich", "lateral"}};
    // Counts the lines seen of each kind. A missing entry starts at 0, so the first line of a kind
    // has to carry order 1 and each later one the next number.
    std::map<std::string, int> orders;
    double previous = 0.0;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word, frequency;
        int order = 0;
        in >> word >> order >> frequency;
        ASSERT_TRUE(kinds.count(word)) << line;
        EXPECT_EQ(order, ++orders[word]) << line;
        // Putting the line together again from its three parts shows that nothing else is in it.
        EXPECT_EQ(line, word + " " + std::to_string(order) + " " + frequency) << "one blank apart";
        // The point and four decimals are five characters: in "349.2282" the size is 8 and the
        // point is at index 3.
        EXPECT_EQ(frequency.size() - frequency.find('.'), 5u) << line;
        if (word == "Biegung") {
            EXPECT_EQ(frequency, bending[static_cast<std::size_t>(order - 1)]);
        }
        // Strictly rising, so two modes at exactly the same printed frequency would fail as well.
        EXPECT_GT(std::stod(frequency), previous) << line;
        previous = std::stod(frequency);
    }
    EXPECT_EQ(orders, (std::map<std::string, int>{{"Biegung", 3}, {"Torsion", 3}, {"Seitlich", 3}}));

    const Result json = Analyze({"--bar-modes", path, "--modes", "3", "--all", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json modes = nlohmann::json::parse(json.out);
    // Exactly one key on the object and three fields per mode, so a field added to the output is
    // noticed here.
    ASSERT_EQ(modes.size(), 1u);
    ASSERT_EQ(modes["modes"].size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const nlohmann::json& mode = modes["modes"][k];
        EXPECT_EQ(mode.size(), 3u);
        char hz[32];
        std::snprintf(hz, sizeof hz, "%.4f", mode["hz"].get<double>());
        std::istringstream in(lines[k]);
        std::string word;
        in >> word;
        EXPECT_EQ(mode["kind"], kinds.at(word));
        // Ties the two outputs together: the JSON's number, printed to four decimals behind the
        // German word, must be the text line at the same place.
        EXPECT_EQ(lines[k], word + " " + std::to_string(mode["order"].get<int>()) + " " + hz);
    }
    // Without --all the bending modes alone, in the same shape.
    const nlohmann::json only = nlohmann::json::parse(Analyze({"--bar-modes", path, "--json"}).out);
    ASSERT_EQ(only["modes"].size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(only["modes"][k]["kind"], "bending");
        EXPECT_EQ(only["modes"][k]["order"], k + 1);
    }
    // The default of four modes applies to each kind, giving 3 * 4 = 12 lines.
    EXPECT_EQ(Lines(Analyze({"--bar-modes", path, "--all"}).out).size(), 12u) << "four of each unless asked";
    std::filesystem::remove(path);
}

TEST(CommandLineTube, LengthOfTheNotesTubeAsTextAndJson)
{
    // A4 at 440 Hz, 20 °C: 343.42 / 1760 m less 0.6133 times 25 mm.
    Result result = Analyze({"--tube", "a4", "--diameter", "50", "--reference", "440"});
    ASSERT_EQ(result.status, 0) << result.err;
    // 343.42 m/s over 4 * 440 Hz is 195.1 mm, and 15.3 mm come off for the open end, leaving 179.8
    // mm. The note is printed in capitals although it was typed as "a4".
    EXPECT_EQ(result.out, "A4 (440.00 Hz bei a' = 440 Hz), Rohr 50 mm, 20.0 \u00b0C: L\u00e4nge 179.8 mm\n");
    EXPECT_EQ(result.err, "");
    // C5 at the default 442 Hz, at -20 °C, the numbers with a decimal comma.
    result = Analyze({"--tube", "C5", "--diameter", "40,5", "--temperature", "-20"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The speed of sound is 331.3 - 0.606 * 20 = 319.18 m/s. Over 4 * 525.63 Hz that is 151.8 mm,
    // less 0.6133 * 20.25 = 12.4 mm, which gives 139.4 mm. The comma typed in the diameter comes
    // out as a point.
    EXPECT_EQ(result.out, "C5 (525.63 Hz bei a' = 442 Hz), Rohr 40.5 mm, -20.0 \u00b0C: L\u00e4nge 139.4 mm\n");

    result = Analyze({"--tube", "Fis4", "--diameter", "60", "--temperature", "25", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json tube = nlohmann::json::parse(result.out);
    // The expected name and frequency come from the note table, so the JSON must show the table's
    // name for the note and not the spelling that was typed.
    const double f = cNoteTable(442.0).Find("F#4")->frequency;
    // The length is the full double and not the rounded value of the text form, and the object is
    // compared as a whole, so any further field would fail.
    EXPECT_EQ(tube, (nlohmann::json{{"note", cNoteTable(442.0).Find("F#4")->name},
                                    {"frequency", f},
                                    {"length_mm", (331.3 + 0.606 * 25.0) * 1e3 / (4.0 * f) - 0.6133 * 30.0},
                                    {"temperature", 25.0}}));
}

TEST(CommandLineTube, EveryRefusalIsAUsageError)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // The diameter bounds are approached from both sides with 4.9 and 301. In the last case the
    // end correction is 0.6133 * 150 = 92 mm while a quarter wavelength of C8 is about 20 mm, so
    // the length would be negative. Options of other modes are refused and not ignored, which
    // keeps a mistyped command from giving a plausible result.
    const Case cases[] = {
        {{"--tube"}, "Zu --tube fehlt der Wert"},
        {{"--tube", "C5"}, "--diameter MM fehlt"},
        {{"--tube", "X5", "--diameter", "40"}, "--tube: \"X5\" ist kein Ton"},
        {{"--tube", "C9", "--diameter", "40"}, "--tube: \"C9\" ist kein Ton"},
        {{"--tube", "C5", "--diameter", "4.9"}, "--diameter: \"4.9\" ist kein Durchmesser von 5 bis 300 mm"},
        {{"--tube", "C5", "--diameter", "301"}, "--diameter: \"301\""},
        {{"--tube", "C5", "--diameter", "nan"}, "--diameter: \"nan\""},
        {{"--tube", "C5", "--diameter"}, "Zu --diameter fehlt der Wert"},
        {{"--tube", "C5", "--diameter", "40", "--temperature", "-20.5"}, "--temperature: \"-20.5\" ist keine Temperatur von -20 bis 50"},
        {{"--tube", "C5", "--diameter", "40", "--temperature", "51"}, "--temperature: \"51\""},
        {{"--tube", "C5", "--diameter", "40", "--reference", "399"}, "--reference: \"399\""},
        {{"--tube", "C5", "--diameter", "40", "--modes", "3"}, "--modes gilt nicht mit --tube"},
        {{"--tube", "C5", "--diameter", "40", "--all"}, "--all gilt nicht mit --tube"},
        {{"--tube", "C5", "--diameter", "40", "--fine"}, "--fine gilt nicht mit --tube"},
        {{"--tube", "C5", "--bar-modes", "f4.json"}, "--tube und --bar-modes gehen nicht zusammen"},
        {{"--analyze", "a.wav", "--diameter", "40"}, "--diameter gilt nicht mit --analyze"},
        {{"--listen", "--temperature", "20"}, "--temperature braucht das Material des Stabs"},
        {{"--tube", "C5", "--diameter", "40", "--reference-temperature", "25"},
         "--reference-temperature gilt nicht mit --tube"},
        {{"--tube", "C5", "--diameter", "40", "--material", "Ahorn"}, "--material gilt nicht mit --tube"},
        // The open end's correction alone is a quarter wavelength of C8: no tube is that short.
        {{"--tube", "C8", "--diameter", "300"}, "--diameter: Ein Rohr von 300 mm ist f\u00fcr C8 zu weit"},
    };
    for (const Case& c : cases) {
        const Result result = Analyze(c.args);
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        EXPECT_EQ(result.status, 2) << joined << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << joined << "\n" << result.err;
        EXPECT_NE(result.err.find(cCommandLine::kUsage), std::string::npos) << joined;
        EXPECT_EQ(result.out, "") << joined;
    }
    // With --json the refusal is an object on standard output, here for a diameter above 300 mm.
    const Result json = Analyze({"--tube", "C5", "--diameter", "400", "--json"});
    EXPECT_EQ(json.status, 2);
    EXPECT_NE(nlohmann::json::parse(json.out)["error"].get<std::string>().find("--diameter"), std::string::npos);
}

// Takes the step that the program proposes, makes the same cuts on a model of its own and checks
// that the partials move as predicted. The measured frequencies are the targets put off by known
// cents, so the reported cents are known in advance.
TEST(CommandLineBar, HintsJsonIsTheStepTheModelPredicts)
{
    const std::string path = TempPath("arched.json");
    std::ofstream(path) << kArched;
    // F4 at A4 = 440 Hz; the bar 60 cents sharp, its 4x partial 30 flat, its 10x 45 sharp.
    const double note = cNoteTable(440.0).Find("F4")->frequency;
    // The offsets have different signs and sizes, so mixed-up partials or a lost sign cannot go
    // unnoticed.
    const std::vector<double> ratios = {1.0, 4.0, 10.0}, off = {60.0, -30.0, 45.0};
    std::vector<double> measured;
    for (std::size_t i = 0; i < 3; ++i)
        measured.push_back(ratios[i] * note * std::pow(2.0, off[i] / 1200.0));
    const std::string list = ExactList(measured);
    // The list of frequencies has index 3 in these arguments; the part about the tuned bar further
    // down replaces it by that index.
    const std::vector<std::string> args = {"--hint", path, "--measured", list, "--target", "1:4:10",
                                           "--note", "f4", "--reference", "440"};
    std::vector<std::string> json = args;
    json.push_back("--json");
    const Result result = Analyze(json);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const nlohmann::json step = nlohmann::json::parse(result.out);
    // The six fields are cents, done, cuts, trim_mm_each_end, predicted_cents and collisions.
    EXPECT_EQ(step.size(), 6u) << result.out;
    ASSERT_EQ(step["cents"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(step["cents"][i].get<double>(), off[i], 1e-9) << "against the note at the reference given";
    EXPECT_FALSE(step["done"].get<bool>());
    ASSERT_FALSE(step["cuts"].empty());
    const double trim = step["trim_mm_each_end"].get<double>();
    EXPECT_GE(trim, 0.0);
    EXPECT_LE(trim, 2.0);

    // The cuts, in the coordinates before the trim, and the trim, made on the bar: the model
    // moves each partial by what the prediction says.
    cBarModel bar;
    // The same bar as in the file text kArched, with the modulus in pascals. Both descriptions
    // must stay alike, or the prediction would be checked against another bar.
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_profile = {{0, 23.5}, {60, 23.5}, {230, 8.0}, {400, 23.5}, {460, 23.5}};
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = 6.0;
    // Solved before any cut. Only the change from here counts, as the measured bar is off the
    // model by its own offsets.
    const cBarModes before = bar.Solve(3);
    for (const nlohmann::json& cut : step["cuts"]) {
        ASSERT_EQ(cut.size(), 5u) << cut;
        // A cut may be deeper at one end than at the other; its depth is the larger of the two.
        EXPECT_EQ(std::max(cut["depth_from_mm"].get<double>(), cut["depth_to_mm"].get<double>()), cut["depth_mm"]) << cut;
        const double from = cut["from_mm"], to = cut["to_mm"], depth = cut["depth_mm"];
        EXPECT_LT(from, to);
        EXPECT_GE(from, 0.0);
        EXPECT_LE(to, 460.0);
        EXPECT_GT(depth, 0.0);
        // No cut may take more than a tenth of the thinnest place in its range, for instance 0.8
        // mm where that is 8 mm. The model already has the earlier cuts in it at this point, so
        // the limit follows the bar as it becomes thinner. The tiny addition allows for rounding.
        EXPECT_LE(depth, 0.1 * bar.MinThickness(from, to) + 1e-12) << cut;
        bar.Cut(from, to, cut["depth_from_mm"].get<double>(), cut["depth_to_mm"].get<double>());
    }
    // Only after all cuts: trimming shortens the bar and would shift the positions that the cuts
    // refer to.
    bar.TrimEnds(trim);
    const cBarModes after = bar.Solve(3);
    ASSERT_EQ(step["predicted_cents"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const double moved = 1200.0 * std::log2(after.frequencies[i] / before.frequencies[i]);
        // The prediction is the measured offset plus the model's shift. For the first partial this
        // means 60 cents plus however far the cuts and the trim moved it.
        EXPECT_NEAR(step["predicted_cents"][i].get<double>(), off[i] + moved, 0.05) << "partial " << i + 1;
        // The step need not reach the target, but it must bring each partial nearer to it.
        EXPECT_LT(std::abs(step["predicted_cents"][i].get<double>()), std::abs(off[i])) << "partial " << i + 1;
    }

    // The text says the same step in words.
    const Result text = Analyze(args);
    ASSERT_EQ(text.status, 0) << text.err;
    // 349.23 Hz is F4 at 440 Hz; at the default of 442 Hz it would be higher, so this also shows
    // that --reference reaches the text.
    EXPECT_NE(text.out.find("Sollton F4 (349.23 Hz bei a' = 440 Hz)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("+60.00 Cent"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("N\u00e4chster Schritt:\nUnterseite abtragen, an beiden Enden gleich (mm vom Ende):\n  "), std::string::npos) << text.out;

    // On target: nothing to do.
    char tuned[96];
    // The second partial is left 0.9 cents sharp, which still counts as tuned without --tolerance.
    // Offsets of 1.5 cents do not, as the test of the tolerance shows.
    std::snprintf(tuned, sizeof tuned, "%.17g,%.17g,%.17g", note, 4.0 * note * std::pow(2.0, 0.9 / 1200.0), 10.0 * note);
    std::vector<std::string> done = json;
    done[3] = tuned;
    const nlohmann::json nothing = nlohmann::json::parse(Analyze(done).out);
    EXPECT_TRUE(nothing["done"].get<bool>());
    EXPECT_TRUE(nothing["cuts"].empty());
    EXPECT_EQ(nothing["trim_mm_each_end"], 0.0);
    // With nothing to cut, the prediction is the present state itself, compared exactly.
    EXPECT_EQ(nothing["predicted_cents"], nothing["cents"]);
    // Takes off --json, the last argument, to get the same answer as text.
    done.pop_back();
    EXPECT_NE(Analyze(done).out.find("Stimmung erreicht"), std::string::npos);
    std::filesystem::remove(path);
}

// A rosewood bar whose third bending mode is tuned to 9x: its torsion 2 lies 100 cents above
// it, a collision with the levers the model predicts; tuned to 1 : 4 only, it has none.
TEST(CommandLineBar, HintNamesAModeThatCollidesWithATunedPartial)
{
    const std::string path = TempPath("collides.json");
    std::ofstream(path) << R"({"name": "F4", "length_mm": 460, "width_mm": 60,
 "thickness_mm": [[0, 23.5], [50, 23.5], [100, 17.8], [140, 12.7], [180, 9.7], [230, 8.2], [280, 9.7],
                  [320, 12.7], [360, 17.8], [410, 23.5], [460, 23.5]],
 "material": {"preset": "Palisander"}})";
    // The file names only a preset; here its values are written out. The comparisons below hold to
    // about 1e-6, so the two must agree in each number.
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_profile = {{0, 23.5}, {50, 23.5}, {100, 17.8}, {140, 12.7}, {180, 9.7}, {230, 8.2},
                     {280, 9.7}, {320, 12.7}, {360, 17.8}, {410, 23.5}, {460, 23.5}};
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = 6.0;
    const cBarModes modes = bar.Solve(3);
    const double f1 = cNoteTable(440.0).Find("F4")->frequency;
    std::vector<double> measured;
    // The frequencies keep the model's own ratios and are shifted so that the first is exactly F4.
    // The program can then carry the torsional modes over by the same factor.
    for (std::size_t i = 0; i < 3; ++i)
        measured.push_back(f1 * modes.frequencies[i] / modes.frequencies[0]);
    const std::string list = ExactList(measured);
    const std::vector<std::string> args = {"--hint", path, "--measured", list, "--target", "1:4:9",
                                           "--note", "F4", "--reference", "440"};
    std::vector<std::string> json = args;
    json.push_back("--json");
    const Result result = Analyze(json);
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json collisions = nlohmann::json::parse(result.out)["collisions"];
    // Exactly one collision: torsion 1 and the sideways modes must not be reported.
    ASSERT_EQ(collisions.size(), 1u) << result.out;
    const nlohmann::json& c = collisions[0];
    EXPECT_EQ(c["kind"], "torsion");
    EXPECT_EQ(c["order"], 2);
    // False because the frequency was computed from the model; it is not among the frequencies
    // given with --measured.
    EXPECT_EQ(c["measured"], false);
    EXPECT_EQ(c["partial_ratio"], 9.0);
    EXPECT_NEAR(c["partial_frequency"].get<double>(), measured[2], 1e-9);
    // The model's torsion 2, multiplied by the factor that puts the first bending mode on F4.
    const double torsion2 = f1 * bar.SolveTorsion(2).frequencies[1] / modes.frequencies[0];
    EXPECT_NEAR(c["frequency"].get<double>(), torsion2, 1e-6);
    EXPECT_NEAR(c["distance_hz"].get<double>(), torsion2 - measured[2], 1e-6);
    // Positive, since the mode lies above the partial. The distance is given in hertz and in
    // cents, and both are checked against the unrounded frequencies.
    EXPECT_NEAR(c["distance_cents"].get<double>(), 1200.0 * std::log2(torsion2 / measured[2]), 1e-6);
    ASSERT_EQ(c["levers"].size(), 2u);
    cBarModel narrower = bar;
    // The lever is tried on a copy of the bar made 1 mm narrower from 220 to 240 mm, the middle 20
    // mm of its 460.
    narrower.m_narrowings = {{220.0, 240.0, 1.0}};
    const nlohmann::json& width = c["levers"][0];
    EXPECT_EQ(width["lever"], "width");
    EXPECT_EQ(width["from_mm"], 220.0);
    EXPECT_EQ(width["to_mm"], 240.0);
    EXPECT_EQ(width["amount_mm"], 1.0);
    // The program must report what the model gives for such a change: how far the colliding mode
    // moves and, below, what this costs each of the tuned partials.
    EXPECT_NEAR(width["mode_cents"].get<double>(),
                1200.0 * std::log2(narrower.SolveTorsion(2).frequencies[1] / bar.SolveTorsion(2).frequencies[1]), 1e-9);
    ASSERT_EQ(width["partial_cents"].size(), 3u);
    const cBarModes narrowed = narrower.Solve(3);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(width["partial_cents"][i].get<double>(),
                    1200.0 * std::log2(narrowed.frequencies[i] / modes.frequencies[i]), 1e-9);
    EXPECT_EQ(c["levers"][1]["lever"], "centre");
    EXPECT_GT(c["levers"][1]["mode_cents"].get<double>(), 0.0) << "thinning the centre raises torsion 2";

    const Result text = Analyze(args);
    EXPECT_NE(text.out.find("Kollision: Torsion 2 ("), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n  Mitte 1 mm schmaler"), std::string::npos) << text.out;

    // Cuts the last frequency off the list. Without a partial at 9x there is nothing for torsion 2
    // to collide with, although the bar is the same.
    std::vector<std::string> far = {"--hint", path, "--measured", list.substr(0, list.rfind(',')), "--target", "1:4",
                                    "--note", "F4", "--reference", "440", "--json"};
    const nlohmann::json none = nlohmann::json::parse(Analyze(far).out);
    // The field is an empty array and not missing, so a reader of the JSON need not tell the two
    // cases apart.
    ASSERT_TRUE(none["collisions"].is_array()) << none;
    EXPECT_TRUE(none["collisions"].empty()) << none;
    far.pop_back();
    EXPECT_EQ(Analyze(far).out.find("Kollision"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(CommandLineBar, EveryRefusalWithItsMessage)
{
    const std::string good = TempPath("good.json"), bad = TempPath("bad.json");
    std::ofstream(good) << kArched;
    // Replaces the 16 characters of the width entry by a negative width. The text must occur in
    // kArched exactly like this, or the replacement throws.
    std::ofstream(bad) << std::string(kArched).replace(std::string(kArched).find("\"width_mm\": 60.0"), 16, "\"width_mm\": -60");
    // A bar with neither a modulus nor a preset to supply one.
    const std::string unknown = UniformBar("unknown.json", 460.0, 60.0, 20.0, R"({"density_kg_m3": 1082, "e_over_g": 6})");
    const std::string missing = TempPath("missing.json");
    // A complete and valid call. Each refusal made from it differs in one thing only, so the
    // message must be about that one.
    const std::vector<std::string> hint = {"--hint", good, "--measured", "350,1400,3500", "--target", "1:4:10", "--note", "F4"};
    // Appends to a copy of the arguments. Where an option is there already, the one appended last
    // has to count, and several cases rest on that.
    auto with = [&](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // The groups are unreadable or unsuitable bar files, numbers out of range, options of another
    // mode, missing options of --hint, and lists that do not fit the target. Counts are checked
    // both ways: too few ratios for the frequencies and too few frequencies for the ratios.
    const Case cases[] = {
        {{"--bar-modes", missing}, "missing.json: Die Datei kann nicht gelesen werden"},
        {{"--bar-modes", bad}, "bad.json: \"width_mm\" muss eine Zahl von"},
        {{"--bar-modes", unknown}, "unknown.json: \"material.youngs_GPa\" fehlt"},
        {{"--bar-modes"}, "Zu --bar-modes fehlt der Wert"},
        {{"--bar-modes", good, "--modes", "0"}, "--modes: \"0\" ist keine ganze Zahl von 1 bis 20"},
        {{"--bar-modes", good, "--modes", "2.5"}, "--modes: \"2.5\""},
        {{"--bar-modes", good, "--modes", "21"}, "--modes"},
        {{"--bar-modes", good, "--note", "F4"}, "--note gilt nicht mit --bar-modes"},
        {{"--analyze", "a.wav", "--modes", "3"}, "--modes gilt nicht mit --analyze"},
        {{"--analyze", "a.wav", "--bar-modes", good}, "--analyze und --bar-modes gehen nicht zusammen"},
        {{"--analyze", "a.wav", "--all"}, "--all gilt nicht mit --analyze"},
        {with(hint, {"--all"}), "--all gilt nicht mit --hint"},
        {{"--bar-modes", good, "--diameter", "40"}, "--diameter gilt nicht mit --bar-modes"},
        {{"--bar-modes", good, "--reference", "440"}, "--reference gilt nicht mit --bar-modes"},
        {{"--hint", missing, "--measured", "350", "--target", "1", "--note", "F4"}, "missing.json: Die Datei kann nicht gelesen"},
        {{"--hint", bad, "--measured", "350", "--target", "1", "--note", "F4"}, "bad.json: \"width_mm\""},
        {{"--hint", good, "--target", "1:4:10", "--note", "F4"}, "--measured F1,F2,... fehlt"},
        {{"--hint", good, "--measured", "350,1400,3500", "--note", "F4"}, "--target R:R:... fehlt"},
        {{"--hint", good, "--measured", "350,1400,3500", "--target", "1:4:10"}, "--note TON fehlt"},
        {with(hint, {"--fine"}), "--fine gilt nicht mit --hint"},
        {with(hint, {"--level", "0.5"}), "--level gilt nicht mit --hint"},
        {with(hint, {"--reference", "500"}), "--reference: \"500\""},
        {with(hint, {"--note", "Fiss4"}), "--note: \"Fiss4\" ist kein Ton"},
        {with(hint, {"--tolerance", "3.5"}), "--tolerance: \"3.5\" ist keine Zahl von 0,5 bis 3"},
        {with(hint, {"--target", "1:4"}), "--measured nennt 3 Frequenzen, --target 2 Verh\u00e4ltnisse"},
        {with(hint, {"--target", "1,4,10"}), "Komma zu viel"},
        {with(hint, {"--measured", "350,1400"}), "--measured nennt 2 Frequenzen"},
        {with(hint, {"--measured", "350,,3500"}), "--measured: \"350,,3500\""},
        {with(hint, {"--measured", "350,0,3500"}), "--measured"},
        {with(hint, {"--measured", "350,-1400,3500"}), "--measured"},
        {with(hint, {"--measured", "350,1400,nan"}), "--measured"},
        {with(hint, {"--measured", "350 1400 3500"}), "--measured"},
        {with(hint, {"--measured", "1,2,3,4,5,6,7,8,9"}), "--measured"},
    };
    for (const Case& c : cases) {
        const Result result = Analyze(c.args);
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        EXPECT_EQ(result.status, 2) << joined << result.err;
        // Searched anywhere in the text, because messages about a file begin with its path, which
        // differs from run to run.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << joined << "\n" << result.err;
        EXPECT_EQ(result.out, "") << joined;
    }
    // With --json the refusal of a bar file is an object too.
    const nlohmann::json refused = nlohmann::json::parse(Analyze(with({"--hint", bad, "--measured", "350", "--target", "1", "--note", "F4"}, {"--json"})).out);
    // The inner quotation marks of the message must come through the JSON unharmed, so they are
    // part of the search.
    EXPECT_NE(refused["error"].get<std::string>().find("\"width_mm\""), std::string::npos);
    // Blanks around the frequencies are theirs.
    EXPECT_EQ(Analyze(with(hint, {"--measured", "350, 1400 ,3500"})).out, Analyze(hint).out);
    std::filesystem::remove(good);
    std::filesystem::remove(bad);
    std::filesystem::remove(unknown);
}

TEST_F(CommandLine, ASingleNumberMayHaveADecimalComma)
{
    const std::string bar = TempPath("comma.json");
    std::ofstream(bar) << kArched;
    // Pairs of calls that differ only in comma or point. The size "32768,0" shows that a whole
    // number may have decimals as long as they are zero.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> same = {
        {{"--analyze", s_bar, "--reference", "443,5"}, {"--analyze", s_bar, "--reference", "443.5"}},
        {{"--analyze", s_bar, "--level", "0,25"}, {"--analyze", s_bar, "--level", "0.25"}},
        {{"--analyze", s_bar, "--fft-size", "32768,0"}, {"--analyze", s_bar, "--fft-size", "32768"}},
        {{"--hint", bar, "--measured", "350", "--target", "1", "--note", "F4", "--reference", "440,5"},
         {"--hint", bar, "--measured", "350", "--target", "1", "--note", "F4", "--reference", "440.5"}},
    };
    for (const auto& [comma, point] : same) {
        // Status and non-empty output are checked as well, since two refused calls would also have
        // equal output.
        const Result a = Analyze(comma), b = Analyze(point);
        EXPECT_EQ(a.status, 0) << comma.back() << ": " << a.err;
        EXPECT_EQ(a.out, b.out) << comma.back();
        EXPECT_FALSE(a.out.empty()) << comma.back();
    }
    // Two commas, comma and point together, a comma without a digit before it, a blank inside, and
    // a comma left at the end. None may be read as far as it makes sense and the rest dropped.
    for (const char* refused : {"4,42,0", "442,5.0", ",5e2x", "442 ,5", "442,5,"})
        EXPECT_EQ(Analyze({"--analyze", s_bar, "--reference", refused}).status, 2) << refused;
    std::filesystem::remove(bar);
}

// A file name is bytes, from an old Latin-1 system no UTF-8; JSON must be UTF-8 all the
// same, and a name that is UTF-8 stays as it is.
TEST_F(CommandLine, JsonStaysJsonForBytesThatAreNoUtf8)
{
    // The byte E4 is a letter in Latin-1. In UTF-8 it would open a sequence of three bytes, which
    // the point after it does not continue.
    const std::string latin1 = TempPath("Stab-\xe4.wav");
    std::filesystem::copy_file(s_bar, latin1, std::filesystem::copy_options::overwrite_existing);
    const Result found = Analyze({"--json", "--analyze", latin1});
    std::filesystem::remove(latin1);
    ASSERT_EQ(found.status, 0) << found.err;
    ASSERT_TRUE(nlohmann::json::accept(found.out)) << found.out;
    const std::string file = nlohmann::json::parse(found.out)["file"];
    // The odd byte and ".wav" are the last five bytes. The byte alone becomes the replacement
    // character, and all around it stays.
    EXPECT_EQ(file, latin1.substr(0, latin1.size() - 5) + "\ufffd.wav");

    // Each byte that fits no valid sequence becomes one replacement character: a sequence cut
    // short gives two, an encoded surrogate three, an overlong form two. The last two targets are
    // valid UTF-8 and stay as typed. The literals are split after the first hex escape because the
    // digit 4 would otherwise be read as part of it.
    const std::pair<std::string, std::string> refusals[] = {
        {"1:\xeb" "4:10", "\"\ufffd" "4\" ist keine Zahl"},
        {"1:4\xe2\x82", "\"4\ufffd\ufffd\" ist keine Zahl"},
        {"1:4\xed\xa0\x80", "\"4\ufffd\ufffd\ufffd\" ist keine Zahl"},
        {"1:4\xc0\xae", "\"4\ufffd\ufffd\" ist keine Zahl"},
        {"1:\xf0\x9f\x8e\xb5", "\"\xf0\x9f\x8e\xb5\" ist keine Zahl"},
        {"1:4\xc3\xa4", "\"4\u00e4\" ist keine Zahl"},
    };
    for (const auto& [target, message] : refusals) {
        // The target is quoted in the error message, which is how bytes from the command line get
        // into the JSON.
        const Result refused = Analyze({"--json", "--analyze", s_bar, "--target", target});
        ASSERT_TRUE(nlohmann::json::accept(refused.out)) << refused.out;
        const std::string error = nlohmann::json::parse(refused.out)["error"];
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(CommandLineWanted, OnlyWhereItIsAskedFor)
{
    // Decides between window and command line. No arguments at all open the window, as do the
    // toolkit's options, even with their value as a separate word. Any other option, known or not,
    // belongs to the command line, so a mistyped one is answered with a message instead of a
    // window.
    EXPECT_FALSE(cCommandLine::Wanted({}));
    EXPECT_FALSE(cCommandLine::Wanted({"--display=:1"})) << "the toolkit's own options open the window";
    EXPECT_FALSE(cCommandLine::Wanted({"--display", ":1", "--sync"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--frobnicate"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--version"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--analyze=a.wav"}));
    // One option the toolkit does not know is enough, even after one that it does.
    EXPECT_TRUE(cCommandLine::Wanted({"--display", ":1", "-x"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--analyze", "a.wav"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--json", "--analyze", "a.wav"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--help"}));
    EXPECT_TRUE(cCommandLine::Wanted({"-h"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--bar-modes", "f4.json"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--hint=f4.json"}));
}

// The only test here that starts the program itself. It shows that start-up needs neither display
// nor sound server before the command line is answered, and that the process passes on the same
// output and status as Run.
TEST_F(CommandLine, TheProgramAnswersWithoutDisplayOrSoundServer)
{
    auto shell = [](const std::string& arguments, std::string& out) {
        // Removes both display variables and points the sound server at a socket that does not
        // exist. Messages are thrown away, so only standard output and the status are compared.
        // Paths stand in single quotes and must not contain one themselves.
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY PULSE_SERVER=unix:/nonexistent/zelomar "
                                    "'" + zelomar::test::BesideTestProgram(ZELOMAR_PROGRAM_FROM_TESTS) + "' " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        out.clear();
        // Reads to the end before pclose, so the program cannot be held up by a full pipe and no
        // output is lost.
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        const int status = pclose(pipe);
        // A program ended by a signal has no exit status; -1 keeps that from looking like one of
        // the expected values.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string out;
    EXPECT_EQ(shell("--analyze '" + s_bar + "' --target 1:4:10", out), 0);
    EXPECT_EQ(out, Analyze({"--analyze", s_bar, "--target", "1:4:10"}).out);
    EXPECT_EQ(shell("--help", out), 0);
    EXPECT_EQ(out, cCommandLine::kUsage);
    EXPECT_EQ(shell("--analyze '" + s_bar + "' --level 0.99", out), 1);
    EXPECT_EQ(shell("--analyze", out), 2);
}

// A partial of a recording: it dies away from the strike on, or holds from the file's
// start (decay 0) as mains hum does.
struct Tone
{
    // Frequency in hertz, amplitude as a fraction of full scale. Values above 1 are permitted and
    // are cut off in Recording.
    double frequency;
    double amplitude;
    double decay;  // per second
};

// Half a second of a quiet room, then the strike: 16-bit samples at 48 kHz.
std::string Recording(const std::string& name, const std::vector<Tone>& tones, double seconds)
{
    // The strike begins here, at half a second. Tones that hold are there from sample 0, so they
    // already sound before the strike as hum would.
    const std::size_t onset = 24000;
    std::vector<double> samples(static_cast<std::size_t>(seconds * 48000.0));
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1e-4);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double v = noise(random);
        for (const Tone& tone : tones) {
            // Zero is compared exactly: it is a mark set by the caller and not a computed value.
            const bool steady = tone.decay == 0.0;
            if (!steady && i < onset)
                continue;
            // A steady tone counts its time from the start of the file, a struck one from the
            // strike, so that each begins at full amplitude.
            const double t = static_cast<double>(steady ? i : i - onset) / 48000.0;
            v += tone.amplitude * std::exp(-tone.decay * t) * std::sin(2.0 * M_PI * tone.frequency * t + 0.5);
        }
        // Limits to what 16 bits can hold, -1 to 32767/32768, and rounds to whole steps. A strike
        // of amplitude 1.5 thus gets flat tops, as from an overdriven input.
        samples[i] = std::round(std::fmax(-1.0, std::fmin(32767.0 / 32768.0, v)) * 32768.0) / 32768.0;
    }
    const std::string path = TempPath(name);
    // An empty path tells that the file could not be written; the call that reads it then fails.
    return WriteSoundFile(path, samples, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16) ? path : "";
}

// A bar's partials 1 : 4 : 10, `cents` off the note, as a marimba bar near F4 dies away.
std::vector<Tone> Bar(double note, double cents, double amplitude)
{
    // ln(1000) / 0.85 = 8.13 per second lets the fundamental fall by 60 dB in 0.85 s. The upper
    // partials die away 2.5 and 4 times as fast, in 0.34 and 0.21 s.
    const double f = note * std::pow(2.0, cents / 1200.0), rate = std::log(1000.0) / 0.85;
    return {{f, amplitude, rate}, {4.0 * f, amplitude / 2.0, 2.5 * rate}, {10.0 * f, amplitude / 4.0, 4.0 * rate}};
}

// Puts two lists of tones into one, so that a recording of two bars, or of a bar and hum, can be
// written as a sum.
std::vector<Tone> operator+(std::vector<Tone> a, const std::vector<Tone>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the bench met: a louder neighbouring bar, mains hum, another bar struck, an
// overdriven input. Read against F4 at A4 = 442 Hz, where the bar lies 4 cents sharp.
TEST_F(CommandLine, WarnsAndReadsAgainstTheIntendedNote)
{
    // F4 is 350.82 Hz at 442 Hz, and the bar 4 cents above it sounds at 351.63 Hz.
    const double f4 = cNoteTable(442.0).Find("F4")->frequency, sharp = f4 * std::pow(2.0, 4.0 / 1200.0);
    // The neighbour a semitone below is twice as loud as the intended bar, so a reading that goes
    // by loudness must pick the wrong one.
    const std::string neighbour = Recording("neighbour.wav", Bar(f4, -100.0, 0.4) + Bar(f4, 4.0, 0.2), 2.0);
    const std::string hum =
        Recording("hum.wav", Bar(f4, 4.0, 0.6) + std::vector<Tone>{{50.0, 0.03, 0.0}, {150.0, 0.015, 0.0}}, 3.5);
    const std::string far = Recording("far.wav", Bar(f4, 640.0, 0.6), 2.0);
    const std::string clipped = Recording("clipped.wav", Bar(f4, 4.0, 1.5), 2.0);
    // One call with the warnings it must give, in order, and the frequency it must take for the
    // fundamental.
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> codes;
        double fundamental;       // the 1x row's frequency (Hz, to half a hertz); 0: none
        const char* note;         // "intended.note"; null: "intended" is null
        std::vector<double> hum;  // rows that answer no target for being hum
    };
    // The first two cases differ in --note alone: with F4 the fundamental is the quieter 351.63
    // Hz, without it the neighbour at 331.13 Hz. In the far case a note is intended but no row
    // comes near it, so there is no fundamental. The undisturbed recording at the end must give no
    // warning at all.
    const Case cases[] = {
        {{"--analyze", neighbour, "--fine", "--note", "F4", "--target", "1:4:10"}, {"second-tone"}, sharp, "F4", {}},
        {{"--analyze", neighbour, "--fine", "--target", "1:4:10"}, {"second-tone"}, f4 * std::pow(2.0, -100.0 / 1200.0),
         nullptr, {}},
        {{"--analyze", neighbour, "--note", "F4"}, {"second-tone", "coarse"}, sharp, "F4", {}},
        {{"--analyze", hum, "--fine", "--fft-size", "131072", "--target", "1:4:10"}, {"hum"}, sharp, nullptr, {50.0, 150.0}},
        {{"--analyze", hum, "--fft-size", "131072", "--note", "f4", "--fine"}, {"hum"}, sharp, "F4", {50.0, 150.0}},
        {{"--analyze", far, "--fine", "--note", "F4"}, {"far"}, 0.0, "F4", {}},
        {{"--analyze", clipped}, {"clipped"}, 0.0, nullptr, {}},
        {{"--analyze", s_bar}, {}, 0.0, nullptr, {}},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        SCOPED_TRACE(joined);
        // The call is made twice, with --json and without, and the warnings of both are compared.
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const Result json = Analyze(args);
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(json.err, "") << "with --json the warnings are in the object";
        const nlohmann::json parsed = nlohmann::json::parse(json.out);
        std::vector<std::string> codes;
        std::string said;
        for (const nlohmann::json& warning : parsed["warnings"]) {
            codes.push_back(warning["code"]);
            // Builds the text expected on standard error from the JSON's messages, so both forms
            // must have the same words in the same order.
            said += "zelomar: " + warning["message"].get<std::string>() + "\n";
        }
        EXPECT_EQ(codes, c.codes);
        const Result text = Analyze(c.args);
        EXPECT_EQ(text.err, said) << "without --json each warning is a line on standard error";
        EXPECT_EQ(Lines(text.out).size(), parsed["rows"].size());

        // Points into the parsed object, which lives to the end of the pass; null if no row
        // answers the ratio 1.
        const nlohmann::json* fundamental = nullptr;
        for (const nlohmann::json& row : parsed["rows"]) {
            if (row.contains("targetRatio") && row["targetRatio"] == 1.0)
                fundamental = &row;
            for (double f : c.hum) {
                // Rows at the hum's frequencies may be listed, but their target cell must be
                // empty, even where one of them would suit a ratio by chance.
                if (std::fabs(row["frequencyHz"].get<double>() - f) < 0.5) {
                    EXPECT_EQ(row["target"], "") << row;
                }
            }
        }
        // Zero stands for a reading in which no row may answer the ratio 1.
        if (c.fundamental == 0.0) {
            EXPECT_EQ(fundamental, nullptr);
        } else {
            ASSERT_NE(fundamental, nullptr) << json.out;
            EXPECT_NEAR((*fundamental)["frequencyHz"].get<double>(), c.fundamental, 0.5) << *fundamental;
        }
        // Without --note there is no intended note, and the checks below would have nothing to
        // look at.
        if (!c.note) {
            EXPECT_TRUE(parsed["intended"].is_null()) << parsed["intended"];
            continue;
        }
        EXPECT_EQ(parsed["intended"]["note"], c.note);
        if (fundamental) {
            // The cents of the intended note must be those of the fundamental's row. Without such
            // a row they are null while the note itself is still named.
            EXPECT_EQ(parsed["intended"]["cents"], (*fundamental)["targetCents"]);
        } else {
            EXPECT_TRUE(parsed["intended"]["cents"].is_null());
        }
    }
    for (const std::string& path : {neighbour, hum, far, clipped})
        std::filesystem::remove(path);
}

// Every spelling of a note reads the same; ratios take the decimal comma.
TEST_F(CommandLine, NotesAsMakersSpellThemAndRatiosWithADecimalComma)
{
    // Ends in --note, so that the helper below only has to append the name.
    const std::vector<std::string> reading = {"--analyze", s_bar, "--fine", "--json", "--target", "1:4:10", "--note"};
    auto with = [](std::vector<std::string> args, const std::string& last) {
        args.push_back(last);
        return args;
    };
    // Each spelling stands with the name that the program gives the note; an empty name marks one
    // that is refused. The names are German: H is the B of English, and B is the half tone below
    // it, hence "Bb4" gives B4 and "Ces5" gives H4. His4 crosses into the next octave and is C5.
    const std::pair<const char*, const char*> spellings[] = {
        {"C5", "C5"}, {"c5", "C5"}, {"His4", "C5"}, {"B#4", ""}, {"Cis5", "DES5"}, {"C#5", "DES5"},
        {"Des5", "DES5"}, {"Db5", "DES5"}, {"Ces5", "H4"}, {"Cb5", "H4"}, {"H4", "H4"}, {"Bb4", "B4"},
    };
    for (const auto& [spelling, name] : spellings) {
        const Result result = Analyze(with(reading, spelling));
        if (*name == '\0') {
            EXPECT_EQ(result.status, 2) << spelling;
            continue;
        }
        ASSERT_EQ(result.status, 0) << spelling << ": " << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["intended"]["note"], name) << spelling;
        // The whole output must equal that of the program's own name for the note, not just the
        // name in it.
        EXPECT_EQ(result.out, Analyze(with(reading, name)).out) << spelling;
    }

    // The colon separates the ratios, which leaves the comma free as a decimal sign; blanks around
    // the colon are allowed.
    const std::pair<const char*, const char*> ratios[] = {
        {"1 : 3,9 : 9,8", "1:3.9:9.8"}, {"1:4,0:10", "1:4:10"}, {"1 : 2,5", "1 : 2.5"},
    };
    for (const auto& [comma, point] : ratios) {
        const Result a = Analyze({"--analyze", s_bar, "--fine", "--target", comma});
        EXPECT_EQ(a.status, 0) << comma << ": " << a.err;
        EXPECT_EQ(a.out, Analyze({"--analyze", s_bar, "--fine", "--target", point}).out) << comma;
    }
}

TEST(CommandLineBar, HintsToleranceAndARefusalWhereAPartialIsFar)
{
    const std::string path = TempPath("tolerance.json");
    std::ofstream(path) << kArched;
    // At 442 Hz because the calls below give no --reference.
    const double note = cNoteTable(442.0).Find("F4")->frequency;
    // Writes the three partials, each put off its target by the given cents, with enough digits
    // for the program to get the same numbers back.
    auto list = [&](const std::vector<double>& cents) {
        std::string text;
        const double ratios[] = {1.0, 4.0, 10.0};
        for (std::size_t i = 0; i < cents.size(); ++i) {
            char number[32];
            std::snprintf(number, sizeof number, "%.17g", ratios[i] * note * std::pow(2.0, cents[i] / 1200.0));
            text += (i ? "," : "") + std::string(number);
        }
        return text;
    };
    struct Case
    {
        std::vector<double> cents;
        std::vector<std::string> more;
        int status;
        const char* said;  // on standard output, or with status 1 on standard error
    };
    // The same bar, off by 1.5 and -1.2 cents, gets a next step by default but counts as tuned
    // within 2 cents. The tolerance typed as "0,5" is printed with a point. Partials 640 or 420
    // cents away give no step at all, only a message naming the partial, the distance and the
    // side.
    const Case cases[] = {
        {{1.5, -1.2, 0.5}, {}, 0, "N\u00e4chster Schritt:"},
        {{1.5, -1.2, 0.5}, {"--tolerance", "2"}, 0, "Stimmung erreicht: jeder Teilton liegt innerhalb \u00b12 Cent."},
        {{0.4, 0.3, -0.4}, {"--tolerance", "0,5"}, 0, "innerhalb \u00b10.5 Cent."},
        {{640.0, 600.0, 610.0}, {}, 1, "Teilton 1\u00d7 liegt 640 Cent \u00fcber seinem Ziel (Sollton F4)"},
        {{5.0, -420.0, 3.0}, {"--tolerance", "3"}, 1, "Teilton 4\u00d7 liegt 420 Cent unter seinem Ziel (Sollton F4)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--hint", path, "--measured", list(c.cents), "--target", "1:4:10", "--note", "F4"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const Result result = Analyze(args);
        EXPECT_EQ(result.status, c.status) << c.said << result.err;
        // With status 0 the answer is on standard output, otherwise on standard error, so the
        // stream is picked by the expected status.
        EXPECT_NE((c.status == 0 ? result.out : result.err).find(c.said), std::string::npos)
            << c.said << "\n" << result.out << result.err;
        if (c.status == 0)
            continue;
        EXPECT_EQ(result.out, "");
        args.push_back("--json");
        const Result json = Analyze(args);
        EXPECT_EQ(json.status, 1);
        // The same refusal with --json: the message goes into the object on standard output and
        // the status stays 1.
        const nlohmann::json parsed = nlohmann::json::parse(json.out);
        ASSERT_TRUE(parsed.contains("error")) << json.out;
        EXPECT_NE(parsed["error"].get<std::string>().find(c.said), std::string::npos) << json.out;
    }
    std::filesystem::remove(path);
}

// Prints one number by the given format, which must hold exactly one conversion for a double. A
// result of more than 31 characters would be cut.
std::string Fixed(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A partial as a reading gives it, its texts as the table shows them.
cPartial Partial(const char* note, double frequency, double ratio, double uncertainty, double beat, double glide)
{
    // Fields that no test varies get fixed values: 1 cent off and a decay of 2.5 s. Printing takes
    // each field as it is, so the numbers need not fit one another.
    cPartial p;
    p.noteText = note;
    p.frequency = frequency;
    p.frequencyText = Fixed("%4.2f Hz", frequency);
    p.cents = 1.0;
    p.centText = "+1.00 Cent";
    p.decaySeconds = 2.5;
    p.targetRatio = ratio;
    // A ratio of 0 means that the partial answers no target, and the target's fields keep their
    // defaults.
    if (ratio != 0.0) {
        p.targetText = Fixed("%g\u00d7", ratio);
        p.targetFrequency = frequency;
        p.targetFrequencyText = p.frequencyText;
        p.targetCents = 1.0;
        p.targetCentText = "+1.00 Cent";
    }
    p.uncertaintyCents = uncertainty;
    p.beatHz = beat;
    p.glideCents = glide;
    return p;
}

// The uncertainty and the beat are cells after the targets' and before the decay time, as
// the window's table has them, and only where the reading read them.
TEST(CommandLineRows, UncertaintyAndBeatAreCellsWhereTheReadingHasThem)
{
    // One partial has only an uncertainty and the other only a beat, so both the filled and the
    // empty form of each cell occur.
    const std::vector<cPartial> read = {Partial("C5", 525.88, 1.0, 0.034, 0.0, 0.0),
                                        Partial("C7", 2103.5, 4.0, 0.0, 1.256, 0.0)};
    std::vector<cPartial> unread = read;
    // The same partials with both values at zero, which stands for not read.
    for (cPartial& p : unread)
        p.uncertaintyCents = p.beatHz = 0.0;
    struct Case
    {
        const char* name;
        bool fine;
        bool target;
        bool decay;
        const std::vector<cPartial>* partials;
        std::vector<std::string> lines;
    };
    // Without fine frequency the two cells are left out even though the partials carry values.
    // With it they are left out as long as no partial has either, and appear in each row as soon
    // as one does, empty where a row has none, so that the columns stay in line. 0.034 prints as
    // 0.03 and 1.256 as 1.26.
    const Case cases[] = {
        {"coarse", false, false, false, &read, {"C5\t525.88 Hz\t+1.00 Cent", "C7\t2103.50 Hz\t+1.00 Cent"}},
        {"fine, none read", true, true, true, &unread,
         {"C5\t525.88 Hz\t+1.00 Cent\t1\u00d7\t525.88 Hz\t+1.00 Cent\t2.50 s",
          "C7\t2103.50 Hz\t+1.00 Cent\t4\u00d7\t2103.50 Hz\t+1.00 Cent\t2.50 s"}},
        {"fine", true, false, false, &read,
         {"C5\t525.88 Hz\t+1.00 Cent\t0.03\t", "C7\t2103.50 Hz\t+1.00 Cent\t\t1.26 Hz"}},
        {"fine with target and decay", true, true, true, &read,
         {"C5\t525.88 Hz\t+1.00 Cent\t1\u00d7\t525.88 Hz\t+1.00 Cent\t0.03\t\t2.50 s",
          "C7\t2103.50 Hz\t+1.00 Cent\t4\u00d7\t2103.50 Hz\t+1.00 Cent\t\t1.26 Hz\t2.50 s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cReadingSettings reading;
        reading.fineFrequency = c.fine;
        if (c.target)
            reading.targetRatios = {1.0, 4.0, 10.0};
        std::ostringstream out;
        // Called directly with made-up partials, because a recording could not be made to give
        // exactly these values.
        cCommandLine::PrintTable(out, reading, c.decay, *c.partials);
        EXPECT_EQ(Lines(out.str()), c.lines);
    }
}

// With fine frequency each row says what was read, null where nothing was, beside every
// field it had before; without it, the rows are as they were.
TEST(CommandLineRows, JsonRowsCarryUncertaintyBeatAndGlide)
{
    const std::vector<cPartial> partials = {Partial("C5", 525.88, 1.0, 0.034, 0.0, -2.5),
                                            Partial("C7", 2103.5, 4.0, 0.0, 1.256, 0.0)};
    // The ten fields a row has in both forms; the number of further ones is checked below.
    const std::vector<std::string> before = {"note", "frequency", "cent", "frequencyHz", "cents", "target",
                                             "targetFrequency", "deviation", "targetRatio", "targetCents"};
    for (const bool fine : {false, true}) {
        SCOPED_TRACE(fine ? "fine" : "coarse");
        cReadingSettings reading;
        reading.fineFrequency = fine;
        reading.targetRatios = {1.0, 4.0, 10.0};
        std::ostringstream out;
        cCommandLine::PrintJsonRows(out, reading, partials);
        const nlohmann::json rows = nlohmann::json::parse(out.str());
        ASSERT_EQ(rows.size(), 2u);
        for (const nlohmann::json& row : rows) {
            for (const std::string& field : before)
                EXPECT_TRUE(row.contains(field)) << field;
            // Ten fields, and with fine frequency four more: uncertaintyCents, beatHz, glideCents
            // and decaySeconds. Counting them catches a field that is added unnoticed.
            EXPECT_EQ(row.size(), before.size() + (fine ? 4u : 0u)) << row;
        }
        if (!fine)
            continue;
        // The JSON gives the unrounded number where the table would show 0.03.
        EXPECT_EQ(rows[0]["uncertaintyCents"], 0.034);
        EXPECT_TRUE(rows[0]["beatHz"].is_null());
        EXPECT_EQ(rows[0]["glideCents"], -2.5);
        EXPECT_TRUE(rows[1]["uncertaintyCents"].is_null());
        EXPECT_EQ(rows[1]["beatHz"], 1.256);
        // A value of zero in the partial becomes null in the JSON, since zero there means that
        // nothing was read.
        EXPECT_TRUE(rows[1]["glideCents"].is_null());
        EXPECT_EQ(rows[1]["decaySeconds"], 2.5);
    }
}

// An overdriven input is said at the top of the object, and on standard error beside the
// rows; the exit status is that of any strike read.
TEST_F(CommandLine, SaysWhetherTheInputWasOverdriven)
{
    const double f4 = cNoteTable(442.0).Find("F4")->frequency;
    // The fundamental's amplitude of 1.5 is cut off at full scale, which leaves runs of samples at
    // the limit.
    const std::string clipped = Recording("overdriven.wav", Bar(f4, 4.0, 1.5), 2.0);
    const std::string said = "zelomar: \u00dcbersteuert \u2013 Eingangspegel verringern\n";
    const std::pair<std::string, bool> cases[] = {{clipped, true}, {s_bar, false}};
    for (const auto& [path, overdriven] : cases) {
        SCOPED_TRACE(path);
        // Overdriving is a matter of the samples and not of the method, so it must be reported
        // with and without fine frequency.
        for (const bool fine : {false, true}) {
            std::vector<std::string> args = {"--analyze", path};
            if (fine)
                args.push_back("--fine");
            const Result text = Analyze(args);
            EXPECT_EQ(text.status, cCommandLine::Done);
            EXPECT_FALSE(text.out.empty());
            // Searched for and not compared as a whole, because other warnings may stand beside
            // it.
            EXPECT_EQ(text.err.find(said) != std::string::npos, overdriven) << text.err;
            args.push_back("--json");
            const Result json = Analyze(args);
            EXPECT_EQ(json.status, cCommandLine::Done);
            const nlohmann::json parsed = nlohmann::json::parse(json.out);
            // The field is always there, false for a good input, so its absence never has to be
            // interpreted.
            ASSERT_TRUE(parsed["clipped"].is_boolean()) << json.out;
            EXPECT_EQ(parsed["clipped"], overdriven);
        }
    }
    std::filesystem::remove(clipped);
}

}  // namespace

namespace {

// A strike read as at the reference temperature, by the coefficient of the material named or
// of the bar file's.
TEST_F(CommandLine, TemperatureShowsTheReadingAsAtTheReferenceTemperature)
{
    // Two bar files that differ only in cents_per_degree. Neither names a modulus: this conversion
    // does not need it, although --bar-modes refuses a bar without one.
    const std::string own = TempPath("own.json");
    const std::string unknown = TempPath("unknown.json");
    const std::string profile = R"("thickness_mm": [[0, 23.5], [460, 23.5]])";
    std::ofstream(own) << R"({"name": "F4", "length_mm": 460, "width_mm": 60, )" << profile
                       << R"(, "material": {"density_kg_m3": 2700, "e_over_g": 2.6, "cents_per_degree": -0.42}})";
    std::ofstream(unknown) << R"({"name": "F4", "length_mm": 460, "width_mm": 60, )" << profile
                           << R"(, "material": {"density_kg_m3": 2700, "e_over_g": 2.6}})";
    // The reading without conversion, against which each converted one is compared row by row.
    const Result plain = Analyze({"--analyze", s_bar, "--fine", "--json"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const nlohmann::json read = nlohmann::json::parse(plain.out);
    EXPECT_FALSE(read.contains("temperature")) << "without it, the object is as it always was";
    struct Case
    {
        std::vector<std::string> options;
        double measured, reference, coefficient;
        double cents;
    };
    // The shift is (reference - measured) * coefficient: (20 - 30) * -0.9 = 9 cents, and (20 -
    // 12.5) * -0.9 = -6.75 for a cold bar. The reference is 20 °C unless given. A bar played warm
    // sounds lower, so its reading is raised.
    const Case cases[] = {
        {{"--temperature", "30", "--material", "Palisander"}, 30.0, 20.0, -0.9, 9.0},
        {{"--material", "Padouk", "--temperature", "12,5"}, 12.5, 20.0, -0.9, -6.75},
        {{"--temperature", "30", "--reference-temperature", "25", "--material", "Ahorn"}, 30.0, 25.0, -0.9, 4.5},
        {{"--temperature", "30", "--material", "Aluminium"}, 30.0, 20.0, -0.42, 4.2},
        {{"--temperature", "30", "--bar", own}, 30.0, 20.0, -0.42, 4.2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--analyze", s_bar, "--fine", "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Names the case by its second and its last option word, enough to find it in the list.
        SCOPED_TRACE(c.options[1] + " " + c.options.back());
        const Result result = Analyze(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const nlohmann::json warm = nlohmann::json::parse(result.out);
        EXPECT_EQ(warm["temperature"], c.measured);
        EXPECT_EQ(warm["referenceTemperature"], c.reference);
        EXPECT_EQ(warm["centsPerDegree"], c.coefficient);
        ASSERT_EQ(warm["rows"].size(), read["rows"].size());
        for (std::size_t k = 0; k < read["rows"].size(); ++k) {
            const double shown = warm["rows"][k]["frequencyHz"].get<double>();
            // The tolerance of 1e-9 cents is possible only because the conversion works on the
            // unrounded frequencies, and it must be the same for each partial.
            EXPECT_NEAR(1200.0 * std::log2(shown / read["rows"][k]["frequencyHz"].get<double>()), c.cents, 1e-9)
                << k;
        }
    }
    // The text table too: a strike read at 30 °C on rosewood shows 9 cents higher.
    const Result table = Analyze({"--analyze", s_bar, "--fine", "--temperature", "30", "--material", "Palisander"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out, Analyze({"--analyze", s_bar, "--fine"}).out);

    // A bar file without the coefficient is refused instead of being read with a default, and no
    // rows are printed.
    const Result none = Analyze({"--analyze", s_bar, "--temperature", "30", "--bar", unknown});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("nennt keinen Temperaturbeiwert"), std::string::npos) << none.err;
    EXPECT_EQ(none.out, "");
    std::filesystem::remove(own);
    std::filesystem::remove(unknown);
}

// Converted with a made-up coefficient, a reading would be off without a word: a temperature
// without a material, and what belongs to it without it, are usage errors.
TEST_F(CommandLine, TemperatureWithoutAMaterialIsAUsageError)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // Three groups: a temperature with no material to convert by, values out of range or unknown,
    // and options that are useless or contradictory together. The file f4.json is not created, so
    // these refusals must not depend on reading it.
    const Case cases[] = {
        {{"--analyze", s_bar, "--temperature", "30"}, "--temperature braucht das Material des Stabs"},
        {{"--listen", "--temperature", "30"}, "--temperature braucht das Material des Stabs"},
        {{"--analyze", s_bar, "--temperature", "30", "--material", "Eiche"},
         "--material: \"Eiche\" ist keins von Palisander, Padouk, Ahorn, Aluminium"},
        {{"--analyze", s_bar, "--temperature", "50,5", "--material", "Ahorn"},
         "--temperature: \"50,5\" ist keine Temperatur von -20 bis 50"},
        {{"--analyze", s_bar, "--temperature", "30", "--material", "Ahorn", "--reference-temperature", "nan"},
         "--reference-temperature: \"nan\" ist keine Temperatur"},
        {{"--analyze", s_bar, "--reference-temperature", "25"}, "--reference-temperature gilt nur zusammen mit --temperature"},
        {{"--analyze", s_bar, "--material", "Ahorn"}, "--material gilt nur zusammen mit --temperature"},
        {{"--analyze", s_bar, "--temperature", "30", "--bar", "f4.json", "--material", "Ahorn"},
         "--material und --bar gehen nicht zusammen"},
        {{"--listen", "--temperature", "30", "--bar", "F4"}, "--project und --bar gehen nur zusammen"},
        {{"--hint", "f4.json", "--measured", "440", "--target", "1", "--note", "A4", "--temperature", "30"},
         "--temperature gilt nicht mit --hint"},
        {{"--bar-modes", "f4.json", "--material", "Ahorn"}, "--material gilt nicht mit --bar-modes"},
    };
    // Each of these must put its message first on standard error, with the usage after it and
    // nothing on standard output.
    for (const Case& c : cases)
        ExpectUsageError(c.args, c.message);
}

}  // namespace
