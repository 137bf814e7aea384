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

// A mode of a bar: its kind, its order within the kind (1 the lowest) and its frequency as a
// ratio to the lowest bending mode's. Kind None: no mode of the bar.
struct cBarMode
{
    enum Kind { None, Bending, Torsion, Lateral };
    int kind = None;
    int order = 0;
    double ratio = 0.0;

    bool operator==(const cBarMode& other) const
    {
        return kind == other.kind && order == other.order && ratio == other.ratio;
    }
};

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
    // With fine frequency, the half-width in cents of the interval that holds the partial's
    // true frequency with 95 % probability, from the strike's own data; 0 where not read.
    double uncertaintyCents = 0.0;
    // Where the partial is two modes close together: their distance (Hz); 0 for none.
    double beatHz = 0.0;
    // Where the partial's pitch moves during its ring: by how many cents from its first
    // tenth of a second to its end; 0 where it holds.
    double glideCents = 0.0;

    // With a tuning target, the ratio this partial answers (0 for none), the frequency it
    // should have, its deviation from it, and the texts of these (UTF-8; empty for none).
    double targetRatio = 0.0;
    double targetFrequency = 0.0;
    double targetCents = 0.0;
    std::string targetText;
    std::string targetFrequencyText;
    std::string targetCentText;

    // A steady tone at a multiple of the mains frequency: it never answers a target and is
    // never the note shown large.
    bool hum = false;

    // With the bar's modes known (cModeNames), the mode this partial is, its ratio the
    // prediction's, and its text ("Biegung 2"); kind None and empty where none fits.
    cBarMode mode;
    std::string modeText;
};

// What the user should know before trusting a reading, as a code for scripts ("second-tone",
// "hum", "far", "coarse", "clipped", "uncertain") and a German message.
struct cWarning
{
    std::string code;
    std::string message;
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
    // A provisional reading from the start of a capture still under way: its samples up to
    // kProvisionalLength after the trigger. The partials are found in the transform of that
    // part (at the capture's own size below the bins the part's transform tests) and fitted
    // as decaying tones over it, the way Run reads a capture with fine frequency; without
    // fine frequency, or with too few samples, there are none. m_spectrum is the part's.
    void RunProvisional(const std::vector<double>& start, const cFFT& fft, const cNoteTable& notes);

    // What a decaying tone gives within its first third of a second at 48 kHz: all but
    // a few hundredths of a cent of what the whole capture gives.
    static constexpr uint32_t kProvisionalLength = 16384;

    static constexpr double kNoLevelFloor = std::numeric_limits<double>::infinity();

    // Whether the first n samples of a capture reach either end of the 16-bit scale several
    // in a row: the input was overdriven and its partials may be distortion products.
    static bool Clipped(const std::vector<double>& capture,
                        std::size_t n = std::numeric_limits<std::size_t>::max());

    // A second tone this near a target (cents) and at most this far below the partial taken
    // for it (dB) may be a neighbouring bar ringing along.
    static constexpr double kSecondToneWindow = 300.0;
    static constexpr double kSecondToneDb = 20.0;

    // The partial shown large: against an intended note the one that answers its ratio 1,
    // otherwise the first that is no hum; null for none.
    static const cPartial* Shown(const std::vector<cPartial>& partials, double intendedNote);
    // A partial known to no better than this (cents) makes a cut a guess.
    static constexpr double kUncertainCents = 1.0;
    // Where the partial shown large or one that answers a target is known to no better than
    // kUncertainCents: the warning "uncertain" with the largest of their uncertainties; a
    // warning with an empty code otherwise.
    static cWarning Uncertain(const std::vector<cPartial>& partials, double intendedNote);

    // Each partial's frequency between the bins instead of its bin's centre: read from its
    // own ring from the strike on (cDecayFit::Read), or only where the capture holds too
    // little of it, the maximum of the transform (cPeakRefiner). The peaks are found in the part of the capture in which the
    // strike rings, so that a partial that died long before the capture's end stands out.
    bool m_fineFrequency = false;
    // Peaks more than this many dB below the strongest peak of the spectrum are left out.
    double m_levelFloor = kNoLevelFloor;
    // The partial ratios of the tuning target (cTuningTarget); empty for none.
    std::vector<double> m_targetRatios;
    // The frequency of the intended note of the bar struck (Hz), on which the targets then
    // hang (cTuningTarget::Assign); 0 for none.
    double m_intendedNote = 0.0;
    // The input device's clock deviation (cReadingSettings::clockPpm): each partial's
    // frequency is multiplied by 1 + m_clockPpm * 1e-6 before it is named; 0 for none.
    double m_clockPpm = 0.0;
    // The modes the model predicts for the bar struck (cReadingSettings::barModes): each
    // partial is named by one where it fits, and only bending modes answer targets.
    std::vector<cBarMode> m_barModes;
    bool m_barEOverGMeasured = false;
    // The bar's temperature drift taken out (cReadingSettings::TemperatureCents): each
    // partial's frequency but the hum's is raised by this many cents after the clock's
    // correction, as if struck at the reference temperature; 0 for none.
    double m_temperatureCents = 0.0;

    std::vector<double> m_spectrum;
    std::vector<cPartial> m_partials;
    // Of the last capture read, most important first.
    std::vector<cWarning> m_warnings;
    // The mains frequency (50 or 60 Hz) whose multiples stand steady through the last
    // capture, below the detector's range too; 0 for none.
    double m_humHz = 0.0;

private:
    // A part's transform is zero-padded to at most this many times its size: further, a
    // peak's main lobe grows wider than the neighbourhood the detector compares it with.
    static constexpr uint32_t kMostPadding = 16;

    std::vector<cPeak> FindPeaks(const std::vector<double>& spectrum) const;
    // The transform of a part of `size` samples, with the capture's rate and window.
    cFFT& PartFft(const cFFT& fft, uint32_t size);
    // The peaks of `size` samples from the strike on, read as a capture of that size would
    // be, and their positions between the bins (in bins of that size).
    std::vector<cPeak> FindPeaksOfPart(const std::vector<double>& capture, const cFFT& fft,
                                       std::size_t onset, uint32_t size, std::vector<double>& positions);
    // Peak k of a part stands no higher beside a stronger one than that one's side lobe.
    static bool SideLobe(const std::vector<cPeak>& peaks, const std::vector<double>& positions, std::size_t k);
    // Peaks and their positions between the bins, in bins of the capture's size.
    void FindRinging(const std::vector<double>& capture, const cFFT& fft,
                     const cDecayFit::cRinging& ringing, std::vector<cPeak>& peaks,
                     std::vector<double>& positions);
    // Maxima of the capture's transform beside a peak whose ring no model follows (m_mixed)
    // and nearly as high that the detector took for part of it, as peaks of their own; false
    // for none.
    bool AddNearEqual(const std::vector<double>& capture, const cFFT& fft, const cDecayFit::cRinging& ringing,
                      std::vector<cPeak>& peaks, std::vector<double>& positions);
    // With fine frequency, the peaks below the first bin the capture's transform tests, down
    // to kLowestPartialHz, found in the windowed capture zero-padded to a finer grid: a low
    // bar's fundamental at a small size. Positions in bins of the capture's size.
    void FindLowPeaks(const std::vector<double>& capture, const cFFT& fft, std::vector<cPeak>& peaks,
                      std::vector<double>& positions);
    // The peaks of the last part read (FindPeaksOfPart) below the first bin its transform
    // tests, found in its transform zero-padded towards the capture's size; positions in
    // bins of the part.
    std::vector<cPeak> FindLowPeaksOfPart(const cFFT& fft, std::vector<double>& positions);
    // Each partial read from its own ring (cDecayFit::Read), or at its position times binWidth,
    // uncertain by a bin, where the capture holds too little of it. Rows of close modes become
    // the modes their ring resolves, a weaker mode with a row of its own; a row the group's
    // fit does not resolve reads itself.
    void FitDecays(const std::vector<double>& capture, const cDecayFit::cRinging& ringing, double rate,
                   double binWidth, std::vector<cPeak>& peaks, const std::vector<double>& positions,
                   std::vector<cDecayFit::cRing>& rings);
    // The partials, named by the note table.
    void Name(const std::vector<cPeak>& peaks, const std::vector<cDecayFit::cRing>& rings,
              const cNoteTable& notes);
    // A partial's note, cents and texts from its frequency.
    void Label(cPartial& partial, const cNoteTable& notes) const;
    // Finds the hum in the first n samples and marks it, assigns the partials to the targets
    // and says what to mind. binWidth is that of the transform the peaks were found in.
    void Judge(const std::vector<double>& capture, std::size_t n, double rate, double binWidth,
               const cNoteTable& notes);
    void Warn(bool clipped, const cNoteTable& notes);

    // Of each row of the last FitDecays: whether it read a group whose ring no model follows.
    std::vector<bool> m_mixed;
    cPeakRefiner m_refiner;
    cDecayFit m_fit;
    // The transforms of the parts of the capture, one per size.
    std::vector<std::unique_ptr<cFFT>> m_partFfts;
    std::vector<double> m_part;
    std::vector<double> m_partSpectrum;
    std::unique_ptr<cFFT> m_paddedFft;
    std::vector<double> m_padded;
    std::vector<double> m_paddedSpectrum;
};
