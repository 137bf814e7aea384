#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// One partial of a strike read as what a struck bar's mode is: a sinusoid that dies away
// exponentially, from the strike on. The partial is turned down to 0 Hz, low-passed and
// decimated, which separates it from its neighbours and leaves an exponential (a linear
// filter turns an exponential into the same exponential); amplitude, phase, decay rate and
// frequency then come from a least-squares fit to what is left. Every sample after the
// mallet's click weighs by what it carries, so the reading does not depend on how long the
// capture goes on after the partial has died.
class cDecayFit
{
public:
    // Where the strike rings in a capture: from its onset, the first sample that reaches a
    // quarter of the largest one (the trigger's pre-trigger stretch, or a file's or stream's
    // later start, is found in the samples themselves), to where its envelope has fallen
    // 60 dB below its loudest or down to the noise.
    struct cRinging
    {
        std::size_t onset = 0;
        std::size_t end = 0;
    };
    static cRinging Ringing(const std::vector<double>& capture, std::size_t n);

    // Fits the partial nearest `frequency` (Hz) in the first samples of the capture until
    // the ringing's end; `separation` (Hz) is how far the nearest other component lies, which
    // sets the band kept. Returns false where the fit does not converge or the partial is not
    // one decaying tone: a tone that swells or holds, two modes within the band, nothing but
    // noise after the click. Otherwise sets the partial's frequency and its 60 dB decay time.
    bool Fit(const std::vector<double>& capture, const cRinging& ringing, double sampleRate,
             double frequency, double separation, double& fitted, double& decaySeconds);

private:
    std::vector<double> m_kernel;
    // The kernel turned down by the partial's frequency.
    std::vector<double> m_re, m_im;
    // The partial at 0 Hz, low-passed and decimated.
    std::vector<std::complex<double>> m_band;
};
