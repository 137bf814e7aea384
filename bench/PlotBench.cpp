// Drawing a spectrum of the largest FFT size into a plot 1000 pixels wide. Needs an X
// display: xvfb-run -a build/bench/plot_bench
#include "dsp/Analysis.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "plot/PlotSeries.h"
#include "plot/Waterfall.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>

namespace {

// A noisy spectrum of `n` points on the axes of the spectrum plot.
cPlotSeries NoisySpectrum(int64_t n)
{
    std::vector<std::pair<double, double>> points;
    uint32_t noise = 1;
    for (int64_t k = 0; k < n; ++k) {
        noise = noise * 1664525u + 1013904223u;
        points.emplace_back(static_cast<double>(k) * 0.0457763671875, 0.001 + (noise >> 8) / 1677.7216);
    }
    cPlotSeries spectrum;
    spectrum.SetPoints(points);
    spectrum.m_xMin = 1.0;
    spectrum.m_xMax = 100000.0;
    return spectrum;
}

void BM_DrawSpectrum(benchmark::State& state)
{
    cPlotSeries spectrum = NoisySpectrum(state.range(0));
    wxBitmap bitmap(1050, 300, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        spectrum.Draw(dc, 50, 10, 1030, 270, true, true);
}
BENCHMARK(BM_DrawSpectrum)->Arg(32768)->Arg(524288)->Unit(benchmark::kMillisecond);

// Only the mapping onto pixels and the choice of vertices, without the stroking.
void BM_SpectrumVertices(benchmark::State& state)
{
    const cPlotSeries spectrum = NoisySpectrum(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(spectrum.Vertices(50, 10, 1030, 270, true, true));
}
BENCHMARK(BM_SpectrumVertices)->Arg(32768)->Arg(524288)->Unit(benchmark::kMillisecond);

// A bar's capture: three partials dying away in a little noise, 16-bit values.
std::vector<double> BarCapture(std::size_t n)
{
    std::vector<double> x(n);
    uint32_t noise = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        noise = noise * 1664525u + 1013904223u;
        double v = 1e-4 * ((noise >> 8) / 8388608.0 - 1.0);
        for (int p = 0; p < 3; ++p)
            v += std::exp(-t * (1.5 + 2.0 * p)) * std::sin(2.0 * M_PI * 525.6 * (1 + 3 * p) * t) / (2 + p);
        x[i] = std::round(v * 32768.0) / 32768.0;
    }
    return x;
}

// The waterfall of a capture as the window computes it once per capture: the sonogram,
// then its image for a plot area 1000 pixels wide ...
void BM_WaterfallOfCapture(benchmark::State& state)
{
    const std::vector<double> capture = BarCapture(static_cast<std::size_t>(state.range(0)));
    wxFrame frame(nullptr, wxID_ANY, "bench");
    auto* waterfall = new cWaterfall(&frame);
    const cPlot::Area area{50, 10, 1050, 270};
    for (auto _ : state) {
        waterfall->m_sonogram.Run(capture, 48000, cFFT::Hann);
        benchmark::DoNotOptimize(waterfall->LevelImage(area));
    }
}
BENCHMARK(BM_WaterfallOfCapture)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);

// ... and the analysis of the same capture, which it must not outweigh.
void BM_AnalysisOfCapture(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    const std::vector<double> capture = BarCapture(n);
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    cAnalysis analysis;
    for (auto _ : state) {
        analysis.Run(capture, fft, notes);
        benchmark::DoNotOptimize(analysis.m_partials.data());
    }
}
BENCHMARK(BM_AnalysisOfCapture)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
