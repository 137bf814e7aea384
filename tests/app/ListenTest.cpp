// `zelomar --listen` as a script runs it: the program itself, without a display, on the
// default capture device (the monitor of the test's null sink), strikes played into the sink
// with paplay, its standard output read line by line.
#include "project/Project.h"
#include "support/Audio.h"
#include "support/BuildFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using nlohmann::json;
using zelomar::test::PlayWav;
using zelomar::test::StruckBar;
using zelomar::test::TempPath;
using zelomar::test::WriteWav;

// The program with these arguments, its standard output a pipe read here, no display.
class Program
{
public:
    explicit Program(const std::vector<std::string>& args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        m_errPath = TempPath("listen-err.txt");
        const std::string program = zelomar::test::BesideTestProgram(ZELOMAR_PROGRAM_FROM_TESTS);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int err = open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            unsetenv("DISPLAY");
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        m_out = out[0];
    }

    ~Program()
    {
        if (m_out >= 0)
            close(m_out);
        if (m_pid > 0 && m_status < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        std::remove(m_errPath.c_str());
    }

    // The next line, as JSON; null when none comes within the time given.
    json Next(std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                const std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_lines.push_back(line);
                return json::parse(line, nullptr, false);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{m_out, POLLIN, 0};
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) != 1)
                return nullptr;
            char chunk[4096];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0)
                return nullptr;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // The next line of this kind; lines of other kinds before it are passed over.
    json NextOf(const std::string& kind, std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        for (json line = Next(timeout); !line.is_null(); line = Next(timeout)) {
            if (line.value("kind", "") == kind)
                return line;
        }
        return nullptr;
    }

    // Its exit status once it has ended; -1 when it does not within the time given.
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_status < 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_status;
    }

    // All it wrote that was not read yet, once it has ended.
    std::string Rest()
    {
        char chunk[4096];
        for (ssize_t got; (got = read(m_out, chunk, sizeof chunk)) > 0;)
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        return std::move(m_buffer);
    }

    void CloseOutput()
    {
        close(m_out);
        m_out = -1;
    }

    std::string Errors() const
    {
        std::string text;
        if (std::FILE* file = std::fopen(m_errPath.c_str(), "r")) {
            char chunk[4096];
            for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
                text.append(chunk, got);
            std::fclose(file);
        }
        return text;
    }

    pid_t m_pid = -1;
    int m_status = -1;
    std::vector<std::string> m_lines;

private:
    int m_out = -1;
    std::string m_buffer;
    std::string m_errPath;
};

// The rows `zelomar --analyze FILE --json` gives with these options.
json AnalyzedRows(const std::string& wav, const std::vector<std::string>& options)
{
    std::vector<std::string> args{"--analyze", wav, "--json"};
    args.insert(args.end(), options.begin(), options.end());
    Program analyze(args);
    EXPECT_EQ(analyze.Wait(), 0) << analyze.Errors();
    const json all = json::parse(analyze.Rest(), nullptr, false);
    return all.is_object() ? all["rows"] : json();
}

std::string Strike(const std::string& name, double frequency)
{
    // Half a second of silence before it, so that the capture holds the same samples before
    // the trigger as a reading of the file does.
    const std::string wav = TempPath(name);
    WriteWav(wav, StruckBar({frequency, 4.0 * frequency}, 0.9, 48000, 24000, 72000), 48000);
    return wav;
}

const std::vector<std::string> kReading = {"--fine", "--fft-size", "32768"};

std::vector<std::string> Listen(std::vector<std::string> more)
{
    std::vector<std::string> args{"--listen", "--json"};
    args.insert(args.end(), kReading.begin(), kReading.end());
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Waits for the line that says the device is open and the silence before a strike flows.
bool Listening(Program& program)
{
    const json status = program.NextOf("status");
    return !status.is_null() && status["message"].get<std::string>().rfind("Aufnahme l\u00e4uft", 0) == 0;
}

// Strikes played one after another: each gives a provisional line, then one final line
// whose rows are those `--analyze` reads from the same samples, and each is stored.
TEST(Listen, EachStrikeGivesItsLinesAndIsStored)
{
    const std::string folder = TempPath("listen-project");
    std::filesystem::create_directories(folder);
    const std::string project = folder + "/Marimba.zelomar";
    const std::vector<std::string> strikes = {Strike("listen-c5.wav", 523.25), Strike("listen-a4.wav", 442.0)};
    Program program(Listen({"--provisional", "--project", project, "--bar", "C5 links"}));
    ASSERT_TRUE(Listening(program)) << program.Errors();
    for (const std::string& wav : strikes) {
        SCOPED_TRACE(wav);
        ASSERT_TRUE(PlayWav(wav));
        json line;
        std::vector<std::string> kinds;
        do {
            line = program.Next();
            ASSERT_FALSE(line.is_null()) << program.Errors();
            kinds.push_back(line["kind"]);
        } while (line["kind"] != "final");
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), "provisional"), kinds.end());
        EXPECT_EQ(line["rows"], AnalyzedRows(wav, kReading));
        EXPECT_EQ(line["sampleRate"], 48000);
        EXPECT_EQ(line["fftSize"], 32768);
        EXPECT_EQ(line["clipped"], false);
        const std::string time = line["time"];
        EXPECT_EQ(time.size(), 25u) << time;  // 2026-12-18T10:15:00+01:00
    }
    kill(program.m_pid, SIGTERM);
    EXPECT_EQ(program.Wait(), 0) << program.Errors();

    cProject stored;
    std::string error;
    ASSERT_TRUE(stored.Open(project, error)) << error;
    EXPECT_EQ(stored.StrikesOf("c5 LINKS").size(), strikes.size());
    for (const std::string& wav : strikes)
        std::remove(wav.c_str());
    std::filesystem::remove_all(folder);
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* to, int, char** values, char**) {
                *static_cast<std::string*>(to) += values[0] ? values[0] : "";
                return 0;
            },
            &answer, nullptr);
    }
    sqlite3_close(db);
    return answer;
}

// SIGTERM while a strike is being captured, and SIGINT while waiting: each ends it at once,
// status 0, with the project whole and every strike stored before it on disk.
TEST(Listen, ASignalEndsItCleanlyAtAnyMoment)
{
    const std::string wav = Strike("listen-signal.wav", 523.25);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string folder = TempPath("listen-signal");
        std::filesystem::create_directories(folder);
        const std::string project = folder + "/Marimba.zelomar";
        // Captures of 2.7 s: the signal comes long before the capture is whole.
        Program program(Listen({"--project", project, "--bar", "C5", "--fft-size", "131072"}));
        ASSERT_TRUE(Listening(program)) << program.Errors();
        ASSERT_TRUE(PlayWav(wav));
        ASSERT_FALSE(program.NextOf("final").is_null()) << program.Errors();
        if (signal == SIGTERM) {
            std::thread player([&] { PlayWav(wav); });
            const json caught = program.NextOf("status");
            kill(program.m_pid, signal);
            player.join();
            ASSERT_FALSE(caught.is_null());
            EXPECT_EQ(caught["message"], "Anschlag \u2013 Aufnahme l\u00e4uft \u2026");
        } else {
            kill(program.m_pid, signal);
        }
        EXPECT_EQ(program.Wait(), 0) << program.Errors();
        EXPECT_EQ(IntegrityCheck(project), "ok");
        cProject stored;
        std::string error;
        ASSERT_TRUE(stored.Open(project, error)) << error;
        EXPECT_EQ(stored.StrikesOf("C5").size(), 1u);
        std::filesystem::remove_all(folder);
    }
    std::remove(wav.c_str());
}

// A script that stops reading (`| head -1`) ends it: the closed pipe is noticed without a
// strike to write.
TEST(Listen, AClosedOutputEndsIt)
{
    Program program(Listen({}));
    ASSERT_TRUE(Listening(program)) << program.Errors();
    program.CloseOutput();
    EXPECT_EQ(program.Wait(), 0) << program.Errors();
}

// Mistakes in the call are usage errors, said before anything is listened to.
TEST(Listen, UsageErrors)
{
    const struct
    {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"--listen", "--device", "Kein solches Ger\u00e4t"}, "\u201eKein solches Ger\u00e4t\u201c gibt es nicht"},
        {{"--listen", "--rate", "12345"}, "--rate: \"12345\" ist keine der Abtastraten"},
        {{"--listen", "--provisional"}, "--provisional geht nur zusammen mit --fine"},
        {{"--listen", "--project", "/tmp/x.zelomar"}, "--project und --bar gehen nur zusammen"},
        {{"--listen", "--modes", "3"}, "--modes gilt nicht mit --listen"},
        {{"--analyze", "x.wav", "--device", "x"}, "--device gilt nicht mit --analyze"},
    };
    for (const auto& c : cases) {
        Program program(c.args);
        EXPECT_EQ(program.Wait(), 2) << c.said;
        EXPECT_NE(program.Errors().find(c.said), std::string::npos) << program.Errors();
    }
}

// A temperature for a bar the project knows no material of: nothing is listened to, rather
// than read with a made-up coefficient.
TEST(Listen, TemperatureForABarOfUnknownMaterialIsRefused)
{
    const std::string project = "/tmp/zelomar-listen-temperature-" + std::to_string(getpid()) + ".zelomar";
    Program program({"--listen", "--temperature", "30", "--project", project, "--bar", "F4"});
    EXPECT_EQ(program.Wait(), 2);
    EXPECT_NE(program.Errors().find("Das Projekt kennt kein Material des Stabs \u201eF4\u201c"), std::string::npos)
        << program.Errors();
    std::remove(project.c_str());
}

}  // namespace
