#include "dsp/Analysis.h"

#include "dsp/ModeNames.h"
#include "dsp/TuningTarget.h"

#include <algorithm>
#include <cmath>
#include <complex>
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
// Within this many bins of a peak, another is the same partial: Hann's main lobe.
constexpr double kMainLobeBins = 2.0;
// A side lobe d bins from its peak stays below 1/(pi d) of it, with the rectangular window
// the worst; a peak above this many times that is a partial of its own.
constexpr double kSideLobeMargin = 2.0;
// Partials closer together than this are read as one ring of up to two modes: a split mode,
// a bending mode beside a torsional one. Apart, each gets a band of its own.
constexpr double kCloseModesHz = 16.0;
// Two maxima of the transform this near each other in height and closer than kCloseModesHz
// are both partials, though the detector, which compares a bin with its neighbourhood, sees
// one peak: two modes of a bell a few hertz apart.
constexpr double kNearEqual = 0.5;
constexpr double kNearEqualHz = 5.0;
// The lowest fundamental of a bar worth looking for below the bins a transform tests: that
// of the largest marimbas, an octave below C3.
constexpr double kLowestPartialHz = 50.0;

double Cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

double Decibels(double db)
{
    return std::pow(10.0, db / 20.0);
}

// Mains hum: tones at multiples of 50 or 60 Hz that hold their level from the strike to the
// end of the capture, where a bar's partial has fallen by several dB, and still stand above
// the noise there. The mains frequency is told by its harmonics up to the sixth, leaving out
// those of both (300 Hz); partials up to its twentieth harmonic are hum where they hold.
constexpr double kMains[] = {50.0, 60.0};
constexpr int kScannedHarmonics = 6;
constexpr int kHumHarmonics = 20;
// The grid's frequency wanders by a few tenths of a percent.
constexpr double kMainsDrift = 0.005;
constexpr double kSteadyDb = 3.0;
constexpr double kStandOutDb = 10.0;
// The two parts compared are at most a second long each; shorter than ten periods of
// 50 Hz they cannot tell a steady tone from its neighbours.
constexpr double kLongestPart = 1.0;   // s
constexpr double kShortestPart = 0.2;  // s
// A rotation is begun afresh after this many samples, before its rounding builds up.
constexpr std::size_t kFreshTurns = 1024;

// The first part of a capture from the strike on and its last part, of equal length, each
// weighed by a Hann window.
struct Parts
{
    std::size_t early = 0;
    std::size_t late = 0;
    std::vector<double> window;
};

Parts PartsOf(const std::vector<double>& capture, std::size_t n, double rate)
{
    Parts parts;
    const std::size_t onset = cDecayFit::Ringing(capture, n).onset;
    const auto longest = static_cast<std::size_t>(kLongestPart * rate);
    const std::size_t length = std::min((n - std::min(n, onset)) / 2, longest);
    if (static_cast<double>(length) < kShortestPart * rate)
        return parts;
    parts.early = onset;
    parts.late = n - length;
    parts.window.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        parts.window[i] = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(length - 1));
    return parts;
}

// The magnitude at f (Hz) of the windowed samples from `from` on.
double Level(const std::vector<double>& capture, std::size_t from, const std::vector<double>& window, double f,
             double rate)
{
    const double w = 2.0 * M_PI * f / rate;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> sum = 0.0;
    for (std::size_t start = 0; start < window.size(); start += kFreshTurns) {
        std::complex<double> turn = std::polar(1.0, -w * static_cast<double>(start));
        const std::size_t end = std::min(window.size(), start + kFreshTurns);
        for (std::size_t i = start; i < end; ++i) {
            sum += window[i] * capture[from + i] * turn;
            turn *= step;
        }
    }
    return std::abs(sum);
}

// A tone at f's level in the last part where it holds within kSteadyDb of its level in the
// first and stands kStandOutDb above the median of the levels around it; 0 otherwise.
double Steady(const std::vector<double>& capture, const Parts& parts, double f, double rate)
{
    if (parts.window.empty())
        return 0.0;
    const double early = Level(capture, parts.early, parts.window, f, rate);
    const double late = Level(capture, parts.late, parts.window, f, rate);
    // Beyond the window's main lobe (two bins) on either side.
    const double bin = rate / static_cast<double>(parts.window.size());
    std::vector<double> around;
    for (int j = 3; j <= 7; ++j) {
        around.push_back(Level(capture, parts.late, parts.window, f - j * bin, rate));
        around.push_back(Level(capture, parts.late, parts.window, f + j * bin, rate));
    }
    std::nth_element(around.begin(), around.begin() + 5, around.end());
    const bool holds = late >= early * Decibels(-kSteadyDb) && late <= early * Decibels(kSteadyDb);
    return holds && late > around[5] * Decibels(kStandOutDb) ? late : 0.0;
}

} // namespace

bool cAnalysis::Clipped(const std::vector<double>& capture, std::size_t n)
{
    // One sample at the end of the scale may be a true peak; a clipped wave flattens there.
    constexpr std::size_t kRun = 3;
    constexpr double kLowest = -1.0;
    constexpr double kHighest = 32767.0 / 32768.0;
    n = std::min(n, capture.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < n; ++i) {
        run = capture[i] <= kLowest || capture[i] >= kHighest ? run + 1 : 0;
        if (run == kRun)
            return true;
    }
    return false;
}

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

bool cAnalysis::SideLobe(const std::vector<cPeak>& peaks, const std::vector<double>& positions, std::size_t k)
{
    // A strong partial cut off at the part's end has side lobes of its own that the
    // detector takes for peaks (with the rectangular window up to four bins out); a mode
    // close beside it (a weaker one dying faster) stands well above them.
    for (std::size_t j = 0; j < peaks.size(); ++j) {
        const double distance = std::fabs(positions[j] - positions[k]);
        if (j == k || peaks[j].magnitude <= peaks[k].magnitude || distance >= kSideLobeBins)
            continue;
        if (distance < kMainLobeBins ||
            peaks[k].magnitude < kSideLobeMargin * peaks[j].magnitude / (M_PI * distance))
            return true;
    }
    return false;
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
    // last, down to the smallest: a partial that dies several times faster than the
    // strongest one stands out only in a part about as long as it rings. Each adds the
    // partials not found yet. The parts halfway between add only modes close beside a
    // partial found: a faster one that a longer part blurs into its neighbour and a shorter
    // one cannot tell from it.
    bool between = false;
    for (uint32_t part = size;; part = std::max(part / 2, smallest), between = !between) {
        if (part == n) {
            if (part == smallest)
                break;
            continue;
        }
        const bool closeOnly = between && part != smallest;
        std::vector<double> partPositions;
        const std::vector<cPeak> partPeaks = FindPeaksOfPart(capture, fft, ringing.onset, part, partPositions);
        const double scale = static_cast<double>(n) / part;
        for (std::size_t q = 0; q < partPositions.size(); ++q) {
            const double bin = partPositions[q] * scale;
            bool same = false;
            bool near = false;
            for (double known : positions) {
                same = same || std::fabs(known - bin) < kMainLobeBins * scale;
                near = near || std::fabs(known - bin) < kSideLobeBins * scale;
            }
            if (same || (near && SideLobe(partPeaks, partPositions, q)) || (closeOnly && !near))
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

bool cAnalysis::AddNearEqual(const std::vector<double>& capture, const cFFT& fft, const cDecayFit::cRinging& ringing,
                             std::vector<cPeak>& peaks, std::vector<double>& positions)
{
    const auto reach = static_cast<std::ptrdiff_t>(kNearEqualHz / fft.m_binWidth);
    // Closer than the main lobe of the ring's own length, maxima are the ripple of one
    // partial, however fine the capture's bins.
    const double apart =
        kMainLobeBins * std::max(1.0, static_cast<double>(fft.m_fftSize) /
                                          static_cast<double>(std::max<std::size_t>(1, ringing.end - ringing.onset)));
    const auto last = static_cast<std::ptrdiff_t>(m_spectrum.size()) - 1;
    std::vector<cPeak> found;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        if (!m_mixed[k])
            continue;
        const cPeak& peak = peaks[k];
        const auto centre = static_cast<std::ptrdiff_t>(peak.bin);
        for (std::ptrdiff_t b = std::max<std::ptrdiff_t>(1, centre - reach); b <= std::min(last - 1, centre + reach); ++b) {
            const double m = m_spectrum[static_cast<std::size_t>(b)];
            if (!(m > m_spectrum[static_cast<std::size_t>(b - 1)] && m >= m_spectrum[static_cast<std::size_t>(b + 1)]) ||
                m < kNearEqual * peak.magnitude)
                continue;
            bool known = false;
            for (double position : positions)
                known = known || std::fabs(position - static_cast<double>(b)) < apart;
            for (const cPeak& other : found)
                known = known || std::fabs(static_cast<double>(other.bin) - static_cast<double>(b)) < apart;
            if (!known)
                found.push_back(cPeak{m, static_cast<uint32_t>(b)});
        }
    }
    if (found.empty())
        return false;
    const std::vector<double> foundPositions = m_refiner.Refine(capture, fft.m_window, m_spectrum, found);
    for (std::size_t q = 0; q < found.size(); ++q) {
        std::size_t at = peaks.size();
        while (at > 0 && positions[at - 1] > foundPositions[q])
            --at;
        peaks.insert(peaks.begin() + static_cast<std::ptrdiff_t>(at), found[q]);
        positions.insert(positions.begin() + static_cast<std::ptrdiff_t>(at), foundPositions[q]);
    }
    return true;
}

void cAnalysis::FindLowPeaks(const std::vector<double>& capture, const cFFT& fft, std::vector<cPeak>& peaks,
                            std::vector<double>& positions)
{
    const uint32_t n = fft.m_fftSize;
    const uint32_t firstTested = cPeakDetector(cPeakDetector::kDefaultSpan, 0.0).FirstTestedBin();
    uint32_t factor = 1;
    while (factor < kMostPadding && firstTested * fft.m_binWidth / factor > kLowestPartialHz)
        factor *= 2;
    if (factor == 1 || capture.size() < n)
        return;
    const uint32_t padded = n * factor;
    if (!m_paddedFft || m_paddedFft->m_fftSize != padded || m_paddedFft->m_sampleRate != fft.m_sampleRate) {
        m_paddedFft.reset();
        m_paddedFft = std::make_unique<cFFT>(fft.m_sampleRate, padded);
        m_paddedFft->SetWindow(cFFT::Rectangular);
    }
    m_padded.assign(padded, 0.0);
    for (uint32_t i = 0; i < n; ++i)
        m_padded[i] = static_cast<double>(fft.m_window[i]) * capture[i];
    m_paddedFft->ComputeSpectrum(m_padded, m_paddedSpectrum);
    std::size_t at = 0;
    for (const cPeak& peak : FindPeaks(m_paddedSpectrum)) {
        const double bin = static_cast<double>(peak.bin) / factor;
        if (bin >= firstTested)
            break;
        bool found = false;
        for (double known : positions)
            found = found || std::fabs(known - bin) < kSideLobeBins;
        if (found)
            continue;
        const auto nearest = static_cast<uint32_t>(std::round(bin));
        peaks.insert(peaks.begin() + static_cast<std::ptrdiff_t>(at), cPeak{m_spectrum[nearest], nearest});
        positions.insert(positions.begin() + static_cast<std::ptrdiff_t>(at), bin);
        ++at;
    }
}

void cAnalysis::Run(const std::vector<double>& capture, cFFT& fft, const cNoteTable& notes)
{
    fft.ComputeSpectrum(capture, m_spectrum);
    std::vector<cPeak> peaks;
    std::vector<cDecayFit::cRing> rings;
    if (!m_fineFrequency) {
        peaks = FindPeaks(m_spectrum);
        for (const cPeak& peak : peaks) {
            rings.emplace_back();
            rings.back().frequency = peak.bin * fft.m_binWidth;
        }
    } else if (!m_spectrum.empty()) {
        const cDecayFit::cRinging ringing = cDecayFit::Ringing(capture, fft.m_fftSize);
        std::vector<double> positions;
        FindRinging(capture, fft, ringing, peaks, positions);
        FindLowPeaks(capture, fft, peaks, positions);
        std::vector<cPeak> found = peaks;
        FitDecays(capture, ringing, fft.m_sampleRate, fft.m_binWidth, peaks, positions, rings);
        if (AddNearEqual(capture, fft, ringing, found, positions)) {
            peaks = found;
            FitDecays(capture, ringing, fft.m_sampleRate, fft.m_binWidth, peaks, positions, rings);
        }
    }
    Name(peaks, rings, notes);
    m_humHz = 0.0;
    m_warnings.clear();
    if (!m_spectrum.empty())
        Judge(capture, fft.m_fftSize, fft.m_sampleRate, fft.m_binWidth, notes);
}

void cAnalysis::RunProvisional(const std::vector<double>& start, const cFFT& fft, const cNoteTable& notes)
{
    m_spectrum.clear();
    m_partials.clear();
    m_humHz = 0.0;
    m_warnings.clear();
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

    std::vector<cDecayFit::cRing> rings;
    const double binWidth = static_cast<double>(fft.m_sampleRate) / kProvisionalLength;
    FitDecays(start, ringing, fft.m_sampleRate, binWidth, peaks, positions, rings);
    Name(peaks, rings, notes);
    Judge(start, start.size(), fft.m_sampleRate, binWidth, notes);
}

void cAnalysis::FitDecays(const std::vector<double>& capture, const cDecayFit::cRinging& ringing,
                          double rate, double binWidth, std::vector<cPeak>& peaks,
                          const std::vector<double>& positions, std::vector<cDecayFit::cRing>& rings)
{
    const std::size_t count = positions.size();
    rings.assign(count, cDecayFit::cRing{});
    for (std::size_t k = 0; k < count; ++k) {
        rings[k].frequency = positions[k] * binWidth;
        // Where the ring cannot be read, the maximum of the transform stands: within a bin.
        rings[k].uncertaintyCents = Cents(rings[k].frequency + binWidth, rings[k].frequency);
    }
    // The strongest row of each group closer together than kCloseModesHz reads the group.
    auto closest = [&](std::size_t k) {
        std::size_t group = k;
        for (std::size_t j = 0; j < count; ++j) {
            if (std::fabs(positions[j] - positions[k]) * binWidth < kCloseModesHz &&
                peaks[j].magnitude > peaks[group].magnitude)
                group = j;
        }
        return group;
    };
    // The nearest other component, leaving out the rows of the group when `group`: another
    // partial, the partial's own image at -f (and at the rate's other side), a constant
    // offset at 0 Hz.
    auto separation = [&](std::size_t k, bool group) {
        const double frequency = rings[k].frequency;
        double nearest = std::min(frequency, rate - 2.0 * frequency);
        for (std::size_t j = 0; j < count; ++j) {
            const double distance = std::fabs(positions[j] - positions[k]) * binWidth;
            if (j != k && (!group || distance >= kCloseModesHz))
                nearest = std::min(nearest, distance);
        }
        return nearest;
    };
    // A ring that no model follows, read in a band that holds other rows' modes too, is
    // their mixture and names none of them: the row's own maximum of the transform stands.
    // Where the mixture's interval holds the truth, so does the row's: it reaches that far.
    auto take = [&](std::size_t k, const cDecayFit::cRing& ring) {
        if (!ring.mixed || !(separation(k, false) < kCloseModesHz)) {
            rings[k] = ring;
            return true;
        }
        const double reach = std::fabs(Cents(ring.frequency, rings[k].frequency)) + ring.uncertaintyCents;
        rings[k].uncertaintyCents = std::max(rings[k].uncertaintyCents, reach);
        return false;
    };
    std::vector<bool> read(count, false);
    m_mixed.assign(count, false);
    for (std::size_t k = 0; k < count; ++k) {
        cDecayFit::cRing ring;
        if (closest(k) == k && m_fit.Read(capture, ringing, rate, rings[k].frequency, separation(k, true), ring)) {
            read[k] = take(k, ring);
            m_mixed[k] = ring.mixed;
        }
    }
    // The other rows of a group: the weaker mode where the group's fit resolves one, else
    // each read in a band of its own.
    std::vector<bool> keep(count, true);
    std::vector<bool> weakerTaken(count, false);
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t k = closest(j);
        if (k == j)
            continue;
        cDecayFit::cRing ring;
        if (read[k] && rings[k].weakerHz > 0.0) {
            keep[j] = !weakerTaken[k];
            ring.frequency = rings[k].weakerHz;
            ring.decaySeconds = rings[k].weakerDecaySeconds;
            ring.uncertaintyCents = rings[k].weakerUncertaintyCents;
            rings[j] = ring;
            weakerTaken[k] = true;
        } else if (m_fit.Read(capture, ringing, rate, rings[j].frequency, separation(j, false), ring)) {
            take(j, ring);
        }
    }
    std::vector<cPeak> keptPeaks;
    std::vector<cDecayFit::cRing> keptRings;
    for (std::size_t k = 0; k < count; ++k) {
        if (keep[k]) {
            keptPeaks.push_back(peaks[k]);
            keptRings.push_back(rings[k]);
        }
    }
    // A weaker mode the transform did not show as a peak of its own gets its own row.
    for (std::size_t k = 0; k < count; ++k) {
        if (!read[k] || !(rings[k].weakerHz > 0.0) || weakerTaken[k])
            continue;
        cDecayFit::cRing weaker;
        weaker.frequency = rings[k].weakerHz;
        weaker.decaySeconds = rings[k].weakerDecaySeconds;
        weaker.uncertaintyCents = rings[k].weakerUncertaintyCents;
        const auto bin = static_cast<uint32_t>(std::min(std::max(std::round(weaker.frequency / binWidth), 0.0),
                                                        static_cast<double>(m_spectrum.size() - 1)));
        std::size_t at = keptRings.size();
        while (at > 0 && keptRings[at - 1].frequency > weaker.frequency)
            --at;
        keptPeaks.insert(keptPeaks.begin() + static_cast<std::ptrdiff_t>(at), cPeak{m_spectrum[bin], bin});
        keptRings.insert(keptRings.begin() + static_cast<std::ptrdiff_t>(at), weaker);
    }
    peaks.swap(keptPeaks);
    rings.swap(keptRings);
}

void cAnalysis::Name(const std::vector<cPeak>& peaks, const std::vector<cDecayFit::cRing>& rings,
                     const cNoteTable& notes)
{
    m_partials.clear();
    // Without a correction, the frequencies stay the very bits they were read as.
    const double clock = 1.0 + m_clockPpm * 1e-6;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        cPartial partial;
        partial.peak = peaks[k];
        partial.frequency = m_clockPpm != 0.0 ? rings[k].frequency * clock : rings[k].frequency;
        partial.decaySeconds = rings[k].decaySeconds;
        partial.uncertaintyCents = rings[k].uncertaintyCents;
        partial.beatHz = m_clockPpm != 0.0 ? rings[k].beatHz * clock : rings[k].beatHz;
        partial.glideCents = rings[k].glideCents;
        Label(partial, notes);
        m_partials.push_back(std::move(partial));
    }
}

void cAnalysis::Label(cPartial& partial, const cNoteTable& notes) const
{
    // Against a target the partials above C8 count: name them as the ones below.
    partial.note = m_targetRatios.empty() && !(m_intendedNote > 0.0) ? notes.NearestNote(partial.frequency)
                                                                   : notes.NearestAudibleNote(partial.frequency);
    partial.cents = notes.Cents(partial.frequency, partial.note);
    partial.noteText = partial.note.name;
    partial.frequencyText = Format("%4.2f Hz", partial.frequency);
    partial.centText = Format("%+2.2f Cent", partial.cents);
}

void cAnalysis::Judge(const std::vector<double>& capture, std::size_t n, double rate, double binWidth,
                      const cNoteTable& notes)
{
    n = std::min(n, capture.size());
    const Parts parts = PartsOf(capture, n, rate);
    double loudest = 0.0;
    for (double mains : kMains) {
        double level = 0.0;
        for (int k = 1; k <= kScannedHarmonics; ++k) {
            if (std::fmod(k * mains, 300.0) != 0.0)
                level += Steady(capture, parts, k * mains, rate);
        }
        if (level > loudest) {
            loudest = level;
            m_humHz = mains;
        }
    }
    if (m_humHz > 0.0) {
        for (cPartial& partial : m_partials) {
            const double k = std::round(partial.frequency / m_humHz);
            partial.hum = k >= 1.0 && k <= kHumHarmonics &&
                          std::fabs(partial.frequency - k * m_humHz) <= kMainsDrift * partial.frequency + binWidth &&
                          Steady(capture, parts, partial.frequency, rate) > 0.0;
        }
    }
    // The bar's partials as at the reference temperature, once the hum is told by the
    // frequencies the room had: the mains is no bar.
    if (m_temperatureCents != 0.0) {
        const double warmth = std::exp2(m_temperatureCents / 1200.0);
        for (cPartial& partial : m_partials) {
            if (partial.hum)
                continue;
            partial.frequency *= warmth;
            partial.beatHz *= warmth;
            Label(partial, notes);
        }
    }
    if (!m_barModes.empty())
        cModeNames::Name(m_barModes, m_barEOverGMeasured, notes, m_intendedNote, m_partials);
    cTuningTarget::Assign(m_targetRatios, notes, m_partials, m_intendedNote);
    Warn(Clipped(capture, n), notes);
}

void cAnalysis::Warn(bool clipped, const cNoteTable& notes)
{
    m_warnings.clear();
    if (clipped)
        m_warnings.push_back({"clipped", "\u00dcbersteuert \u2013 Eingangspegel verringern"});

    // A tone with a fitted decay is a partial of something struck; without fine frequency
    // no tone has one, and every tone but the hum counts.
    bool fitted = false;
    for (const cPartial& p : m_partials)
        fitted = fitted || (!p.hum && p.decaySeconds > 0.0);
    auto decaying = [fitted](const cPartial& p) { return !p.hum && (p.decaySeconds > 0.0 || !fitted); };

    // Another note or another bar struck: the fundamental, where the bar's should be, is
    // missing or lies beyond the window. A weak overtone missing is no reason: the hint
    // tunes the partials it has.
    if (m_intendedNote > 0.0) {
        const std::string note = notes.NearestNote(m_intendedNote).name;
        // Within an octave of the note: any tone within the window, the strongest decaying
        // one, the nearest one.
        const cPartial* within = nullptr;
        const cPartial* strongest = nullptr;
        const cPartial* nearest = nullptr;
        for (const cPartial& p : m_partials) {
            const double distance = std::fabs(Cents(p.frequency, m_intendedNote));
            if (p.hum || !(distance < 1200.0))
                continue;
            if (distance <= cTuningTarget::kIntendedWindow)
                within = &p;
            // A corner strike may twist the bar louder than it bends: no other note for that.
            const bool ownMode = p.mode.kind == cBarMode::Torsion || p.mode.kind == cBarMode::Lateral;
            if (decaying(p) && !ownMode && (!strongest || p.peak.magnitude > strongest->peak.magnitude))
                strongest = &p;
            if (!nearest || distance < std::fabs(Cents(nearest->frequency, m_intendedNote)))
                nearest = &p;
        }
        const cPartial* off = nullptr;
        if (strongest && std::fabs(Cents(strongest->frequency, m_intendedNote)) > cTuningTarget::kIntendedWindow)
            off = strongest;
        else if (!within)
            off = nearest;
        if (off) {
            const double cents = Cents(off->frequency, m_intendedNote);
            m_warnings.push_back({"far", "Der stärkste Ton liegt " + Format("%.0f", std::fabs(cents)) + " Cent " +
                                             (cents > 0.0 ? "über " : "unter ") + "dem Sollton " + note +
                                             " \u2013 falscher Ton oder falscher Stab angeschlagen?"});
        } else if (!within) {
            m_warnings.push_back({"far", "Kein Ton innerhalb 300 Cent um den Sollton " + note +
                                             " \u2013 falscher Ton oder falscher Stab angeschlagen?"});
        }
    }

    // Of each target's partial (without an intended note, of the first partial), the
    // strongest other tone near the target, if it is not much weaker.
    const auto firstOfBar =
        std::find_if(m_partials.begin(), m_partials.end(), [](const cPartial& p) { return !p.hum; });
    for (auto row = m_partials.begin(); row != m_partials.end(); ++row) {
        const cPartial& taken = *row;
        if (taken.hum || (m_intendedNote > 0.0 ? taken.targetRatio == 0.0 : row != firstOfBar))
            continue;
        const double target =
            m_intendedNote > 0.0 ? taken.targetFrequency : notes.NearestNote(taken.frequency).frequency;
        const cPartial* second = nullptr;
        for (const cPartial& p : m_partials) {
            // The bar's own twisting or sideways mode is no neighbour ringing along.
            const bool ownMode = p.mode.kind == cBarMode::Torsion || p.mode.kind == cBarMode::Lateral;
            if (&p == &taken || p.hum || ownMode || !(std::fabs(Cents(p.frequency, target)) <= kSecondToneWindow) ||
                !(p.peak.magnitude >= taken.peak.magnitude * Decibels(-kSecondToneDb)))
                continue;
            if (!second || p.peak.magnitude > second->peak.magnitude)
                second = &p;
        }
        if (second) {
            m_warnings.push_back({"second-tone", Format("Zweiter Ton bei %.1f Hz", second->frequency) +
                                                     " \u2013 klingt ein Nachbarstab mit?"});
            break;
        }
    }

    if (m_humHz > 0.0)
        m_warnings.push_back({"hum", Format("Netzbrummen bei %.0f Hz", m_humHz)});
    if (m_intendedNote > 0.0 && !m_fineFrequency)
        m_warnings.push_back({"coarse", "Frequenz verfeinern einschalten \u2013 ohne sie kein Schnitt"});
    const cWarning uncertain = Uncertain(m_partials, m_intendedNote);
    if (!uncertain.code.empty())
        m_warnings.push_back(uncertain);
}

const cPartial* cAnalysis::Shown(const std::vector<cPartial>& partials, double intendedNote)
{
    const cPartial* shown = nullptr;
    for (const cPartial& p : partials) {
        if (intendedNote > 0.0 ? p.targetRatio == 1.0 : !p.hum && !shown)
            shown = &p;
    }
    return shown;
}

cWarning cAnalysis::Uncertain(const std::vector<cPartial>& partials, double intendedNote)
{
    const cPartial* shown = Shown(partials, intendedNote);
    double largest = 0.0;
    for (const cPartial& p : partials) {
        if (&p == shown || p.targetRatio != 0.0)
            largest = std::max(largest, p.uncertaintyCents);
    }
    if (!(largest > kUncertainCents))
        return {};
    return {"uncertain", "Messung unsicher (\u00b1 " + Format("%.2f", largest) +
                             " Cent) \u2013 Mikrofon n\u00e4her an den Stab, Raumhall meiden"};
}
