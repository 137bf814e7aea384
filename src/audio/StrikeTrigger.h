#pragma once

#include <cstdint>
#include <deque>
#include <vector>

// Turns an endless stream of samples into single captures of one strike: it waits for a
// sample that reaches the trigger level and then collects m_captureLength samples, the
// first of which come from just before the trigger. The live recorder and sound files
// both go through it, so that a strike is caught the same way from either.
class cStrikeTrigger
{
public:
    enum State : uint8_t { Waiting = 0, Capturing = 1 };

    // A 16-bit sample as a capture holds it.
    static double FromInt16(int16_t s)
    {
        return static_cast<double>(static_cast<float>(s * (1.0 / 32768.0)));
    }

    // Takes the next samples of the stream. A complete capture (m_captureReady) waits for
    // its hand-over; the trigger keeps listening meanwhile, and a strike before the hand-over
    // lands behind it.
    void Feed(const double* samples, std::size_t count, float threshold, uint32_t quietLength);
    // The stream has ended: a capture that holds all its samples is complete, though no
    // further sample came to find it full.
    void Finish();
    // Empties the capture under way or waiting; the samples kept from before a trigger stay.
    void Clear();
    // Forgets the stream: the capture, the samples kept from before a trigger and the quiet
    // counted, as when a lost device comes back and nothing before the gap may join a capture.
    void Forget();
    // Whether a capture holds samples at either end of the 16-bit scale, several in a row:
    // the input was overdriven and its partials may be distortion products.
    static bool Clipped(const std::vector<double>& capture);
    // How many samples the capture under way holds (0 while waiting; the capture length
    // once it is complete).
    uint32_t Collected() const;
    // The samples a capture holds up to its trigger sample, which is the last of them.
    std::size_t PreTriggerCount() const;

    int32_t m_captureLength = 65536;
    float m_preTriggerFraction = 0.1f;
    State m_state = Waiting;
    bool m_captureReady = false;
    // The trigger level the capture under way or waiting was caught at.
    float m_caughtAt = -1.0f;
    std::vector<double> m_captureBuffer;
    std::deque<double> m_preTrigger;
    // Samples below the trigger level in a row since the last capture completed.
    uint32_t m_quietSoFar = UINT32_MAX;
    // Captures completed, and those of them emptied by Clear before anyone took them.
    uint64_t m_completed = 0;
    uint64_t m_discarded = 0;
    // Counts every capture begun and every emptying of one: whoever copied the start of a
    // capture tells by it whether that capture is still the one under way.
    uint64_t m_begun = 0;

private:
    void Complete();
};
