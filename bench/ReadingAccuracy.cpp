// How exactly fine frequency reads struck bars: the synthetic marimba bars A2 .. B5 of the
// tests (signals::MarimbaBar) at each FFT size, read as fine frequency reads them now, as
// it read them before, by the maximum of the transform of the whole capture, and as the
// provisional reading reads the capture's first 16384 samples after the strike. Prints the
// tables of the README. Arguments: the room noise in dB below the fundamental (55), the window
// (0 rectangular, 1 hanning, 2 hamming; 1).
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/PeakDetector.h"
#include "dsp/PeakRefiner.h"
#include "dsp/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

struct Tally
{
    std::vector<double> cents[3];
    std::vector<double> decay;
    int inRange = 0;
    int found = 0;
    int strays = 0;
};

double Worst(const std::vector<double>& v)
{
    return v.empty() ? NAN : *std::max_element(v.begin(), v.end());
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Rows within three bins of a partial read it; the others are strays.
void Count(const signals::Bar& bar, const std::vector<double>& rows, const std::vector<double>& decays,
           double binWidth, Tally& tally)
{
    for (double row : rows) {
        bool near = false;
        for (const signals::Partial& p : bar.partials)
            near = near || std::fabs(row - p.frequency) <= 3.0 * binWidth;
        tally.strays += near ? 0 : 1;
    }
    for (int k = 0; k < 3; ++k) {
        const signals::Partial& p = bar.partials[static_cast<std::size_t>(k)];
        if (p.frequency <= cPeakDetector::kDefaultSpan * binWidth || p.frequency >= 20000.0)
            continue;
        ++tally.inRange;
        std::size_t best = rows.size();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (std::fabs(rows[r] - p.frequency) <= 3.0 * binWidth &&
                (best == rows.size() || std::fabs(rows[r] - p.frequency) < std::fabs(rows[best] - p.frequency)))
                best = r;
        }
        if (best == rows.size())
            continue;
        ++tally.found;
        tally.cents[k].push_back(std::fabs(1200.0 * std::log2(rows[best] / p.frequency)));
        if (!decays.empty() && decays[best] > 0.0)
            tally.decay.push_back(std::fabs(decays[best] * p.decay / std::log(1000.0) - 1.0));
    }
}

void Print(const char* name, uint32_t n, const Tally& t)
{
    std::printf("| %7u | %-6s | %3d of %3d | %3d |", n, name, t.found, t.inRange, t.strays);
    for (const std::vector<double>& c : t.cents) {
        if (c.empty())
            std::printf(" – |");
        else
            std::printf(" %.4f / %.4f |", Worst(c), Median(c));
    }
    if (t.decay.empty())
        std::printf(" |\n");
    else
        std::printf(" %.2f %% / %.2f %% |\n", 100.0 * Worst(t.decay), 100.0 * Median(t.decay));
}

} // namespace

int main(int argc, char** argv)
{
    const double noiseDb = argc > 1 ? std::atof(argv[1]) : 55.0;
    const int32_t window = argc > 2 ? std::atoi(argv[2]) : cFFT::Hann;
    std::printf("Bars A2 .. B5, noise %.0f dB below the fundamental, window %d; cents worst / median\n\n",
                noiseDb, window);
    std::printf("| FFT size | reading | partials found | stray rows | fundamental | 4x overtone | 10x overtone | decay time |\n");
    std::printf("|---:|---|---:|---:|---:|---:|---:|---:|\n");
    const cNoteTable notes(442.0);
    for (uint32_t n = 16384; n <= 1048576; n *= 4) {
        cFFT fft(48000, n);
        fft.SetWindow(window);
        Tally before, now, provisional;
        for (int note = 0; note <= 38; ++note) {
            const signals::Bar bar = signals::MarimbaBar(note, n, noiseDb, 100u + static_cast<uint32_t>(note));
            std::vector<double> spectrum;
            fft.ComputeSpectrum(bar.capture, spectrum);
            const std::vector<cPeak> peaks =
                cPeakDetector(cPeakDetector::kDefaultSpan, cPeakDetector::kDefaultFactor).FindPeaks(spectrum);
            cPeakRefiner refiner;
            std::vector<double> rows = refiner.Refine(bar.capture, fft.m_window, spectrum, peaks);
            for (double& row : rows)
                row *= fft.m_binWidth;
            Count(bar, rows, {}, fft.m_binWidth, before);

            cAnalysis analysis;
            analysis.m_fineFrequency = true;
            analysis.Run(bar.capture, fft, notes);
            rows.clear();
            std::vector<double> decays;
            for (const cPartial& partial : analysis.m_partials) {
                rows.push_back(partial.frequency);
                decays.push_back(partial.decaySeconds);
            }
            Count(bar, rows, decays, fft.m_binWidth, now);

            if (n / 10 + cAnalysis::kProvisionalLength < n) {
                const std::vector<double> start(bar.capture.begin(),
                                                bar.capture.begin() + n / 10 + cAnalysis::kProvisionalLength);
                analysis.RunProvisional(start, fft, notes);
                rows.clear();
                decays.clear();
                for (const cPartial& partial : analysis.m_partials) {
                    rows.push_back(partial.frequency);
                    decays.push_back(partial.decaySeconds);
                }
                Count(bar, rows, decays, fft.m_binWidth, provisional);
            }
        }
        Print("before", n, before);
        Print("now", n, now);
        if (provisional.inRange > 0)
            Print("early", n, provisional);
    }
    return 0;
}
