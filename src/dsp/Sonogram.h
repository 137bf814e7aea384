#pragma once

#include "dsp/FFT.h"

#include <cstdint>
#include <memory>
#include <vector>

// How a capture's partials ring over time: the power spectrum of short overlapping frames,
// each windowed like the capture's own spectrum.
//
// A frame is the largest power of two of samples not above a tenth of a second (4096 at
// 44.1 and 48 kHz, 85 ms and bins of 11.7 Hz): short enough to follow a decay, and wide
// enough that partials an octave apart stay apart down to 100 Hz, where the window's main
// lobe (four bins for Hanning) spans 47 Hz. Frames start every half frame.
class cSonogram
{
public:
    static uint32_t FrameLength(uint32_t rate);

    void Run(const std::vector<double>& capture, uint32_t rate, int32_t window);

    uint32_t m_rate = 0;
    uint32_t m_frameLength = 0;
    uint32_t m_hop = 0;
    // Frame f holds samples f * m_hop onwards; bin m lies at m * m_rate / m_frameLength Hz.
    std::size_t m_frames = 0;
    std::size_t m_bins = 0;
    // |X|^2, frame by frame: m_power[f * m_bins + m].
    std::vector<float> m_power;
    float m_maxPower = 0.0f;

private:
    std::unique_ptr<cFFT> m_fft;
    std::vector<std::complex<double>> m_work;
};
