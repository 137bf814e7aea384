#pragma once

#include <string>
#include <sys/types.h>

namespace zelomar::test {

// A PulseAudio server of the test's own, on a socket of its own, with a 48 kHz mono null
// sink whose monitor is the default capture device and a feeder that keeps it rendering.
// Point the process at it with Use(); Kill() ends it as a crash would.
class PulseServer
{
public:
    PulseServer();
    ~PulseServer();

    bool Start();
    void Kill();
    // Takes the null sink away with its monitor, as when a USB microphone is pulled, and
    // brings it back under the same name.
    bool UnloadSink();
    bool LoadSink();
    // Makes this process's clients (OpenAL, paplay) talk to this server.
    void Use() const;
    const std::string& Socket() const { return m_socket; }

private:
    bool Pactl(const std::string& arguments) const;
    bool MonitorDelivers() const;
    // Sets the null sink as default and keeps it rendering.
    bool Feed();

    std::string m_dir;
    std::string m_socket;
    pid_t m_daemon = 0;
    pid_t m_feeder = 0;
};

} // namespace zelomar::test
