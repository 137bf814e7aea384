// The fast spectrum and peak search beside their literal forms, and the transform beside
// FFTW's complex double transform of the same size.
#include "dsp/FFT.h"
#include "dsp/Oracle.h"
#include "dsp/PeakDetector.h"
#include "dsp/Signals.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>

namespace {

std::vector<double> Capture(std::size_t n)
{
    return signals::Make(signals::Kind::StruckBar, n);
}

std::vector<std::complex<double>> ComplexInput(std::size_t n)
{
    const std::vector<double> x = Capture(n);
    return {x.begin(), x.end()};
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);
}

void BM_Transform(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    const auto input = ComplexInput(n);
    auto data = input;
    for (auto _ : state) {
        state.PauseTiming();
        data = input;
        state.ResumeTiming();
        fft.Transform(data);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_Transform)->Apply(Sizes);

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

void BM_TransformFftwEstimate(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    const auto input = ComplexInput(static_cast<std::size_t>(n));
    auto* data = fftw_alloc_complex(static_cast<std::size_t>(n));
    // Planning is not measured.
    fftw_plan plan = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(data, input.data(), sizeof(fftw_complex) * static_cast<std::size_t>(n));
        state.ResumeTiming();
        fftw_execute(plan);
        benchmark::DoNotOptimize(data);
    }
    fftw_destroy_plan(plan);
    fftw_free(data);
}
BENCHMARK(BM_TransformFftwEstimate)->Apply(Sizes);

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

// One capture from samples to peaks: window, transform, magnitudes, peak search.
void BM_Analysis(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const std::vector<double> capture = Capture(n);
    std::vector<double> spectrum;
    for (auto _ : state) {
        fft.ComputeSpectrum(capture, spectrum);
        benchmark::DoNotOptimize(cPeakDetector(128, 4.0).FindPeaks(spectrum));
    }
}
BENCHMARK(BM_Analysis)->Apply(Sizes);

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

} // namespace
