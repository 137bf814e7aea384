#include "app/CommandLine.h"
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "support/Audio.h"
#include "support/SettingCases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using zelomar::test::BarRecording;
using zelomar::test::TempPath;
using zelomar::test::WriteSoundFile;

struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result Analyze(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = cCommandLine::Run(args, out, err);
    return {status, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class CommandLine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_bar = TempPath("bar.wav");
        ASSERT_TRUE(WriteSoundFile(s_bar, BarRecording(48000, 0.4, 3.0), 1, 48000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    static void TearDownTestSuite() { std::filesystem::remove(s_bar); }

    static std::string s_bar;
};
std::string CommandLine::s_bar;

TEST_F(CommandLine, PrintsTheTableTheAnalysisGives)
{
    const Result result = Analyze({"--analyze", s_bar, "--fine", "--target", "1:4:10"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    // The bar is C5 three cents sharp at A4 = 442, its partials 1 : 4 : 10.
    EXPECT_EQ(lines[0], "C5\t526.54 Hz\t+3.00 Cent\t1\u00d7\t525.63 Hz\t+3.00 Cent") << lines[0];
    EXPECT_EQ(lines[1].substr(0, 3), "C7\t");
    EXPECT_NE(lines[2].find("10\u00d7"), std::string::npos) << lines[2];
}

TEST_F(CommandLine, EveryExitStatusWithItsMessage)
{
    const std::string quietEnd = TempPath("short.wav");
    ASSERT_TRUE(WriteSoundFile(quietEnd, BarRecording(48000, 0.4, 1.0), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::string text = TempPath("text.flac");
    std::ofstream(text) << "fLaC, but only in words.";
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* message;  // on standard error; empty: nothing there
    };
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
        {{"--analyze", s_bar, "--target", "1:4,5:10"}, 2, "Komma"},
        {{"--analyze", s_bar, "--target", "2:4"}, 2, "Das erste Verhältnis muss 1 sein"},
        {{"--analyze", s_bar, "--verbose"}, 2, "Unbekanntes Argument \"--verbose\""},
        {{"--analyze", s_bar, "extra.wav"}, 2, "Unbekanntes Argument \"extra.wav\""},
    };
    for (const Case& c : cases) {
        const Result result = Analyze(c.args);
        std::string joined;
        for (const std::string& arg : c.args)
            joined += arg + " ";
        EXPECT_EQ(result.status, c.status) << joined << result.err;
        if (*c.message == '\0') {
            EXPECT_EQ(result.err, "") << joined;
        } else {
            EXPECT_NE(result.err.find(c.message), std::string::npos) << joined << result.err;
            EXPECT_EQ(result.out, "") << joined;
        }
    }
    const Result help = Analyze({"--analyze", s_bar, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, cCommandLine::kUsage);
    std::filesystem::remove(quietEnd);
    std::filesystem::remove(text);
}

TEST_F(CommandLine, JsonCarriesTheSettingsAndTheSameRows)
{
    const std::vector<std::string> settings = {"--fft-size", "131072", "--window", "hamming", "--level", "0.25",
                                               "--reference", "440", "--fine", "--floor", "40",
                                               "--target", "1 : 4 : 10"};
    std::vector<std::string> args = {"--analyze", s_bar};
    args.insert(args.end(), settings.begin(), settings.end());
    const Result table = Analyze(args);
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
    ASSERT_FALSE(lines.empty());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const nlohmann::json& row = parsed["rows"][k];
        const std::string cells = row["note"].get<std::string>() + "\t" + row["frequency"].get<std::string>() +
                                  "\t" + row["cent"].get<std::string>() + "\t" + row["target"].get<std::string>() +
                                  "\t" + row["targetFrequency"].get<std::string>() + "\t" +
                                  row["deviation"].get<std::string>();
        EXPECT_EQ(cells, lines[k]);
        char text[32];
        std::snprintf(text, sizeof text, "%.2f Hz", row["frequencyHz"].get<double>());
        EXPECT_EQ(row["frequency"], text) << "the number behind the text";
    }

    // Without a target and without a floor: nulls.
    const nlohmann::json plain = nlohmann::json::parse(Analyze({"--analyze", s_bar, "--json"}).out);
    EXPECT_TRUE(plain["floor"].is_null());
    EXPECT_TRUE(plain["target"].is_null());
    EXPECT_FALSE(plain["rows"][0].contains("target"));
}

TEST_F(CommandLine, RefusesTheSettingsEveryOtherReaderRefuses)
{
    for (const zelomar::test::SettingCase& c : zelomar::test::kSettingCases) {
        const std::string key = c.key;
        const std::string option = key == "fftSize" ? "--fft-size" : key == "referencePitch" ? "--reference" : "--floor";
        const Result result = Analyze({"--analyze", s_bar, option, c.text});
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

    const Result joined = Analyze({"--analyze=" + s_bar, "--target=1:4:10"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, Analyze({"--analyze", s_bar, "--target", "1:4:10"}).out);

    // With --json an error is an object too, beside the message on standard error.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--json", "--frobnicate"},
                                                 std::vector<std::string>{"--json", "--analyze", TempPath("missing.wav")},
                                                 std::vector<std::string>{"--json", "--analyze", s_bar, "--level", "0.99"}}) {
        const Result result = Analyze(args);
        EXPECT_NE(result.status, 0);
        const nlohmann::json parsed = nlohmann::json::parse(result.out);
        ASSERT_TRUE(parsed.contains("error")) << result.out;
        EXPECT_NE(result.err.find(parsed["error"].get<std::string>()), std::string::npos);
    }
}

// A file name is bytes, from an old Latin-1 system no UTF-8; JSON must be UTF-8 all the
// same, and a name that is UTF-8 stays as it is.
TEST_F(CommandLine, JsonStaysJsonForBytesThatAreNoUtf8)
{
    const std::string latin1 = TempPath("Stab-\xe4.wav");
    std::filesystem::copy_file(s_bar, latin1, std::filesystem::copy_options::overwrite_existing);
    const Result found = Analyze({"--json", "--analyze", latin1});
    std::filesystem::remove(latin1);
    ASSERT_EQ(found.status, 0) << found.err;
    ASSERT_TRUE(nlohmann::json::accept(found.out)) << found.out;
    const std::string file = nlohmann::json::parse(found.out)["file"];
    EXPECT_EQ(file, latin1.substr(0, latin1.size() - 5) + "\ufffd.wav");

    const std::pair<std::string, std::string> refusals[] = {
        {"1:\xeb" "4:10", "\"\ufffd" "4\" ist keine Zahl"},
        {"1:4\xe2\x82", "\"4\ufffd\ufffd\" ist keine Zahl"},
        {"1:4\xed\xa0\x80", "\"4\ufffd\ufffd\ufffd\" ist keine Zahl"},
        {"1:4\xc0\xae", "\"4\ufffd\ufffd\" ist keine Zahl"},
        {"1:\xf0\x9f\x8e\xb5", "\"\xf0\x9f\x8e\xb5\" ist keine Zahl"},
        {"1:4\xc3\xa4", "\"4\u00e4\" ist keine Zahl"},
    };
    for (const auto& [target, message] : refusals) {
        const Result refused = Analyze({"--json", "--analyze", s_bar, "--target", target});
        ASSERT_TRUE(nlohmann::json::accept(refused.out)) << refused.out;
        const std::string error = nlohmann::json::parse(refused.out)["error"];
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST(CommandLineWanted, OnlyWhereItIsAskedFor)
{
    EXPECT_FALSE(cCommandLine::Wanted({}));
    EXPECT_FALSE(cCommandLine::Wanted({"--display=:1"})) << "the toolkit's own options open the window";
    EXPECT_FALSE(cCommandLine::Wanted({"--display", ":1", "--sync"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--frobnicate"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--version"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--analyze=a.wav"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--display", ":1", "-x"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--analyze", "a.wav"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--json", "--analyze", "a.wav"}));
    EXPECT_TRUE(cCommandLine::Wanted({"--help"}));
    EXPECT_TRUE(cCommandLine::Wanted({"-h"}));
}

TEST_F(CommandLine, TheProgramAnswersWithoutDisplayOrSoundServer)
{
    auto shell = [](const std::string& arguments, std::string& out) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY PULSE_SERVER=unix:/nonexistent/zelomar "
                                    "'" ZELOMAR_EXECUTABLE "' " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        out.clear();
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, got);
        const int status = pclose(pipe);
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

}  // namespace
