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
        // The samples looked in: the capture's first n.
        std::size_t length = 0;
    };
    static cRinging Ringing(const std::vector<double>& capture, std::size_t n);

    // A partial as read from its own ring, whatever shape the ring has.
    struct cRing
    {
        double frequency = 0.0;
        // Of a ring that is one decaying tone (or two); 0 for none.
        double decaySeconds = 0.0;
        // The half-width of the 95 % interval of the frequency (cents).
        double uncertaintyCents = 0.0;
        // Where the ring is two modes close together, the frequency given is the stronger
        // one's, beatHz their distance and weakerHz the other's (0 for none).
        double beatHz = 0.0;
        double weakerHz = 0.0;
        double weakerDecaySeconds = 0.0;
        double weakerUncertaintyCents = 0.0;
        // Neither one decaying tone nor two follow the ring (a swell, a glide, a room's
        // wander, or several modes in one band): the frequency is the slope of its phase,
        // which over several modes is their mixture, none of them.
        bool mixed = false;
        // How far the pitch moves from the ring's first tenth of a second to its end; 0 where
        // it holds within what the noise lets tell.
        double glideCents = 0.0;
    };

    // Reads the partial nearest `frequency` (Hz) from its ring: each moment of the ring weighs
    // by the energy the partial has then, so that once a capture holds the ring, neither its
    // length nor where in it the strike lies changes the reading. A ring that is one decaying
    // tone is read by its fit; two modes close together (a split mode, a bending mode beside
    // a torsional one, a bar beside its tube) are fitted as two where they stand out from
    // the noise; any other ring (a swell, a glide, a two-stage decay, a room's wander) by the
    // energy-weighted slope of its phase. The uncertainty is worked out from how far the
    // ring's parts of equal energy disagree. `separation` (Hz) is how far the nearest other
    // component lies, which sets the band kept. False only where the capture holds too
    // little of the partial to read.
    bool Read(const std::vector<double>& capture, const cRinging& ringing, double sampleRate,
              double frequency, double separation, cRing& ring);

private:
    // The decimation step of the band kept for components `separation` apart.
    static std::size_t Step(double sampleRate, double separation);
    // The partial near `frequency` turned down to 0 Hz, low-passed and decimated by `step`,
    // from `first` to `end`, into m_band; its number of samples.
    std::size_t Demodulate(const std::vector<double>& capture, std::size_t first, std::size_t end,
                           double sampleRate, double frequency, std::size_t step);

    std::vector<double> m_kernel;
    // The kernel turned down by the partial's frequency.
    std::vector<double> m_re, m_im;
    // The partial at 0 Hz, low-passed and decimated.
    std::vector<std::complex<double>> m_band;
};
