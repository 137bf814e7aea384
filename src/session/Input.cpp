#include "session/Input.h"

#include <algorithm>
#include <vector>

const char cInput::kSilentText[] = "Eingabegerät antwortet nicht \u2013 es wird erneut verbunden \u2026";

cInput::cInput() : m_recorder(std::make_unique<cAudioRecorder>()) {}

// The capture thread stops before anything it could reach is gone.
cInput::~cInput() = default;

void cInput::SetLevel(double level)
{
    m_recorder->m_threshold = static_cast<float>(level);
}

void cInput::SetHoldOff(bool on)
{
    m_holdOff = on;
    // The recorder reads it with its next block.
    m_recorder->m_quietLength = on ? m_sampleRate / 10 : 0;
}

bool cInput::Restart(const std::string& device, uint32_t rate, uint32_t length)
{
    m_recorder->stop();
    if (!device.empty() && device != m_recorder->getDevice())
        m_recorder->setDevice(device);
    // Restarted on the device it has, it still asks for the one it fell back from.
    if (!device.empty() || m_device.empty())
        m_device = m_recorder->getDevice();
    m_recorder->m_captureLength = static_cast<int32_t>(length);
    m_sampleRate = rate;
    SetHoldOff(m_holdOff);
    // A new start: the device has its second to deliver before it counts as silent.
    m_listening = true;
    m_lastReceived = m_recorder->m_received.load();
    m_lastSamples = std::chrono::steady_clock::now();
    SetProblem("");
    return m_recorder->start(rate);
}

void cInput::SetProblem(const std::string& text)
{
    if (text == m_problem)
        return;
    m_problem = text;
    if (m_onProblem)
        m_onProblem();
}

void cInput::Watch(std::chrono::steady_clock::time_point now)
{
    const uint64_t received = m_recorder->m_received.load(std::memory_order_relaxed);
    if (received != m_lastReceived) {
        m_lastReceived = received;
        m_lastSamples = now;
        // Flowing again; a fallback to the default device stays said.
        if (m_problem == kSilentText) {
            const std::string& used = m_recorder->getDevice();
            SetProblem(used == m_device ? std::string()
                                        : "Eingabegerät \u201e" + m_device + "\u201c fehlt \u2013 Standardgerät \u201e" +
                                              used + "\u201c in Gebrauch");
        }
        return;
    }
    if (!m_listening || now - m_lastSamples < kSilentDevice)
        return;
    if (m_problem != kSilentText) {
        m_silentSince = now;
        m_lastAttempt = now - kReconnectInterval;
        SetProblem(kSilentText);
    }
    if (now - m_lastAttempt >= kReconnectInterval)
        Reconnect(now);
}

void cInput::Reconnect(std::chrono::steady_clock::time_point now)
{
    m_lastAttempt = now;
    ++m_reconnects;
    m_recorder->stop();
    // Nothing from before the gap may join a capture after it.
    m_recorder->ForgetStream();
    std::string device = m_device;
    const std::vector<std::string> devices = sf::SoundRecorder::getAvailableDevices();
    const bool listed = std::find(devices.begin(), devices.end(), device) != devices.end();
    if (!listed && !devices.empty() && now - m_silentSince >= kDeviceGone)
        device = sf::SoundRecorder::getDefaultDevice();
    if (device != m_recorder->getDevice())
        m_recorder->setDevice(device);
    // Started or not, the device has its second again before the next attempt is due.
    m_recorder->start(m_sampleRate);
    m_lastReceived = m_recorder->m_received.load();
    m_lastSamples = now;
}

void cInput::Tick()
{
    Watch(std::chrono::steady_clock::now());
}
