#pragma once

#include "audio/StrikeTrigger.h"

#include <SFML/Audio/SoundRecorder.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

// The strike trigger fed by the capture device: it turns the device's endless stream into
// single captures of one strike and hands each over to the measurement cycle.
class cAudioRecorder : public sf::SoundRecorder, public cStrikeTrigger
{
public:
    static constexpr unsigned kDefaultSampleRate = 48000;

    cAudioRecorder();
    ~cAudioRecorder() override;

    bool onStart() override;
    bool onProcessSamples(const sf::Int16* samples, std::size_t sampleCount) override;
    void onStop() override;

    // Copies a completed capture into `out` (reusing its storage), with the trigger level it
    // was caught at into `level` where asked, and re-arms the recorder; false, with nothing
    // copied, while no capture is complete.
    bool TakeCapture(std::vector<double>& out, float* level = nullptr);
    // Copies the start of the capture under way, its samples up to `afterTrigger` after the
    // trigger, into `out` (reusing its storage) once it holds them, and sets `read` to that
    // capture (m_begun). False, with nothing copied, while it holds fewer, while no capture
    // is under way, when a capture holds no more than that, and when `read` names it already:
    // each capture's start is copied once. The capture thread waits only for the copy.
    bool CopyStart(std::size_t afterTrigger, uint64_t& read, std::vector<double>& out);
    // Whether the capture `read` names is still under way or waiting for its hand-over.
    bool StillCapturing(uint64_t read);
    // Completes a capture with samples from elsewhere, as if they had been captured at the
    // level asked for now.
    void PutCapture(const std::vector<double>& samples);
    bool HasCapture();
    // Forgets the stream (cStrikeTrigger::Forget); for a stopped recorder about to start again.
    void ForgetStream();
    // How many captures the trigger completed, and how many of them a restart emptied
    // before they were taken.
    std::pair<uint64_t, uint64_t> Completed();

    // The live readings, published by the capture thread without a lock: the largest |x|
    // of the most recent block (as converted for a capture), and how many samples the
    // capture under way holds (0 while waiting for a strike; the capture length once it is
    // complete and waits for the hand-over).
    std::atomic<float> m_inputPeak{0.0f};
    std::atomic<uint32_t> m_collected{0};
    // Every sample the device has delivered since the recorder was made: whoever must know
    // that the stream flows (a test waiting for the silence before a strike, a watch for a
    // lost device) compares two readings of it.
    std::atomic<uint64_t> m_received{0};
    // After a capture, no trigger before the input has stayed below the trigger level for
    // this many samples in a row, so that a ringing tail does not start the next capture.
    // 0: the next loud sample triggers.
    std::atomic<uint32_t> m_quietLength{0};
    // Waiting, and no trigger yet: the input has not stayed below the level long enough.
    std::atomic<bool> m_holdingOff{false};

    std::atomic<float> m_threshold{0.0f};
    std::mutex m_lock;

private:
    void PublishProgress();

    // The block as converted for a capture; its storage is kept from block to block.
    std::vector<double> m_converted;
};
