// Drawing a spectrum of the largest FFT size into a plot 1000 pixels wide. Needs an X
// display: xvfb-run -a build/bench/plot_bench
#include "plot/PlotSeries.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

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
