// Posting and delivering one event type, against a mutex-guarded deque of std::function.
// Producers run on their own threads while the main thread delivers, as in a frame.
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"

// Every heap allocation of the process, the queues' pages included.
#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr int kPerRound = 8192;

struct BenchEvent : Event
{
    int producer = 0;
    int seq = 0;
    BenchEvent() = default;
    BenchEvent(int p, int s) : producer(p), seq(s) {}
};

struct Sink
{
    long long sum = 0;
    long long count = 0;
    void On(BenchEvent* e)
    {
        sum += e->seq;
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
    long long Drain()
    {
        manager.Update();
        return sink.count;
    }
};

// The baseline: one mutex around a deque of callables.
struct DequeChannel
{
    std::mutex mutex;
    std::deque<std::function<void()>> queue;
    Sink sink;

    void Post(int producer, int seq)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.emplace_back([this, producer, seq] {
            BenchEvent e(producer, seq);
            sink.On(&e);
        });
    }
    long long Drain()
    {
        for (;;)
        {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (queue.empty())
                    break;
                call = std::move(queue.front());
                queue.pop_front();
            }
            call();
        }
        return sink.count;
    }
};

// Producers wait for a round number, post their share and wait for the next one.
template <typename Channel>
void RunRounds(benchmark::State& state)
{
    const int producers = static_cast<int>(state.range(0));
    const int share = kPerRound / producers;
    Channel channel;
    std::atomic<int> round{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            int seen = 0;
            for (;;)
            {
                while (round.load(std::memory_order_acquire) == seen && !stop.load())
                    std::this_thread::yield();
                if (stop.load())
                    return;
                ++seen;
                for (int i = 0; i < share; ++i)
                    channel.Post(p, i);
            }
        });

    long long target = 0;
    auto runRound = [&] {
        target += static_cast<long long>(share) * producers;
        round.fetch_add(1, std::memory_order_release);
        while (channel.Drain() < target)
        {
        }
    };
    // Warm-up: pools, pages and the deque reach their working size.
    for (int i = 0; i < 8; ++i)
        runRound();

    const long long before = static_cast<long long>(OrvaneBench::Allocations());
    for (auto _ : state)
        runRound();
    const long long allocations = static_cast<long long>(OrvaneBench::Allocations()) - before;

    stop.store(true);
    for (std::thread& t : threads)
        t.join();

    const double events = static_cast<double>(state.iterations()) * share * producers;
    state.SetItemsProcessed(static_cast<int64_t>(events));
    state.counters["allocs_per_event"] = static_cast<double>(allocations) / events;
}

void BM_EventManager(benchmark::State& state) { RunRounds<EngineChannel>(state); }
void BM_MutexDequeBaseline(benchmark::State& state) { RunRounds<DequeChannel>(state); }
}

BENCHMARK(BM_EventManager)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MutexDequeBaseline)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
