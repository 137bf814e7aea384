#include "dsp/Analysis.h"

#include "dsp/FFT.h"
#include "dsp/TuningTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

} // namespace

void cAnalysis::Run(const std::vector<double>& capture, cFFT& fft, const cNoteTable& notes)
{
    fft.ComputeSpectrum(capture, m_spectrum);
    std::vector<cPeak> peaks =
        cPeakDetector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor).FindPeaks(m_spectrum);
    if (m_levelFloor != kNoLevelFloor && !peaks.empty()) {
        double strongest = 0.0;
        for (const cPeak& peak : peaks)
            strongest = std::max(strongest, peak.magnitude);
        const double least = strongest * std::pow(10.0, -m_levelFloor / 20.0);
        peaks.erase(std::remove_if(peaks.begin(), peaks.end(),
                                   [least](const cPeak& peak) { return peak.magnitude < least; }),
                    peaks.end());
    }
    std::vector<double> positions;
    if (m_fineFrequency)
        positions = m_refiner.Refine(capture, fft.m_window, m_spectrum, peaks);

    m_partials.clear();
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        cPartial partial;
        partial.peak = peaks[k];
        partial.frequency = m_fineFrequency ? positions[k] * fft.m_binWidth : peaks[k].bin * fft.m_binWidth;
        // Against a target the partials above C8 count: name them as the ones below.
        partial.note = m_targetRatios.empty() && !(m_intendedNote > 0.0) ? notes.NearestNote(partial.frequency)
                                                                       : notes.NearestAudibleNote(partial.frequency);
        partial.cents = notes.Cents(partial.frequency, partial.note);
        partial.noteText = partial.note.name;
        partial.frequencyText = Format("%4.2f Hz", partial.frequency);
        partial.centText = Format("%+2.2f Cent", partial.cents);
        m_partials.push_back(std::move(partial));
    }
    cTuningTarget::Assign(m_targetRatios, notes, m_partials, m_intendedNote);
}
