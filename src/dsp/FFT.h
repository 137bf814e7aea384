#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// Windowed magnitude spectrum of one capture: N samples in, N/2 linear magnitudes out.
class cFFT
{
public:
    enum WindowType { Rectangular = 0, Hann = 1, Hamming = 2 };

    // Throws std::invalid_argument unless fftSize is a power of two of at least 2.
    cFFT(int32_t sampleRate, uint32_t fftSize);

    void SetWindow(int32_t type);
    void ComputeSpectrum(const std::vector<double>& samples, std::vector<double>& out);
    // Unnormalised forward DFT in place, natural order; a length that is not a power of two
    // throws std::invalid_argument.
    void Transform(std::vector<std::complex<double>>& data);

    int32_t m_sampleRate;
    uint32_t m_fftSize;
    double m_binWidth;
    std::vector<float> m_window;
    int32_t m_windowType = Rectangular;  // the last one set

private:
    void BuildTwiddles(std::size_t n);

    // The unit vectors of every stage, one after the other: those of the stage with blocks
    // of m points, (k * -2pi) / m for k < m / 2, start at m / 2 - 1.
    std::vector<std::complex<double>> m_twiddles;
    std::size_t m_twiddleSize = 0;
    std::vector<std::complex<double>> m_work;
};
