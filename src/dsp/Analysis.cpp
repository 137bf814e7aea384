#include "dsp/Analysis.h"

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

// The ringing part is read as a capture of its own size would be: a tenth of it before the
// onset, and never shorter than the smallest size that reads partials to a tenth of a cent.
constexpr uint32_t kSmallestRingingSize = 16384;
constexpr double kSideLobeBins = 5.0;

} // namespace

std::vector<cPeak> cAnalysis::FindPeaks(const std::vector<double>& spectrum) const
{
    std::vector<cPeak> peaks =
        cPeakDetector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor).FindPeaks(spectrum);
    if (m_levelFloor != kNoLevelFloor && !peaks.empty()) {
        double strongest = 0.0;
        for (const cPeak& peak : peaks)
            strongest = std::max(strongest, peak.magnitude);
        const double least = strongest * std::pow(10.0, -m_levelFloor / 20.0);
        peaks.erase(std::remove_if(peaks.begin(), peaks.end(),
                                   [least](const cPeak& peak) { return peak.magnitude < least; }),
                    peaks.end());
    }
    return peaks;
}

cFFT& cAnalysis::PartFft(const cFFT& fft, uint32_t size)
{
    cFFT* part = nullptr;
    for (const std::unique_ptr<cFFT>& candidate : m_partFfts) {
        if (candidate->m_fftSize == size && candidate->m_sampleRate == fft.m_sampleRate)
            part = candidate.get();
    }
    if (!part) {
        m_partFfts.push_back(std::make_unique<cFFT>(fft.m_sampleRate, size));
        part = m_partFfts.back().get();
        // A new transform has no window yet, whatever its type says.
        part->SetWindow(fft.m_windowType);
    }
    if (part->m_windowType != fft.m_windowType)
        part->SetWindow(fft.m_windowType);
    return *part;
}

std::vector<cPeak> cAnalysis::FindPeaksOfPart(const std::vector<double>& capture, const cFFT& fft,
                                          std::size_t onset, uint32_t size,
                                          std::vector<double>& positions)
{
    cFFT& part = PartFft(fft, size);
    // A capture is read to its N-th sample; the start of one still under way, to its end.
    const std::size_t available = std::min<std::size_t>(fft.m_fftSize, capture.size());
    const std::size_t start =
        std::min<std::size_t>(available - size, onset - std::min<std::size_t>(onset, size / 10));
    m_part.assign(capture.begin() + static_cast<std::ptrdiff_t>(start),
                  capture.begin() + static_cast<std::ptrdiff_t>(start + size));
    part.ComputeSpectrum(m_part, m_partSpectrum);
    const std::vector<cPeak> peaks = FindPeaks(m_partSpectrum);
    positions = m_refiner.Refine(m_part, part.m_window, m_partSpectrum, peaks);
    return peaks;
}

std::vector<cPeak> cAnalysis::FindLowPeaksOfPart(const cFFT& fft, std::vector<double>& positions)
{
    const auto size = static_cast<uint32_t>(m_part.size());
    const uint32_t factor = std::min(fft.m_fftSize / size, kMostPadding);
    positions.clear();
    if (factor < 2)
        return {};
    const uint32_t padded = size * factor;
    if (!m_paddedFft || m_paddedFft->m_fftSize != padded || m_paddedFft->m_sampleRate != fft.m_sampleRate) {
        m_paddedFft.reset();
        m_paddedFft = std::make_unique<cFFT>(fft.m_sampleRate, padded);
        m_paddedFft->SetWindow(cFFT::Rectangular);
    }
    // The part weighted by its own window, then silence: the part's spectrum at finer bins.
    const std::vector<float>& window = PartFft(fft, size).m_window;
    m_padded.assign(padded, 0.0);
    for (std::size_t i = 0; i < size; ++i)
        m_padded[i] = static_cast<double>(window[i]) * m_part[i];
    m_paddedFft->ComputeSpectrum(m_padded, m_paddedSpectrum);

    const uint32_t firstTested = cPeakDetector(cPeakDetector::kDefaultSpan, 0.0).FirstTestedBin();
    std::vector<cPeak> peaks;
    for (const cPeak& peak : FindPeaks(m_paddedSpectrum)) {
        const double bin = static_cast<double>(peak.bin) / factor;
        if (bin >= firstTested)
            break;
        const auto nearest = static_cast<uint32_t>(std::round(bin));
        if (peaks.empty() || peaks.back().bin != nearest)
            peaks.push_back(cPeak{m_partSpectrum[nearest], nearest});
    }
    positions = m_refiner.Refine(m_part, window, m_partSpectrum, peaks);
    return peaks;
}

void cAnalysis::FindRinging(const std::vector<double>& capture, const cFFT& fft,
                            const cDecayFit::cRinging& ringing, std::vector<cPeak>& peaks,
                            std::vector<double>& positions)
{
    const uint32_t n = fft.m_fftSize;
    const uint32_t smallest = std::min(n, kSmallestRingingSize);
    uint32_t size = smallest;
    while (size < n && (ringing.end - ringing.onset) * 10 > static_cast<std::size_t>(size) * 9)
        size *= 2;
    peaks = FindPeaks(m_spectrum);
    if (size == n) {
        // The strike rings through the whole capture: the capture's own peaks.
        positions = m_refiner.Refine(capture, fft.m_window, m_spectrum, peaks);
    } else {
        // Below the lowest bin the shorter transform tests, the capture's own peaks stay.
        const double lowest = cPeakDetector::kDefaultSpan * (static_cast<double>(n) / size);
        peaks.erase(std::remove_if(peaks.begin(), peaks.end(),
                                   [lowest](const cPeak& peak) { return peak.bin >= lowest; }),
                    peaks.end());
        positions = m_refiner.Refine(capture, fft.m_window, m_spectrum, peaks);
    }

    // The ringing part, then ever shorter parts from the strike on, each a quarter of the
    // last: a partial that dies several times faster than the strongest one stands out only
    // in a part about as long as it rings. Each adds the partials not found yet.
    for (uint32_t part = size; part >= smallest; part /= 4) {
        if (part == n)
            continue;
        std::vector<double> partPositions;
        const std::vector<cPeak> partPeaks = FindPeaksOfPart(capture, fft, ringing.onset, part, partPositions);
        const double scale = static_cast<double>(n) / part;
        for (double position : partPositions) {
            const double bin = position * scale;
            // A strong partial cut off at the part's end has side lobes of its own that
            // the detector takes for peaks (with the rectangular window up to four bins out).
            bool found = false;
            for (double known : positions)
                found = found || std::fabs(known - bin) < kSideLobeBins * scale;
            if (found)
                continue;
            const auto nearest = static_cast<uint32_t>(
                std::min(std::max(std::round(bin), 0.0), static_cast<double>(m_spectrum.size() - 1)));
            // In order of frequency, as the rows are.
            std::size_t at = peaks.size();
            while (at > 0 && positions[at - 1] > bin)
                --at;
            peaks.insert(peaks.begin() + static_cast<std::ptrdiff_t>(at), cPeak{m_spectrum[nearest], nearest});
            positions.insert(positions.begin() + static_cast<std::ptrdiff_t>(at), bin);
        }
        if (part == smallest)
            break;
    }
}

void cAnalysis::Run(const std::vector<double>& capture, cFFT& fft, const cNoteTable& notes)
{
    fft.ComputeSpectrum(capture, m_spectrum);
    std::vector<cPeak> peaks;
    std::vector<double> frequencies;
    std::vector<double> decays;
    if (!m_fineFrequency) {
        peaks = FindPeaks(m_spectrum);
        for (const cPeak& peak : peaks)
            frequencies.push_back(peak.bin * fft.m_binWidth);
        decays.assign(peaks.size(), 0.0);
    } else if (!m_spectrum.empty()) {
        const cDecayFit::cRinging ringing = cDecayFit::Ringing(capture, fft.m_fftSize);
        std::vector<double> positions;
        FindRinging(capture, fft, ringing, peaks, positions);
        FitDecays(capture, ringing, fft.m_sampleRate, fft.m_binWidth, positions, frequencies, decays);
    }
    Name(peaks, frequencies, decays, notes);
}

void cAnalysis::RunProvisional(const std::vector<double>& start, const cFFT& fft, const cNoteTable& notes)
{
    m_spectrum.clear();
    m_partials.clear();
    if (!m_fineFrequency || start.size() < kProvisionalLength)
        return;
    const cDecayFit::cRinging ringing = cDecayFit::Ringing(start, start.size());
    std::vector<double> positions;
    std::vector<cPeak> peaks = FindPeaksOfPart(start, fft, ringing.onset, kProvisionalLength, positions);
    // A low bar's fundamental lies below what a transform of the part tests; the capture's
    // own size would reach it.
    std::vector<double> lowPositions;
    const std::vector<cPeak> low = FindLowPeaksOfPart(fft, lowPositions);
    peaks.insert(peaks.begin(), low.begin(), low.end());
    positions.insert(positions.begin(), lowPositions.begin(), lowPositions.end());
    m_spectrum = m_partSpectrum;

    std::vector<double> frequencies;
    std::vector<double> decays;
    const double binWidth = static_cast<double>(fft.m_sampleRate) / kProvisionalLength;
    FitDecays(start, ringing, fft.m_sampleRate, binWidth, positions, frequencies, decays);
    Name(peaks, frequencies, decays, notes);
}

void cAnalysis::FitDecays(const std::vector<double>& capture, const cDecayFit::cRinging& ringing,
                          double rate, double binWidth, const std::vector<double>& positions,
                          std::vector<double>& frequencies, std::vector<double>& decays)
{
    frequencies.clear();
    for (double position : positions)
        frequencies.push_back(position * binWidth);
    decays.assign(positions.size(), 0.0);
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const double frequency = frequencies[k];
        // The nearest other component: another partial, the partial's own image at
        // -f (and at the rate's other side), a constant offset at 0 Hz.
        double separation = std::min(frequency, rate - 2.0 * frequency);
        for (std::size_t j = 0; j < positions.size(); ++j) {
            if (j != k)
                separation = std::min(separation, std::fabs(positions[j] - positions[k]) * binWidth);
        }
        double fitted = 0.0, decay = 0.0;
        if (m_fit.Fit(capture, ringing, rate, frequency, separation, fitted, decay)) {
            frequencies[k] = fitted;
            decays[k] = decay;
        }
    }
}

void cAnalysis::Name(const std::vector<cPeak>& peaks, const std::vector<double>& frequencies,
                     const std::vector<double>& decays, const cNoteTable& notes)
{
    m_partials.clear();
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        cPartial partial;
        partial.peak = peaks[k];
        partial.frequency = frequencies[k];
        partial.decaySeconds = decays[k];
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
