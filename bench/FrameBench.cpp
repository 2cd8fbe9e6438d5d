// One played frame with the minimal systems and no frame-rate limit: the cost of the frame
// chain itself (events, sync points, tasks on the workers, the end-of-frame waits), and the
// heap allocations a frame makes once warm, which should be none.
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Support/TempEngineFolders.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>

namespace
{
// One engine for every run of the benchmark: a window per run would cost more than frames.
// Its save folder and data folders go to temporary folders, which outlive it.
OrvaneEngine::Orvane* PlayingEngine()
{
    static const OrvaneTest::TempEngineFolders folders;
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

// The shared engine, or null after marking the run skipped.
OrvaneEngine::Orvane* EngineOrSkip(benchmark::State& state)
{
    OrvaneEngine::Orvane* engine = PlayingEngine();
    if (!engine)
        state.SkipWithError("no window (run under Xvfb)");
    return engine;
}

// Runs one tick per iteration, calling watch after each, and reports the heap allocations
// per tick under counter.
template <typename Watch>
void TimeTicks(benchmark::State& state, OrvaneEngine::Orvane& engine, const char* counter, Watch watch)
{
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
    {
        engine.RunEngine();
        watch();
    }
    const long long allocations = BenchAllocations::Now() - before;
    state.counters[counter] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["workers"] = engine.GetScheduler().GetNumOfThreads();
}
}

static void BM_PlayedFrame(benchmark::State& state)
{
    if (OrvaneEngine::Orvane* engine = EngineOrSkip(state))
        TimeTicks(state, *engine, "allocs/frame", [] {});
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The editor view's tick, unpaced as a host loop may run it: it must neither allocate nor
// pile up sleep tasks, however many ticks come.
static void BM_EditorTick(benchmark::State& state)
{
    OrvaneEngine::Orvane* engine = EngineOrSkip(state);
    if (!engine)
        return;
    engine->StopGame();
    for (int i = 0; i < 200; ++i)
        engine->RunEngine();
    unsigned most = 0;
    TimeTicks(state, *engine, "allocs/tick", [&] { most = std::max(most, engine->GetEditorSleepCount()); });
    state.counters["most sleeps queued"] = most;
    engine->StartGame();
}
BENCHMARK(BM_EditorTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
