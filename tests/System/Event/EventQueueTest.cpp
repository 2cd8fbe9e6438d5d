#include "System/Event/Event.h"
#include "System/Event/EventQueue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using OrvaneEngine::Event;
using OrvaneEngine::EventNode;
using OrvaneEngine::EventQueue;

namespace
{
struct StampEvent : Event
{
    int producer = 0;
    int seq = 0;
};
}

// Scripts of pushes (a letter: that node) and pops ('-'): what comes out, in order, with '.'
// for an empty queue. They pass through the queue's own stub going back behind its last node,
// a push that lands behind the stub, and a node pushed again as soon as it was popped.
TEST(EventQueue, FirstInFirstOutThroughEmptyingAndReuse)
{
    struct Case
    {
        const char* script;
        const char* popped;
    };
    const Case cases[] = {
        {"-", "."},
        {"a-", "a"},
        {"a--", "a."},
        {"abc---", "abc"},
        {"ab-c--", "abc"},
        {"a-a-a-", "aaa"},
        {"a-b-ab--", "abab"},
        {"abc-a--b---c-", "abcab.c"},
        {"a--b--", "a.b."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        std::array<StampEvent, 3> events;
        std::array<EventNode, 3> nodes;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            nodes[i].event = &events[i];
        EventQueue queue;
        std::string popped;
        for (const char* step = c.script; *step; ++step)
        {
            if (*step != '-')
            {
                queue.Push(&nodes[*step - 'a']);
                continue;
            }
            EventNode* node = queue.Pop();
            if (!node)
            {
                popped += '.';
                continue;
            }
            EXPECT_EQ(node->next.load(), nullptr); // ready to be pushed again
            popped += static_cast<char>('a' + (node - nodes.data()));
        }
        EXPECT_EQ(popped, c.popped);
    }
}

// Producers push from a few nodes each, reusing a node as soon as the popping side hands it
// back, so the queue keeps running empty and the stub keeps going back behind a node that a
// producer is linking after: every post arrives exactly once and in its producer's order.
TEST(EventQueueConcurrency, ProducersReusingTheirNodesLoseAndRepeatNothing)
{
    constexpr int kProducers = 6;
    constexpr int kNodes = 3;
    constexpr int kEach = 20000;
    struct Own
    {
        std::array<StampEvent, kNodes> events;
        std::array<EventNode, kNodes> nodes;
        std::array<std::atomic<bool>, kNodes> free;
    };
    std::vector<Own> own(kProducers);
    EventQueue queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            Own& mine = own[p];
            for (int i = 0; i < kNodes; ++i)
            {
                mine.nodes[i].event = &mine.events[i];
                mine.free[i].store(true, std::memory_order_relaxed);
            }
            for (int seq = 0; seq < kEach; ++seq)
            {
                const int i = seq % kNodes;
                while (!mine.free[i].load(std::memory_order_acquire))
                    std::this_thread::yield();
                mine.free[i].store(false, std::memory_order_relaxed);
                mine.events[i].producer = p; // plain on purpose: the push publishes them
                mine.events[i].seq = seq;
                queue.Push(&mine.nodes[i]);
            }
        });

    std::vector<int> next(kProducers, 0);
    bool ordered = true;
    for (int received = 0; received < kProducers * kEach;)
    {
        EventNode* node = queue.Pop();
        if (!node)
        {
            std::this_thread::yield();
            continue;
        }
        const auto* event = static_cast<StampEvent*>(node->event);
        ordered = ordered && event->seq == next[event->producer];
        ++next[event->producer];
        ++received;
        Own& owner = own[event->producer];
        owner.free[node - owner.nodes.data()].store(true, std::memory_order_release);
    }
    for (std::thread& t : producers)
        t.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(queue.Pop(), nullptr);
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[p], kEach) << "producer " << p;
}
