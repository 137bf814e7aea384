/*
 * Cuts a capture into half-overlapping frames, transforms them two at a time and stores each bin's
 * power and the largest of all. Run keeps its transform while rate and frame length hold, and
 * replaces the previous results.
 */
#include "dsp/Sonogram.h"

#include <algorithm>

uint32_t cSonogram::FrameLength(uint32_t rate)
{
    uint32_t length = 256;
    // Rates below 5120 Hz keep 256, since 512 exceeds their tenth.
    while (length * 2 <= rate / 10)
        length *= 2;
    return length;
}

void cSonogram::Run(const std::vector<double>& capture, uint32_t rate, int32_t window)
{
    const uint32_t length = FrameLength(rate);
    if (!m_fft || m_fft->m_fftSize != length || m_rate != rate)
        m_fft = std::make_unique<cFFT>(static_cast<int32_t>(rate), length);
    if (m_fft->m_windowType != window || m_fft->m_window.size() != length)
        m_fft->SetWindow(window);
    m_rate = rate;
    m_frameLength = length;
    m_hop = length / 2;
    m_bins = length / 2;
    // A short capture is caught first because the unsigned subtraction would wrap. Samples after
    // the last full frame are dropped: 10000 at length 4096 give 5904 / 2048 + 1 = 3 frames,
    // ending at 8192.
    m_frames = capture.size() < length ? 0 : (capture.size() - length) / m_hop + 1;
    m_power.resize(m_frames * m_bins);
    m_maxPower = 0.0f;

    // Two real frames in one complex transform: frame a as the real part and frame b as the
    // imaginary part, separated afterwards by the symmetry of a real frame's spectrum.
    const std::vector<float>& w = m_fft->m_window;
    m_work.resize(length);
    for (std::size_t f = 0; f < m_frames; f += 2) {
        const double* a = capture.data() + f * m_hop;
        // An odd last frame goes alone, with a zero imaginary part.
        const bool pair = f + 1 < m_frames;
        const double* b = pair ? a + m_hop : a;
        for (std::size_t i = 0; i < length; ++i)
            m_work[i] = {w[i] * a[i], pair ? w[i] * b[i] : 0.0};
        m_fft->Transform(m_work);
        float* powerA = m_power.data() + f * m_bins;
        float* powerB = pair ? powerA + m_bins : nullptr;
        for (std::size_t m = 0; m < m_bins; ++m) {
            const std::complex<double> z = m_work[m];
            // Bin 0 mirrors itself; length - 0 would index past the end.
            const std::complex<double> mirror = std::conj(m_work[m == 0 ? 0 : length - m]);
            const std::complex<double> x = 0.5 * (z + mirror);
            const std::complex<double> y = 0.5 * (z - mirror);  // i times frame b's bin
            powerA[m] = static_cast<float>(std::norm(x));
            m_maxPower = std::max(m_maxPower, powerA[m]);
            if (pair) {
                // The factor i has magnitude 1 and drops out of the norm.
                powerB[m] = static_cast<float>(std::norm(y));
                m_maxPower = std::max(m_maxPower, powerB[m]);
            }
        }
    }
}
