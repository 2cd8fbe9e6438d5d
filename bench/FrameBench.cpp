// One played frame with the minimal systems and no frame-rate limit: the cost of the frame
// chain itself (events, sync points, tasks on the workers, the end-of-frame waits), and the
// heap allocations a frame makes once warm, which should be none.
#include "Core/Orvane.h"
#include "Core/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<unsigned long long> g_allocations{0};
}

__attribute__((noinline)) void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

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

    const unsigned long long before = g_allocations.load();
    for (auto _ : state)
        engine.RunEngine();
    const unsigned long long allocations = g_allocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["workers"] = engine.GetScheduler().GetNumOfThreads();
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The editor view's tick, unpaced as a host loop may run it: it must neither allocate nor
// pile up sleep tasks, however many ticks come.
static void BM_EditorTick(benchmark::State& state)
{
    OrvaneEngine::Orvane* playing = PlayingEngine();
    if (!playing)
    {
        state.SkipWithError("no window (run under Xvfb)");
        return;
    }
    OrvaneEngine::Orvane& engine = *playing;
    engine.StopGame();
    for (int i = 0; i < 200; ++i)
        engine.RunEngine();

    const unsigned long long before = g_allocations.load();
    unsigned most = 0;
    for (auto _ : state)
    {
        engine.RunEngine();
        most = std::max(most, engine.GetEditorSleepCount());
    }
    const unsigned long long allocations = g_allocations.load() - before;
    state.counters["allocs/tick"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["most sleeps queued"] = most;
    state.counters["workers"] = engine.GetScheduler().GetNumOfThreads();
    engine.StartGame();
}
BENCHMARK(BM_EditorTick)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
