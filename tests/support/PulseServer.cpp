/*
 * Runs a private PulseAudio daemon as a child process, and beside it a pacat child that plays
 * zeros into a null sink so that the sink's monitor keeps delivering samples. Start launches the
 * daemon, polls it through pactl and ends in Feed, which LoadSink goes through again after
 * UnloadSink. The socket path derived in the constructor ties the daemon, the feeder, the checks
 * and Use together. A process id of 0 means that there is no such child.
 */
#include "support/PulseServer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zelomar::test {

namespace {

// Looks the program up in PATH and returns the child's pid, or 0 when it cannot be started. The
// argv and envp pointers lead into the strings of `arguments` and `environment`, so neither may
// change between collecting the pointers and the spawn.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment = extraEnvironment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);  // later entries lose to the ones in front
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return 0;
    return pid;
}

void Stop(pid_t& pid, int signal)
{
    // kill with pid 0 would signal the test's whole process group. The guard also makes a second
    // Stop harmless.
    if (pid <= 0)
        return;
    kill(pid, signal);
    // Reaping the child leaves no zombie, and on return the process is gone.
    waitpid(pid, nullptr, 0);
    pid = 0;
}

} // namespace

PulseServer::PulseServer()
{
    char pattern[] = "/tmp/zelomar-pulse.XXXXXX";
    if (mkdtemp(pattern))
        m_dir = pattern;
    chmod(m_dir.c_str(), 0700);
    // With XDG_RUNTIME_DIR set to m_dir, this is where the daemon puts its native socket.
    m_socket = m_dir + "/pulse/native";
}

PulseServer::~PulseServer()
{
    // The children must be gone before the folder is removed, or the daemon could still write into
    // it.
    Kill();
    std::system(("rm -rf '" + m_dir + "'").c_str());
}

bool PulseServer::Start()
{
    // A killed daemon leaves its pid file behind, and a new one would refuse to start.
    std::remove((m_dir + "/pulse/pid").c_str());
    const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + m_dir, "HOME=" + m_dir};
    // Without daemonizing, the spawned pid is the server itself, which Kill needs; -n leaves out
    // the default script, so just the modules named here load.
    m_daemon = Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes",
                      "-n", "--log-target=file:" + m_dir + "/log",
                      "--load=module-native-protocol-unix",
                      "--load=module-null-sink sink_name=nullsink rate=48000 channels=1 format=s16le"},
                     environment);
    bool up = false;
    // Up to 100 rounds of 100 ms: about ten seconds, plus the time pactl takes.
    for (int i = 0; i < 100 && !up; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        up = Pactl("info");
    }
    return up && Feed();
}

bool PulseServer::Feed()
{
    if (!Pactl("set-default-sink nullsink") || !Pactl("set-default-source nullsink.monitor"))
        return false;
    m_feeder = Spawn({"pacat", "-s", m_socket, "-p", "--latency-msec=10", "--raw",
                      "--format=s16le", "--rate=48000", "--channels=1", "-d", "nullsink", "/dev/zero"},
                     {});
    // An idle null sink delivers late and in bursts at first: the server is ready once a
    // second of samples has come through the monitor.
    return m_feeder > 0 && MonitorDelivers();
}

bool PulseServer::UnloadSink()
{
    // The feeder plays into the sink, so it ends first; Feed starts a new one.
    Stop(m_feeder, SIGTERM);
    return Pactl("unload-module module-null-sink");
}

bool PulseServer::LoadSink()
{
    return Pactl("load-module module-null-sink sink_name=nullsink rate=48000 channels=1 format=s16le") && Feed();
}

void PulseServer::Kill()
{
    Stop(m_feeder, SIGTERM);
    // SIGKILL gives the daemon no chance to tidy up.
    Stop(m_daemon, SIGKILL);
}

void PulseServer::Use() const
{
    setenv("PULSE_SERVER", ("unix:" + m_socket).c_str(), 1);
}

bool PulseServer::MonitorDelivers() const
{
    // One second is 48000 samples of 2 bytes on one channel, 96000 bytes. The timeout ends parec
    // if the monitor stalls, and the count then falls short.
    const std::string command = "timeout 20 parec -s '" + m_socket + "' -d nullsink.monitor --raw"
                                " --format=s16le --rate=48000 --channels=1 2>/dev/null | head -c 96000 | wc -c";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    long bytes = 0;
    const bool read = std::fscanf(pipe, "%ld", &bytes) == 1;
    pclose(pipe);
    return read && bytes == 96000;
}

bool PulseServer::Pactl(const std::string& arguments) const
{
    // `arguments` reaches the shell unquoted, so one string can carry a command and its
    // parameters.
    const std::string command = "pactl -s '" + m_socket + "' " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace zelomar::test
