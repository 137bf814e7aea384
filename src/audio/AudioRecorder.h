#pragma once

#include <SFML/Audio/SoundRecorder.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// Turns the endless stream of the capture device into single captures of one strike:
// it waits for a sample that reaches the trigger level and then collects m_captureLength
// samples, the first of which come from just before the trigger.
class cAudioRecorder : public sf::SoundRecorder
{
public:
    enum State : uint8_t { Waiting = 0, Capturing = 1 };
    static constexpr unsigned kDefaultSampleRate = 48000;

    cAudioRecorder();
    ~cAudioRecorder() override;

    bool onStart() override;
    bool onProcessSamples(const sf::Int16* samples, std::size_t sampleCount) override;
    void onStop() override;

    // Moves a completed capture into `out` (reusing its storage) and re-arms the recorder;
    // false, with `out` untouched, while no capture is complete.
    bool TakeCapture(std::vector<double>& out);
    // Completes a capture with samples from elsewhere, as if they had been captured.
    void PutCapture(const std::vector<double>& samples);
    bool HasCapture();

    std::atomic<float> m_threshold{0.0f};
    int32_t m_captureLength = 65536;
    State m_state = Waiting;
    bool m_captureReady = false;
    float m_preTriggerFraction = 0.1f;
    std::vector<double> m_captureBuffer;
    std::deque<double> m_preTrigger;
    std::mutex m_lock;
};
