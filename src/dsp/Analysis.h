#pragma once

#include "dsp/DecayFit.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/PeakDetector.h"
#include "dsp/PeakRefiner.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

// One partial of a capture, as the peak table shows it.
struct cPartial
{
    cPeak peak;
    double frequency = 0.0;
    cNote note;
    double cents = 0.0;
    std::string noteText;
    std::string frequencyText;
    std::string centText;
    // With fine frequency, the time the partial takes to die away by 60 dB, from the fit of a
    // decaying tone; 0 where there is none.
    double decaySeconds = 0.0;

    // With a tuning target, the ratio this partial answers (0 for none), the frequency it
    // should have, its deviation from it, and the texts of these (UTF-8; empty for none).
    double targetRatio = 0.0;
    double targetFrequency = 0.0;
    double targetCents = 0.0;
    std::string targetText;
    std::string targetFrequencyText;
    std::string targetCentText;
};

// The analysis of one capture: the windowed spectrum, the peaks that stand out in it, and
// each of them named by its nearest note and its deviation in cents. The window, the tests
// and everything else that reads a capture go through this one unit.
class cAnalysis
{
public:
    // The first N samples of the capture, with the engine's rate, size and window, named
    // by the note table. A capture shorter than N gives no spectrum and no partials.
    void Run(const std::vector<double>& capture, cFFT& fft, const cNoteTable& notes);

    static constexpr double kNoLevelFloor = std::numeric_limits<double>::infinity();

    // Each partial's frequency between the bins instead of its bin's centre: from the fit of
    // a decaying tone from the strike on (cDecayFit), or where that fails, the maximum of the
    // transform (cPeakRefiner). The peaks are found in the part of the capture in which the
    // strike rings, so that a partial that died long before the capture's end stands out.
    bool m_fineFrequency = false;
    // Peaks more than this many dB below the strongest peak of the spectrum are left out.
    double m_levelFloor = kNoLevelFloor;
    // The partial ratios of the tuning target (cTuningTarget); empty for none.
    std::vector<double> m_targetRatios;
    // The frequency of the intended note of the bar struck (Hz), on which the targets then
    // hang (cTuningTarget::Assign); 0 for none.
    double m_intendedNote = 0.0;

    std::vector<double> m_spectrum;
    std::vector<cPartial> m_partials;

private:
    std::vector<cPeak> FindPeaks(const std::vector<double>& spectrum) const;
    // The peaks of `size` samples from the strike on, read as a capture of that size would
    // be, and their positions between the bins (in bins of that size).
    std::vector<cPeak> FindPeaksOfPart(const std::vector<double>& capture, const cFFT& fft,
                                       std::size_t onset, uint32_t size, std::vector<double>& positions);
    // Peaks and their positions between the bins, in bins of the capture's size.
    void FindRinging(const std::vector<double>& capture, const cFFT& fft,
                     const cDecayFit::cRinging& ringing, std::vector<cPeak>& peaks,
                     std::vector<double>& positions);

    cPeakRefiner m_refiner;
    cDecayFit m_fit;
    // The transforms of the parts of the capture, one per size.
    std::vector<std::unique_ptr<cFFT>> m_partFfts;
    std::vector<double> m_part;
    std::vector<double> m_partSpectrum;
};
