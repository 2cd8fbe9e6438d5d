// One played frame with the minimal systems and no frame-rate limit: the cost of the frame
// chain itself (events, sync points, tasks on the workers, the end-of-frame waits), and the
// heap allocations a frame makes once warm, which should be none.
#include "Core/Orvane.h"
#include "Core/Window.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
// One engine for every run of the benchmark: a window per run would cost more than frames.
OrvaneEngine::Orvane* PlayingEngine()
{
    static Window window(nullptr, 0, 800, 600);
    static OrvaneEngine::Orvane engine(&window);
    static const bool started = [] {
        if (!engine.StartEngine(false))
            return false;
        engine.SetUpEngine();
        engine.GetGameObjectFactory().MakeFactories();
        engine.GetFRC().SetFrameRate(1000000); // the limiter never sleeps
        engine.StartGame();
        for (int i = 0; i < 200; ++i) // warm the event and task pools
            engine.RunEngine();
        return true;
    }();
    return started ? &engine : nullptr;
}
}

static void BM_PlayedFrame(benchmark::State& state)
{
    OrvaneEngine::Orvane* playing = PlayingEngine();
    if (!playing)
    {
        state.SkipWithError("no window (run under Xvfb)");
        return;
    }
    OrvaneEngine::Orvane& engine = *playing;

    const unsigned long long before = OrvaneBench::Allocations();
    for (auto _ : state)
        engine.RunEngine();
    const unsigned long long allocations = OrvaneBench::Allocations() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["workers"] = engine.GetScheduler().GetNumOfThreads();
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
