// One strike through the main window: the tick that takes the capture, analyses it and
// fills plots and table, and the repaint of both plots it asks for, beside the analysis
// of the same capture alone. The CPU column is the cost; the wall time also holds the wait
// for the toolkit's next frame. Needs an X display: xvfb-run -a build/bench/cycle_bench
#include "app/Main.h"
#include "app/MenuId.h"
#include "audio/AudioRecorder.h"
#include "dsp/FFT.h"
#include "dsp/NoteTable.h"
#include "dsp/Signals.h"
#include "plot/Plot.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>

namespace {

int MenuItemOfSize(int64_t n)
{
    int id = MenuFftSizeFirst;
    while (FftSizeOfItem(id) < n)
        ++id;
    return id;
}

void BM_StrikeThroughTheWindow(benchmark::State& state)
{
    auto* main = new cMain();
    main->SetSize(1024, 768);
    main->Show();
    wxCommandEvent size(wxEVT_MENU, MenuItemOfSize(state.range(0)));
    main->ProcessWindowEvent(size);
    // The benchmark runs the ticks itself.
    main->m_timer->Stop();
    int paints = 0;
    for (cPlot* plot : {main->m_liveAudioPlot, main->m_fftPlot})
        plot->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) { ++paints; event.Skip(); });
    for (int i = 0; i < 50; ++i)
        wxTheApp->Yield(true);
    wxEventLoop loop;
    wxEventLoopActivator activate(&loop);

    const std::vector<double> capture =
        signals::Make(signals::Kind::StruckBar, static_cast<std::size_t>(state.range(0)));
    double tickMs = 0.0;
    for (auto _ : state) {
        main->m_recorder->PutCapture(capture);
        wxTimerEvent tick(*main->m_timer);
        const auto t0 = std::chrono::steady_clock::now();
        main->OnTimer(tick);
        const auto t1 = std::chrono::steady_clock::now();
        paints = 0;
        // Waiting blocks, so that the time the toolkit waits for its next frame is not
        // counted as work.
        while (paints < 2)
            loop.Dispatch();
        tickMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    state.counters["tick_ms"] = tickMs / static_cast<double>(state.iterations());
    main->Destroy();
    for (int i = 0; i < 50; ++i)
        wxTheApp->Yield(true);
}
BENCHMARK(BM_StrikeThroughTheWindow)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);

void BM_AnalysisAlone(benchmark::State& state)
{
    const auto n = static_cast<uint32_t>(state.range(0));
    cFFT fft(48000, n);
    fft.SetWindow(cFFT::Hann);
    const cNoteTable notes(442.0);
    const std::vector<double> capture = signals::Make(signals::Kind::StruckBar, n);
    cAnalysis analysis;
    for (auto _ : state)
        analysis.Run(capture, fft, notes);
}
BENCHMARK(BM_AnalysisAlone)->Arg(65536)->Arg(1048576)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no X display: run under xvfb-run -a\n");
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
