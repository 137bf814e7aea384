#pragma once

#include "dsp/NoteTable.h"
#include "dsp/PeakDetector.h"
#include "dsp/PeakRefiner.h"

#include <limits>
#include <string>
#include <vector>

class cFFT;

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

    // Each partial's frequency between the bins (cPeakRefiner) instead of its bin's centre.
    // Which bins are peaks does not change.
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
    cPeakRefiner m_refiner;
};
