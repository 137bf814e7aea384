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

    // The live readings, published by the capture thread without a lock: the largest |x|
    // of the most recent block (as converted for a capture), and how many samples the
    // capture under way holds (0 while waiting for a strike; the capture length once it is
    // complete and waits for the hand-over).
    std::atomic<float> m_inputPeak{0.0f};
    std::atomic<uint32_t> m_collected{0};
    // After a capture, no trigger before the input has stayed below the trigger level for
    // this many samples in a row, so that a ringing tail does not start the next capture.
    // 0: the next loud sample triggers.
    std::atomic<uint32_t> m_quietLength{0};

    std::atomic<float> m_threshold{0.0f};
    int32_t m_captureLength = 65536;
    State m_state = Waiting;
    bool m_captureReady = false;
    float m_preTriggerFraction = 0.1f;
    std::vector<double> m_captureBuffer;
    std::deque<double> m_preTrigger;
    // Samples below the trigger level in a row since the last capture completed.
    uint32_t m_quietSoFar = UINT32_MAX;
    std::mutex m_lock;

private:
    void PublishProgress();
};
