#include "dsp/Analysis.h"

#include "dsp/FFT.h"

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
    const std::vector<cPeak> peaks =
        cPeakDetector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor).FindPeaks(m_spectrum);
    m_partials.clear();
    for (const cPeak& peak : peaks) {
        cPartial partial;
        partial.peak = peak;
        partial.frequency = peak.bin * fft.m_binWidth;
        partial.note = notes.NearestNote(partial.frequency);
        partial.cents = notes.Cents(partial.frequency, partial.note);
        partial.noteText = partial.note.name;
        partial.frequencyText = Format("%4.2f Hz", partial.frequency);
        partial.centText = Format("%+2.2f Cent", partial.cents);
        m_partials.push_back(std::move(partial));
    }
}
