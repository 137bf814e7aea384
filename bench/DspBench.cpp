// The fast spectrum and peak search beside their literal forms, and the transform beside
// FFTW's complex double transform of the same size; the bar model and the grinding hint, which
// run at every strike.
#include "dsp/Analysis.h"
#include "dsp/BarHint.h"
#include "dsp/DecayFit.h"
#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/PeakDetector.h"
#include "dsp/PeakRefiner.h"
#include "dsp/Signals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Gives the struck-bar signal to the transform, spectrum, peak search and analysis benchmarks, so
// that a fast form and its literal form are timed on the same kind of input.
std::vector<double> Capture(std::size_t n)
{
    return signals::Make(signals::Kind::StruckBar, n);
}

// The range constructor turns each real sample into a complex value with imaginary part zero,
// which is the form the transforms below take and overwrite.
std::vector<std::complex<double>> ComplexInput(std::size_t n)
{
    const std::vector<double> x = Capture(n);
    return {x.begin(), x.end()};
}

// The sizes are 2^16 and 2^20 points. Work of order n log n grows between them by 16 * 20 / 16 =
// 20 times, quadratic work by 256 times, so the two rows of a benchmark also show how its cost
// scales.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);
}

// Times the transform alone: the cFFT and whatever its constructor prepares lie before the loop.
// The transform overwrites its argument, so each iteration has to start from a fresh copy of the
// input, or it would transform the result of the iteration before.
void BM_Transform(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    const auto input = ComplexInput(n);
    // The first copy gives data its full size, so the assignments in the loop can reuse that
    // storage.
    auto data = input;
    for (auto _ : state) {
        // The copy moves 16 bytes per point, 16 MiB at the larger size, and is kept out of the
        // measured time.
        state.PauseTiming();
        data = input;
        state.ResumeTiming();
        fft.Transform(data);
        // Marks the result as used, so that the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_Transform)->Apply(Sizes);

// The same loop as BM_Transform around the literal form, with the copy again outside the clock, so
// the two rows can be compared directly.
void BM_TransformLiteral(benchmark::State& state)
{
    const auto input = ComplexInput(static_cast<std::size_t>(state.range(0)));
    auto data = input;
    for (auto _ : state) {
        state.PauseTiming();
        data = input;
        state.ResumeTiming();
        oracle::Transform(data);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_TransformLiteral)->Apply(Sizes);

// FFTW's forward transform is unnormalised: the rms of the data grows by sqrt(n), 256 times at
// 65536. Without the fresh copy in each iteration, the repeated in-place runs would overflow a
// double after about 128 of them.
void BM_TransformFftwEstimate(benchmark::State& state)
{
    // FFTW's basic planner takes the size as an int; 1048576 fits easily.
    const auto n = static_cast<int>(state.range(0));
    const auto input = ComplexInput(static_cast<std::size_t>(n));
    // FFTW's own allocator aligns the buffer for its vector code. The plan is made for this very
    // pointer, as both input and output, so the buffer must stay in place until the last execute.
    auto* data = fftw_alloc_complex(static_cast<std::size_t>(n));
    // Planning is not measured.
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        state.PauseTiming();
        // std::complex<double> and fftw_complex are both two doubles, real part first, so the
        // bytes can be copied as they are.
        std::memcpy(data, input.data(), sizeof(fftw_complex) * static_cast<std::size_t>(n));
        state.ResumeTiming();
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftw_destroy_plan(plan);
    // Memory from fftw_alloc_complex has to go back through fftw_free, not free or delete.
    fftw_free(data);
}
BENCHMARK(BM_TransformFftwEstimate)->Apply(Sizes);

// The capture is const and the result goes to a separate vector, so nothing has to be restored
// between iterations and the timer is never paused. Keeping out outside the loop lets later
// iterations reuse its storage.
void BM_ComputeSpectrum(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = Capture(n);
    std::vector<double> out;
    for (auto _ : state) {
        fft.ComputeSpectrum(capture, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComputeSpectrum)->Apply(Sizes);

// The cFFT serves here as the source of the window table, so the literal spectrum weights its
// samples just as the fast one does. The oracle returns its result by value, which makes the
// creation of that vector part of the measured time.
void BM_ComputeSpectrumLiteral(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = Capture(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::Spectrum(fft.m_window, capture, n));
}
BENCHMARK(BM_ComputeSpectrumLiteral)->Apply(Sizes);

// Prepares the input of the two peak searches before their timing starts, so that their rows hold
// no transform time.
std::vector<double> Spectrum(uint32_t n)
{
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    std::vector<double> out;
    fft.ComputeSpectrum(Capture(n), out);
    return out;
}

void BM_FindPeaks(benchmark::State& state)
{
    const std::vector<double> spectrum = Spectrum(static_cast<uint32_t>(state.range(0)));
    // The literal search below is given the same 128 and 4.0; a change here has to be made there
    // too, or the two rows no longer time the same search.
    const cPeakDetector detector(128, 4.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.FindPeaks(spectrum));
}
BENCHMARK(BM_FindPeaks)->Apply(Sizes);

void BM_FindPeaksLiteral(benchmark::State& state)
{
    const std::vector<double> spectrum = Spectrum(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(oracle::FindPeaks(spectrum, 128, 4.0));
}
BENCHMARK(BM_FindPeaksLiteral)->Apply(Sizes);

// One capture from samples to named partials: window, transform, magnitudes, peak search,
// notes and texts.
void BM_Analysis(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = Capture(n);
    // Like the transform and the note table, the analysis object is made once and used again in
    // each iteration, so constructing it is not part of the time.
    cAnalysis analysis;
    for (auto _ : state) {
        analysis.Run(capture, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}
BENCHMARK(BM_Analysis)->Apply(Sizes);

// Eight partials, each dying away, a few hundred bins apart at the smaller size.
std::vector<double> EightPartials(std::size_t n)
{
    // Partial p sounds at 331.7 * p * p Hz, from 331.7 Hz up to 21228.8 Hz for p = 8, which is
    // still below the 24000 Hz limit of the sample rate. It starts at amplitude 1 / (4p) and falls
    // by a factor e in 1 / p seconds. The starting amplitudes add up to about 0.68, so the sum
    // stays inside -1 .. 1.
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        double v = 0.0;
        for (int p = 1; p <= 8; ++p)
            v += std::exp(-t * p) * std::sin(2.0 * M_PI * 331.7 * p * p * t) / (4 * p);
        x[i] = signals::Quantise(v);
    }
    return x;
}

// Placing the peaks of such a capture between the bins, beside the analysis it refines.
void BM_RefineEightPeaks(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = EightPartials(n);
    std::vector<double> spectrum;
    fft.ComputeSpectrum(capture, spectrum);
    // Found once before the loop: the peaks are an input of the refinement, and their search has
    // its own benchmark.
    const std::vector<cPeak> peaks = cPeakDetector(128, 4.0).FindPeaks(spectrum);
    // The time depends on how many peaks are refined, so another count would give a figure for
    // different work. After SkipWithError the loop below runs no iteration and the row shows the
    // message in place of a time.
    if (peaks.size() != 8)
        state.SkipWithError("the capture does not give eight peaks");
    cPeakRefiner refiner;
    for (auto _ : state)
        benchmark::DoNotOptimize(refiner.Refine(capture, fft.m_window, spectrum, peaks));
}
BENCHMARK(BM_RefineEightPeaks)->Apply(Sizes);

// The analysis without the fine flag set, on the capture that the refinement and the fine
// benchmarks use, as the base to compare them with.
void BM_AnalysisOfEightPartials(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = EightPartials(n);
    cAnalysis analysis;
    for (auto _ : state) {
        analysis.Run(capture, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}
BENCHMARK(BM_AnalysisOfEightPartials)->Apply(Sizes);

// Reading each partial of such a capture from its ring, beside the analysis above: the
// frequencies and the separations are those the fine analysis hands the reading.
void BM_ReadEightPartials(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = EightPartials(n);
    // One fine analysis before the timing supplies the frequencies, so the readings below start
    // from analysed values and not from the exact ones of the formula.
    cAnalysis analysis;
    analysis.m_fineFrequency = true;
    analysis.Run(capture, fft, cNoteTable(442.0));
    std::vector<double> frequencies;
    for (const cPartial& partial : analysis.m_partials) {
        // A decay time above zero marks a partial whose ring was fitted; the others are left out,
        // and the count of eight is checked afterwards.
        if (partial.decaySeconds > 0.0)
            frequencies.push_back(partial.frequency);
    }
    if (frequencies.size() != 8)
        state.SkipWithError("the capture does not give eight fitted partials");
    // Worked out once per capture and shared by the readings of its partials, so it stays outside
    // the loop.
    const cDecayFit::cRinging ringing = cDecayFit::Ringing(capture, n);
    cDecayFit fit;
    for (auto _ : state) {
        for (std::size_t k = 0; k < frequencies.size(); ++k) {
            // The starting value is the distance to zero frequency or to the partial's own mirror
            // image at 48000 - f, whichever is smaller; the inner loop then lowers it to the
            // nearest other partial. At 331.7 Hz it stays 331.7, as the next partial is 995.1 Hz
            // away. At 21228.8 Hz the image is 5542.4 Hz away and the partial at 16253.3 Hz is
            // nearer, which gives 4975.5.
            double separation = std::min(frequencies[k], 48000.0 - 2.0 * frequencies[k]);
            for (std::size_t j = 0; j < frequencies.size(); ++j) {
                if (j != k)
                    separation = std::min(separation, std::fabs(frequencies[j] - frequencies[k]));
            }
            cDecayFit::cRing ring;
            benchmark::DoNotOptimize(fit.Read(capture, ringing, 48000.0, frequencies[k], separation, ring));
        }
    }
}
BENCHMARK(BM_ReadEightPartials)->Apply(Sizes);

// The whole reading with fine frequency: the ringing part's peaks, their refinement and fits.
void BM_FineAnalysisOfEightPartials(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = EightPartials(n);
    cAnalysis analysis;
    // This flag is the whole difference from BM_AnalysisOfEightPartials, so the two rows give the
    // cost of fine frequency.
    analysis.m_fineFrequency = true;
    for (auto _ : state) {
        analysis.Run(capture, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}
BENCHMARK(BM_FineAnalysisOfEightPartials)->Apply(Sizes);

// A bar struck in a room (0.6 s of reverberation, its tail 10 dB below the direct sound) and
// heard with noise 60 dB down: the plain reading and the fine one, which is to stay within
// three times the plain one.
std::vector<double> RoomStrike(std::size_t n)
{
    signals::Scene scene;
    scene.modes = signals::BarModes(440.0, 1.2, 7);
    scene.roomSeconds = 0.6;
    scene.directDb = 10.0;
    scene.noiseDb = 60.0;
    return signals::Capture(scene, signals::Ring(scene, n), n);
}

// Holds the body of both room benchmarks, so that the flag is all that differs between them. The
// strike is made before the loop because building the room and the noise is not part of a reading.
void ReadRoomStrike(benchmark::State& state, bool fine)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = RoomStrike(n);
    cAnalysis analysis;
    analysis.m_fineFrequency = fine;
    for (auto _ : state) {
        analysis.Run(capture, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}

void BM_AnalysisOfRoomStrike(benchmark::State& state)
{
    ReadRoomStrike(state, false);
}
BENCHMARK(BM_AnalysisOfRoomStrike)->Apply(Sizes);

void BM_FineAnalysisOfRoomStrike(benchmark::State& state)
{
    ReadRoomStrike(state, true);
}
BENCHMARK(BM_FineAnalysisOfRoomStrike)->Apply(Sizes);

// The provisional reading of the same capture's start, beside the whole reading above: what
// the window spends between two ticks once 16384 samples after the strike have come.
void BM_ProvisionalAnalysisOfEightPartials(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = EightPartials(n);
    // The first n / 10 samples stand for the part before the strike. At 65536 this gives 6553 +
    // 16384 = 22937 samples, at 1048576 it gives 104857 + 16384 = 121241. The sum must not exceed
    // n, or the range would run past the end of the capture. The transform keeps the full size n.
    const std::vector<double> start(capture.begin(), capture.begin() + n / 10 + cAnalysis::kProvisionalLength);
    cAnalysis analysis;
    analysis.m_fineFrequency = true;
    for (auto _ : state) {
        analysis.RunProvisional(start, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}
BENCHMARK(BM_ProvisionalAnalysisOfEightPartials)->Apply(Sizes);

// Literal spectrum and literal peak search in a row, with the window and the search parameters of
// the fast benchmarks. It ends at the peaks: notes and texts are not made here.
void BM_AnalysisLiteral(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = Capture(n);
    for (auto _ : state) {
        const std::vector<double> spectrum = oracle::Spectrum(fft.m_window, capture, n);
        benchmark::DoNotOptimize(oracle::FindPeaks(spectrum, 128, 4.0));
    }
}
BENCHMARK(BM_AnalysisLiteral)->Apply(Sizes);

// The arched rosewood bar of the closed-loop test, 80 cents sharp with its overtones off.
cBarModel ArchedBar()
{
    // The profile pairs a position along the bar with its thickness there. It runs from 0 to
    // m_length and is symmetric, so the points at 50 and 410 are both 23.5, and it is thinnest,
    // 8.2, in the middle at 230.
    cBarModel bar;
    bar.m_length = 460.0;
    bar.m_width = 60.0;
    bar.m_density = 1082.0;
    bar.m_youngsModulus = 24e9;
    bar.m_eOverG = 6.0;
    bar.m_profile = {{0, 23.5}, {50, 23.5}, {100, 17.8}, {140, 12.7}, {180, 9.7}, {230, 8.2},
                     {280, 9.7}, {320, 12.7}, {360, 17.8}, {410, 23.5}, {460, 23.5}};
    return bar;
}

// The argument is the number handed to Solve, not an FFT size, which is why the benchmark has its
// own arguments and does not use Sizes.
void BM_BarModes(benchmark::State& state)
{
    const cBarModel bar = ArchedBar();
    for (auto _ : state)
        benchmark::DoNotOptimize(bar.Solve(static_cast<int>(state.range(0))).frequencies.data());
}
BENCHMARK(BM_BarModes)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_BarHint(benchmark::State& state)
{
    const cBarModel bar = ArchedBar();
    // The model's own solution takes the place of a measurement, so the bar and the frequencies
    // given to the hint agree with each other. It is solved before the loop and not counted.
    const std::vector<double> f = bar.Solve(3).frequencies;
    // 80 cents are a factor of 2^(80 / 1200) = 1.0473, so dividing the fundamental by it sets a
    // target note that the bar exceeds by just that much.
    const double note = f[0] / std::pow(2.0, 80.0 / 1200.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(cBarHint::Next(bar, f, {1.0, 4.0, 10.0}, note).cuts.data());
}
BENCHMARK(BM_BarHint)->Unit(benchmark::kMillisecond);

} // namespace
