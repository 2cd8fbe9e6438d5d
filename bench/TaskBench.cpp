// Submitting and running small member-function tasks, beside a mutex-guarded deque of
// std::function drained by as many threads. Heap allocations are counted through the
// global operator new below; the queues' pages come from it too (through their pools).
#include "Platform/ThreadAffinity.h"
#include "System/Task/TaskScheduler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace
{
std::atomic<std::size_t> g_allocations{0};

void* Allocate(std::size_t size, std::size_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size);
    return p;
}

// Out of line, so the compiler does not pair an inlined operator new with free().
[[gnu::noinline]] void Free(void* p) noexcept
{
    std::free(p);
}
}

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = Allocate(size, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }

namespace
{
constexpr unsigned int kBatch = 256;

// The task body: a little arithmetic and a completion count.
struct Accumulator
{
    std::atomic<unsigned int> done{0};
    std::atomic<unsigned long long> sum{0};
    void Add(unsigned int value)
    {
        sum.fetch_add(value * 2654435761u, std::memory_order_relaxed);
        done.fetch_add(1, std::memory_order_release);
    }
};

void WaitFor(const Accumulator& accumulator, unsigned int count)
{
    while (accumulator.done.load(std::memory_order_acquire) < count)
        std::this_thread::yield();
}

// The argument is the worker count; 0 takes the engine's default (ORVANE_WORKER_THREADS).
unsigned int Workers(const benchmark::State& state)
{
    const auto workers = static_cast<unsigned int>(state.range(0));
    return workers ? workers : OrvaneEngine::TaskScheduler::GetDefaultNumOfThreads();
}

// The baseline's threads sit where the scheduler's workers do, so only the queues differ.
void PinLikeAWorker(std::thread& thread, unsigned int index)
{
    OrvaneEngine::ThreadAffinity::PinToProcessor(thread, OrvaneEngine::TaskScheduler::GetWorkerProcessor(index));
}

void Report(benchmark::State& state, std::size_t allocationsBefore, unsigned int workers)
{
    const double tasks = static_cast<double>(state.iterations()) * kBatch;
    state.SetItemsProcessed(static_cast<int64_t>(tasks));
    state.counters["allocs_per_task"] =
        static_cast<double>(g_allocations.load() - allocationsBefore) / tasks;
    state.counters["workers"] = workers;
}

void BM_TaskScheduler(benchmark::State& state)
{
    const unsigned int workers = Workers(state);
    OrvaneEngine::TaskScheduler scheduler;
    scheduler.CreateWorkerThreads(workers);
    Accumulator accumulator;
    unsigned int submitted = 0;
    auto batch = [&] {
        for (unsigned int i = 0; i < kBatch; ++i)
            scheduler.AddTask(&accumulator, &Accumulator::Add, i);
        submitted += kBatch;
        WaitFor(accumulator, submitted);
    };
    for (int i = 0; i < 64; ++i) // warm-up: the pools grow to the peak in flight
        batch();

    const std::size_t before = g_allocations.load();
    for (auto _ : state)
        batch();
    Report(state, before, workers);
    scheduler.DestroyThreads();
}

// The baseline: one lock around a deque of std::function, workers polling like ours.
class MutexDequeQueue
{
public:
    explicit MutexDequeQueue(unsigned int workers)
    {
        for (unsigned int i = 0; i < workers; ++i)
        {
            m_threads.emplace_back([this] { Work(); });
            PinLikeAWorker(m_threads.back(), i);
        }
    }
    ~MutexDequeQueue()
    {
        m_running.store(false);
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void Push(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }

private:
    void Work()
    {
        while (m_running.load())
        {
            std::function<void()> job;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_jobs.empty())
                {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
            }
            if (job)
                job();
            else
                std::this_thread::yield();
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    std::atomic<bool> m_running{true};
    std::vector<std::thread> m_threads;
};

void BM_MutexDequeBaseline(benchmark::State& state)
{
    const unsigned int workers = Workers(state);
    Accumulator accumulator;
    MutexDequeQueue queue(workers);
    unsigned int submitted = 0;
    auto batch = [&] {
        for (unsigned int i = 0; i < kBatch; ++i)
            queue.Push([&accumulator, i] { accumulator.Add(i); });
        submitted += kBatch;
        WaitFor(accumulator, submitted);
    };
    for (int i = 0; i < 64; ++i)
        batch();

    const std::size_t before = g_allocations.load();
    for (auto _ : state)
        batch();
    Report(state, before, workers);
}
}

BENCHMARK(BM_TaskScheduler)->UseRealTime()->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_MutexDequeBaseline)->UseRealTime()->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

BENCHMARK_MAIN();
