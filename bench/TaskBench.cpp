// Small member-function tasks through the scheduler, straight and in 64-task sync-point
// rounds, beside a mutex + condition-variable pool and TBB's task_group, all in one run.
// Every task writes its own result, so each run checks that every task ran exactly once.
#include "Core/CpuPause.h"
#include "System/Task/SyncPoint.h"
#include "System/Task/TaskScheduler.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr unsigned int kTasks = 200000;
constexpr unsigned int kRound = 64;

std::uint32_t Mix(std::uint32_t x)
{
    // About 50 ns of dependent arithmetic: the body of a small real task.
    for (int k = 0; k < 40; ++k)
        x = (x ^ (x >> 15)) * 0x2C1B3C6Du + static_cast<std::uint32_t>(k);
    return x;
}

// One slot per thread, each on its own line, so counting runs adds no shared traffic.
struct alignas(64) RunCount
{
    std::atomic<std::uint64_t> value{0};
};

class Ledger
{
public:
    Ledger() : m_out(kTasks) {}

    void Run(unsigned int id)
    {
        m_out[id] = Mix(id ^ m_salt);
        Mine().value.fetch_add(1, std::memory_order_release);
    }

    std::uint64_t Runs() const
    {
        std::uint64_t sum = 0;
        for (const RunCount& count : m_counts)
            sum += count.value.load(std::memory_order_acquire);
        return sum;
    }
    // As the frame's end waits for its tasks: spinning a while, then yielding. `help` may
    // run a queued task meanwhile; it says whether it found one.
    template <typename Help>
    void WaitFor(std::uint64_t runs, Help help) const
    {
        for (unsigned int polls = 0; Runs() < runs; ++polls)
        {
            if (help())
                polls = 0;
            else if (polls < kSpinPolls)
                OrvaneEngine::CpuPause();
            else
                std::this_thread::yield();
        }
    }
    void WaitFor(std::uint64_t runs) const
    {
        WaitFor(runs, [] { return false; });
    }

    // Starts a pass: the results of this one differ from the last one's.
    void NextPass() { ++m_salt; }
    // Every task of the pass wrote its result and the run count is exact: none lost, none twice.
    bool PassIsExact(std::uint64_t expectedRuns) const
    {
        if (Runs() != expectedRuns)
            return false;
        for (unsigned int id = 0; id < kTasks; ++id)
            if (m_out[id] != Mix(id ^ m_salt))
                return false;
        return true;
    }

private:
    RunCount& Mine()
    {
        thread_local RunCount* mine = nullptr;
        thread_local const Ledger* owner = nullptr;
        if (owner != this)
        {
            mine = &m_counts[m_next.fetch_add(1) % kSlots];
            owner = this;
        }
        return *mine;
    }

    static constexpr unsigned int kSlots = 16;
    static constexpr unsigned int kSpinPolls = 1000;
    std::vector<std::uint32_t> m_out;
    std::uint32_t m_salt = 0;
    RunCount m_counts[kSlots];
    std::atomic<unsigned int> m_next{0};
};

// A plain pool: one lock around a deque of std::function, sleeping workers woken per job.
class CondvarPool
{
public:
    explicit CondvarPool(unsigned int workers)
    {
        for (unsigned int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { Work(); });
    }
    ~CondvarPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void Push(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

// Holds every worker of a pool until opened, so that a warm-up pass queues all its tasks at
// once and the pools grow to the largest backlog a pass can leave.
struct Gate
{
    std::atomic<unsigned int> held{0};
    std::atomic<bool> open{false};
    void Hold()
    {
        held.fetch_add(1);
        while (!open.load())
            std::this_thread::yield();
    }
};

// Holds every worker behind a gate task, queues a whole pass behind them, then opens.
template <typename Runner, typename QueueHold>
void GatedPass(Runner& runner, unsigned int workers, QueueHold queueHold, Ledger& ledger)
{
    Gate gate;
    for (unsigned int i = 0; i < workers; ++i)
        queueHold(gate);
    while (gate.held.load() < workers)
        std::this_thread::yield();
    runner.Straight(ledger);
    gate.open.store(true);
}

// Keeps the submitting thread on processor 0, which the engine leaves free of workers, while
// it lives (as long as the process may run there), so that it never shares a processor with
// a spinning worker; its own affinity comes back afterwards.
class SubmitterOnFreeProcessor
{
public:
    SubmitterOnFreeProcessor()
    {
        m_saved = sched_getaffinity(0, sizeof(m_mask), &m_mask) == 0;
        if (!m_saved || !CPU_ISSET(0, &m_mask))
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~SubmitterOnFreeProcessor()
    {
        if (m_saved)
            sched_setaffinity(0, sizeof(m_mask), &m_mask);
    }
    SubmitterOnFreeProcessor(const SubmitterOnFreeProcessor&) = delete;
    SubmitterOnFreeProcessor& operator=(const SubmitterOnFreeProcessor&) = delete;

private:
    cpu_set_t m_mask;
    bool m_saved = false;
};

// The engine's scheduler with n workers, pinned as the engine pins them, its submitting
// thread only waiting, as the frame's main thread does. Two variants, each without one of
// those behaviours, show what it costs: unpinned, each worker widens its own affinity back to
// the process's first, free to leave a processor another process is using, and the
// submitter stays where the process may run; helping, the
// waiting thread runs queued tasks itself through GetTask, as TBB's wait does.
template <bool Pinned, bool Helping = false>
struct Scheduler
{
    explicit Scheduler(unsigned int workers) : workers(workers)
    {
        cpu_set_t process;
        const bool known = sched_getaffinity(0, sizeof(process), &process) == 0;
        // The workers pin themselves within the submitter's mask: they start before it moves.
        scheduler.CreateWorkerThreads(workers);
        sync.SetTaskScheduler(&scheduler);
        if (Pinned)
            submitter.emplace();
        else if (known)
            Unpin(process);
    }
    ~Scheduler() { scheduler.DestroyThreads(); }

    void WarmUp(Ledger& ledger)
    {
        GatedPass(*this, workers, [this](Gate& gate) { scheduler.AddTask(&gate, &Gate::Hold); }, ledger);
    }

    void Straight(Ledger& ledger)
    {
        for (unsigned int id = 0; id < kTasks; ++id)
            scheduler.AddTask(&ledger, &Ledger::Run, id);
    }
    // The frame chain's use of a sync point: clear, refill, release.
    void Round(Ledger& ledger, unsigned int first)
    {
        sync.ClearTasks();
        for (unsigned int id = first; id < first + kRound; ++id)
            sync.AddTask(&ledger, &Ledger::Run, id);
        sync.Run();
    }

    void Wait(const Ledger& ledger, std::uint64_t runs)
    {
        ledger.WaitFor(runs, [this] {
            if (!Helping)
                return false;
            OrvaneEngine::Task task = scheduler.GetTask();
            if (!task.GetHandler())
                return false;
            task.Execute();
            return true;
        });
    }

    unsigned int workers;
    OrvaneEngine::TaskScheduler scheduler;
    OrvaneEngine::SyncPoint sync;
    std::optional<SubmitterOnFreeProcessor> submitter;

private:
    // One task per worker, each held at a gate until all have widened their own mask.
    struct Widen
    {
        cpu_set_t mask;
        std::atomic<unsigned int> done{0};
        std::atomic<unsigned int> arrived{0};
        unsigned int workers = 0;
        void Run()
        {
            sched_setaffinity(0, sizeof(mask), &mask);
            arrived.fetch_add(1);
            while (arrived.load() < workers)
                std::this_thread::yield();
            done.fetch_add(1);
        }
    };
    void Unpin(const cpu_set_t& process)
    {
        Widen widen;
        widen.mask = process;
        widen.workers = workers;
        for (unsigned int i = 0; i < workers; ++i)
            scheduler.AddTask(&widen, &Widen::Run);
        while (widen.done.load() < workers)
            std::this_thread::yield();
    }
};

struct Condvar
{
    explicit Condvar(unsigned int workers) : workers(workers), pool(workers) {}
    void WarmUp(Ledger& ledger)
    {
        GatedPass(*this, workers, [this](Gate& gate) { pool.Push([&gate] { gate.Hold(); }); }, ledger);
    }
    void Straight(Ledger& ledger)
    {
        for (unsigned int id = 0; id < kTasks; ++id)
            pool.Push([&ledger, id] { ledger.Run(id); });
    }
    void Round(Ledger& ledger, unsigned int first)
    {
        for (unsigned int id = first; id < first + kRound; ++id)
            pool.Push([&ledger, id] { ledger.Run(id); });
    }
    void Wait(const Ledger& ledger, std::uint64_t runs) { ledger.WaitFor(runs); }
    unsigned int workers;
    CondvarPool pool;
};

// TBB's task_group in an arena of n workers plus the submitting thread, which joins in while
// it waits: the same number of threads as the engine's run.
struct Tbb
{
    explicit Tbb(unsigned int workers) : arena(static_cast<int>(workers) + 1, 1) {}
    void WarmUp(Ledger& ledger) { Straight(ledger); }
    void Straight(Ledger& ledger)
    {
        arena.execute([&] {
            for (unsigned int id = 0; id < kTasks; ++id)
                group.run([&ledger, id] { ledger.Run(id); });
            group.wait();
        });
    }
    void Round(Ledger& ledger, unsigned int first)
    {
        arena.execute([&] {
            for (unsigned int id = first; id < first + kRound; ++id)
                group.run([&ledger, id] { ledger.Run(id); });
            group.wait();
        });
    }
    // The round's own wait ran it to the end.
    void Wait(const Ledger& ledger, std::uint64_t runs) { ledger.WaitFor(runs); }
    tbb::task_arena arena;
    tbb::task_group group;
};

// `allocations`: those made inside the timed passes, not by the framework between them.
void Report(benchmark::State& state, long long allocations, bool exact)
{
    const double tasks = static_cast<double>(state.iterations()) * kTasks;
    state.counters["ns_per_task"] = benchmark::Counter(tasks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_task"] = static_cast<double>(allocations) / tasks;
    if (!exact)
        state.SkipWithError("a task was lost or ran twice");
}

template <typename Runner>
void Straight(benchmark::State& state)
{
    const auto workers = static_cast<unsigned int>(state.range(0));
    Ledger ledger;
    Runner runner(workers);
    std::uint64_t expected = 0;
    bool exact = true;
    auto pass = [&](bool warmUp) {
        ledger.NextPass();
        if (warmUp)
            runner.WarmUp(ledger);
        else
            runner.Straight(ledger);
        expected += kTasks;
        runner.Wait(ledger, expected);
    };
    // Warm-up: pools, pages and queues reach their working size, every task of a pass queued;
    // then one ordinary pass, whose workers may still hold back a batch of handlers each
    // while the next pass is being queued.
    pass(true);
    pass(false);
    exact = ledger.PassIsExact(expected);

    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = BenchAllocations::Now();
        pass(false);
        allocations += BenchAllocations::Now() - before;
        state.PauseTiming();
        exact = exact && ledger.PassIsExact(expected);
        state.ResumeTiming();
    }
    Report(state, allocations, exact);
}

template <typename Runner>
void Rounds(benchmark::State& state)
{
    const auto workers = static_cast<unsigned int>(state.range(0));
    Ledger ledger;
    Runner runner(workers);
    std::uint64_t expected = 0;
    bool exact = true;
    auto pass = [&] {
        ledger.NextPass();
        for (unsigned int first = 0; first < kTasks; first += kRound)
        {
            runner.Round(ledger, first);
            expected += kRound;
            runner.Wait(ledger, expected);
        }
    };
    pass();
    exact = ledger.PassIsExact(expected);

    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = BenchAllocations::Now();
        pass();
        allocations += BenchAllocations::Now() - before;
        state.PauseTiming();
        exact = exact && ledger.PassIsExact(expected);
        state.ResumeTiming();
    }
    Report(state, allocations, exact);
}

// The body alone, on one thread: what every column pays per task before any scheduling.
void Body(benchmark::State& state)
{
    std::uint32_t x = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(x = Mix(x));
}
}

static_assert(kTasks % kRound == 0);

#define WORKERS ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5)
BENCHMARK(Body);
BENCHMARK(Straight<Scheduler<true>>)->Name("Straight/Scheduler") WORKERS;
BENCHMARK(Straight<Scheduler<false>>)->Name("Straight/SchedulerUnpinned") WORKERS;
BENCHMARK(Straight<Scheduler<true, true>>)->Name("Straight/SchedulerHelping") WORKERS;
// The plain pool wakes a sleeping worker per job and takes seconds a pass from 4 workers up.
BENCHMARK(Straight<Condvar>)->Name("Straight/CondvarPool") WORKERS->Iterations(1);
BENCHMARK(Straight<Tbb>)->Name("Straight/TbbTaskGroup") WORKERS;
BENCHMARK(Rounds<Scheduler<true>>)->Name("SyncRounds/Scheduler") WORKERS;
BENCHMARK(Rounds<Scheduler<false>>)->Name("SyncRounds/SchedulerUnpinned") WORKERS;
BENCHMARK(Rounds<Scheduler<true, true>>)->Name("SyncRounds/SchedulerHelping") WORKERS;
BENCHMARK(Rounds<Condvar>)->Name("SyncRounds/CondvarPool") WORKERS->Iterations(1);
BENCHMARK(Rounds<Tbb>)->Name("SyncRounds/TbbTaskGroup") WORKERS;

BENCHMARK_MAIN();
