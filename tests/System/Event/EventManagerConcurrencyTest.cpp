#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/GameEvents.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr int kProducers = 8;
constexpr int kPerProducer = 4000;

struct StampEvent : Event
{
    int producer = -1;
    int seq = -1;
    StampEvent() = default;
    StampEvent(int p, int s) : producer(p), seq(s) {}
};

// Main thread only: what each producer's events delivered, in delivery order.
struct Collector
{
    std::vector<std::vector<int>> stamps = std::vector<std::vector<int>>(kProducers);
    std::vector<std::vector<int>> named = std::vector<std::vector<int>>(kProducers);
    int echoes = 0;
    int total = 0;
    EventManager* manager = nullptr;

    void Stamp(StampEvent* e)
    {
        stamps[e->producer].push_back(e->seq);
        ++total;
        // Posting from a handler while the producers post.
        if (e->seq % 100 == 0)
            manager->QueueEvent<PrivateCustomEvent>("echo");
    }
    void Named(CustomEvent* e)
    {
        const auto colon = e->m_name.find(':');
        named[std::stoi(e->m_name.substr(0, colon))].push_back(std::stoi(e->m_name.substr(colon + 1)));
        ++total;
    }
    void Echo(PrivateCustomEvent* e)
    {
        EXPECT_TRUE(e->CheckEvent("echo"));
        ++echoes;
    }
};
}

// Eight producers post two event types while the main thread delivers: every event
// arrives exactly once, each producer's events in the order it posted them.
TEST(EventManagerConcurrency, NothingLostOrDeliveredTwice)
{
    EventManager manager;
    Collector collector;
    collector.manager = &manager;
    EventListener listener;
    listener.Register(&manager, &collector, &Collector::Stamp);
    listener.Register(&manager, &collector, &Collector::Named);
    listener.Register(&manager, &collector, &Collector::Echo);

    std::latch start(kProducers + 1);
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            start.arrive_and_wait();
            for (int i = 0; i < kPerProducer; ++i)
            {
                if (i % 4 == 3)
                    manager.QueueEvent<CustomEvent>(std::to_string(p) + ":" + std::to_string(i));
                else
                    manager.QueueEvent<StampEvent>(p, i);
            }
        });

    start.arrive_and_wait();
    const int expected = kProducers * kPerProducer;
    while (collector.total < expected)
    {
        manager.Update();
        std::this_thread::yield();
    }
    for (std::thread& t : producers)
        t.join();
    manager.Update();

    EXPECT_EQ(collector.total, expected);
    for (int p = 0; p < kProducers; ++p)
    {
        std::vector<int> stamps, named;
        for (int i = 0; i < kPerProducer; ++i)
            (i % 4 == 3 ? named : stamps).push_back(i);
        EXPECT_EQ(collector.stamps[p], stamps) << "producer " << p;
        EXPECT_EQ(collector.named[p], named) << "producer " << p;
    }
    EXPECT_EQ(collector.echoes, kProducers * (kPerProducer / 100));
}

// Producers post on their own managers and one shared one at once: the pools and locks of
// different managers are independent.
TEST(EventManagerConcurrency, ManyManagersAtOnce)
{
    constexpr int kEach = 2000;
    EventManager shared;
    std::vector<EventManager> own(kProducers);
    std::atomic<int> sharedSeen{0};
    struct Counter
    {
        std::atomic<int>* count;
        void On(StampEvent*) { count->fetch_add(1, std::memory_order_relaxed); }
    } counter{&sharedSeen};
    EventListener listener;
    listener.Register(&shared, &counter, &Counter::On);

    std::vector<std::thread> producers;
    std::vector<int> ownSeen(kProducers, 0);
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            int mine = 0;
            struct Local
            {
                int* n;
                void On(StampEvent*) { ++*n; }
            } local{&mine};
            EventListener ownListener;
            ownListener.Register(&own[p], &local, &Local::On);
            for (int i = 0; i < kEach; ++i)
            {
                own[p].QueueEvent<StampEvent>(p, i);
                shared.QueueEvent<StampEvent>(p, i);
                if (i % 64 == 0)
                    own[p].Update(); // each own manager is delivered by its one thread
            }
            own[p].Update();
            ownSeen[p] = mine;
        });
    while (sharedSeen.load() < kProducers * kEach)
        shared.Update();
    for (std::thread& t : producers)
        t.join();
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(ownSeen[p], kEach);
    EXPECT_EQ(sharedSeen.load(), kProducers * kEach);
}

// Producers post bursts of different lengths to a few shared managers in turn, so the free
// slots each keeps of one pool go back to it while the others post and the main thread
// delivers: every event still arrives exactly once and in each producer's order.
TEST(EventManagerConcurrency, BurstsAcrossManagersLoseAndRepeatNothing)
{
    constexpr int kManagers = 3;
    constexpr int kBursts = 600;
    std::vector<EventManager> managers(kManagers);
    struct Order
    {
        std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(kProducers);
        int total = 0;
        void On(StampEvent* e)
        {
            seen[e->producer].push_back(e->seq);
            ++total;
        }
    };
    std::vector<Order> orders(kManagers);
    std::vector<EventListener> listeners(kManagers);
    for (int m = 0; m < kManagers; ++m)
        listeners[m].Register(&managers[m], &orders[m], &Order::On);

    // Bursts of 1 to 7 events, to manager 0, 1, 2, 0, ...; each manager numbers a producer's
    // events on its own.
    auto burstLength = [](int p, int b) { return 1 + (p * 3 + b * 5) % 7; };
    std::vector<int> expected(kManagers, 0);
    for (int p = 0; p < kProducers; ++p)
        for (int b = 0; b < kBursts; ++b)
            expected[b % kManagers] += burstLength(p, b);

    std::latch start(kProducers + 1);
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            std::vector<int> next(kManagers, 0);
            start.arrive_and_wait();
            for (int b = 0; b < kBursts; ++b)
                for (int i = 0; i < burstLength(p, b); ++i)
                    managers[b % kManagers].QueueEvent<StampEvent>(p, next[b % kManagers]++);
            finished.fetch_add(1);
        });
    start.arrive_and_wait();
    // Deliver while they post; one pass after the last has finished takes the rest.
    for (bool last = false; !last;)
    {
        last = finished.load() == kProducers;
        for (EventManager& manager : managers)
            manager.Update();
    }
    for (std::thread& t : producers)
        t.join();

    for (int m = 0; m < kManagers; ++m)
    {
        EXPECT_EQ(orders[m].total, expected[m]) << "manager " << m;
        for (int p = 0; p < kProducers; ++p)
        {
            std::vector<int> inOrder(orders[m].seen[p].size());
            std::iota(inOrder.begin(), inOrder.end(), 0);
            EXPECT_EQ(orders[m].seen[p], inOrder) << "manager " << m << ", producer " << p;
        }
    }
}
