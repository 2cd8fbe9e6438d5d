// Posting and delivering one event type to one member-function handler, 1 and 8 producers,
// beside a mutex + std::deque that swaps the whole deque out per delivery and TBB's
// concurrent_queue, all in one run. Producers post on their own threads while the main thread
// delivers, as in a frame; the handler checks that each producer's events arrive exactly once
// and in order.
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <tbb/concurrent_queue.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr int kPerRound = 8192;
constexpr int kMaxProducers = 8;

struct BenchEvent : Event
{
    int producer = 0;
    int seq = 0;
    BenchEvent() = default;
    BenchEvent(int p, int s) : producer(p), seq(s) {}
};

// Main thread only. Each producer numbers its events 0, 1, 2, ... across rounds.
struct Sink
{
    long long count = 0;
    int next[kMaxProducers] = {};
    bool exact = true;
    void On(BenchEvent* e)
    {
        exact = exact && e->seq == next[e->producer];
        ++next[e->producer];
        ++count;
    }
};

// The engine's path: QueueEvent from the producers, Update on the main thread.
struct EngineChannel
{
    EventManager manager;
    Sink sink;
    EventListener listener;

    EngineChannel() { listener.Register(&manager, &sink, &Sink::On); }
    void Post(int producer, int seq) { manager.QueueEvent<BenchEvent>(producer, seq); }
    void Drain() { manager.Update(); }
};

// The plain baseline: one mutex around a deque of events; delivery swaps the whole deque out
// under the lock and hands every event to the handler without it.
struct DequeChannel
{
    std::mutex mutex;
    std::deque<BenchEvent> pending;
    std::deque<BenchEvent> delivering;
    Sink sink;

    void Post(int producer, int seq)
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending.emplace_back(producer, seq);
    }
    void Drain()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            std::swap(pending, delivering);
        }
        for (BenchEvent& e : delivering)
            sink.On(&e);
        delivering.clear();
    }
};

// TBB's lock-free queue of events by value, popped one at a time.
struct TbbChannel
{
    tbb::concurrent_queue<BenchEvent> queue;
    Sink sink;

    void Post(int producer, int seq) { queue.emplace(producer, seq); }
    void Drain()
    {
        BenchEvent e;
        while (queue.try_pop(e))
            sink.On(&e);
    }
};

// Producers wait for a round number, post their share and wait for the next one; the main
// thread delivers until the round is in. One iteration is one round of 8,192 events.
template <typename Channel>
void RunRounds(benchmark::State& state)
{
    const int producers = static_cast<int>(state.range(0));
    const int share = kPerRound / producers;
    Channel channel;
    std::atomic<int> round{0};
    std::atomic<int> shares{0}; // shares posted in all
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            int seen = 0;
            int seq = 0;
            for (;;)
            {
                while (round.load(std::memory_order_acquire) == seen && !stop.load())
                    std::this_thread::yield();
                if (stop.load())
                    return;
                ++seen;
                for (int i = 0; i < share; ++i)
                    channel.Post(p, seq++);
                shares.fetch_add(1, std::memory_order_release);
            }
        });

    long long target = 0;
    auto runRound = [&](bool wholeRoundQueued) {
        target += static_cast<long long>(share) * producers;
        const int rounds = round.fetch_add(1, std::memory_order_release) + 1;
        while (wholeRoundQueued && shares.load(std::memory_order_acquire) < rounds * producers)
            std::this_thread::yield();
        while (channel.sink.count < target)
            channel.Drain();
    };
    // Warm-up: pools, pages and the deques reach their working size, the largest backlog a
    // round can leave (every event of it queued) included, in both of the engine's lists,
    // which trade places at each delivery.
    runRound(true);
    runRound(true);
    for (int i = 0; i < 16; ++i)
        runRound(false);

    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        runRound(false);
    const long long allocations = BenchAllocations::Now() - before;

    stop.store(true);
    for (std::thread& t : threads)
        t.join();

    const double events = static_cast<double>(state.iterations()) * share * producers;
    state.counters["ns_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_event"] = static_cast<double>(allocations) / events;
    for (int p = 0; p < producers; ++p)
        channel.sink.exact = channel.sink.exact && channel.sink.next[p] == channel.sink.next[0];
    if (!channel.sink.exact || channel.sink.count != target)
        state.SkipWithError("an event was lost, delivered twice or out of order");
}
}

// 122 rounds of 8,192: a million events per run.
#define PRODUCERS ->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(122)
BENCHMARK(RunRounds<EngineChannel>)->Name("Events/EventManager") PRODUCERS;
BENCHMARK(RunRounds<DequeChannel>)->Name("Events/MutexDequeSwap") PRODUCERS;
BENCHMARK(RunRounds<TbbChannel>)->Name("Events/TbbConcurrentQueue") PRODUCERS;

BENCHMARK_MAIN();
