#include "Core/RingQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using OrvaneEngine::RingQueue;

// A full ring closes and the queue goes on in a larger one: the order holds across the
// rings, nothing is lost, and the emptied queue says so.
TEST(RingQueue, GrowsPastItsCapacityInOrder)
{
    RingQueue<int> queue(4);
    EXPECT_TRUE(queue.Empty());
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 100; ++i)
            queue.Push(round * 1000 + i);
        EXPECT_FALSE(queue.Empty());
        EXPECT_EQ(queue.UnsafeSize(), 100u);
        // Half out, more in: the newest ring fills behind the older one's rest.
        int value = -1;
        for (int i = 0; i < 50; ++i)
        {
            ASSERT_TRUE(queue.TryPop(value));
            EXPECT_EQ(value, round * 1000 + i);
        }
        for (int i = 100; i < 150; ++i)
            queue.Push(round * 1000 + i);
        for (int i = 50; i < 150; ++i)
        {
            ASSERT_TRUE(queue.TryPop(value));
            EXPECT_EQ(value, round * 1000 + i);
        }
        EXPECT_FALSE(queue.TryPop(value));
        EXPECT_TRUE(queue.Empty());
        EXPECT_EQ(queue.UnsafeSize(), 0u);
    }
}

// Bursts that overflow the ring, and a reservation that closes a partly full one: the values
// come out in the order they went in, singly or in bursts.
TEST(RingQueue, BurstsAndReservationsKeepTheOrder)
{
    RingQueue<int> queue(4);
    int next = 0, expected = 0;
    for (int round = 0; round < 20; ++round)
    {
        std::vector<int> burst(static_cast<std::size_t>(round % 7 + 1) * 3);
        for (int& value : burst)
            value = next++;
        queue.PushAll(burst.data(), burst.size());
        queue.Push(next++);
        if (round % 5 == 2)
            queue.Reserve(static_cast<std::size_t>(200 + round));
        // Leave some behind each round, so later bursts land behind older rings' rests.
        int value = -1;
        for (int i = 0; i < 10 && queue.TryPop(value); ++i)
            ASSERT_EQ(value, expected++);
    }
    EXPECT_EQ(queue.UnsafeSize(), static_cast<std::size_t>(next - expected));
    int value = -1;
    while (queue.TryPop(value))
        ASSERT_EQ(value, expected++);
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(queue.Empty());
}

namespace
{
// Producers push while consumers pop and the ring keeps growing under them, each producer
// in bursts of up to `burst` values: every value comes out once, and each producer's values
// in the order it pushed them.
void ExpectEachValueOnceInProducerOrder(std::size_t burst)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 4;
    constexpr int kEach = 20000;
    RingQueue<unsigned int> queue(8);
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[kProducers * kEach]);
    for (int i = 0; i < kProducers * kEach; ++i)
        seen[i].store(0);
    std::atomic<int> popped{0};
    std::atomic<bool> ordered{true};

    std::vector<std::thread> threads;
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            std::vector<int> last(kProducers, -1);
            unsigned int value = 0;
            while (popped.load() < kProducers * kEach)
            {
                if (!queue.TryPop(value))
                {
                    std::this_thread::yield();
                    continue;
                }
                const int producer = static_cast<int>(value) / kEach;
                const int seq = static_cast<int>(value) % kEach;
                if (seq <= last[producer])
                    ordered.store(false);
                last[producer] = seq;
                seen[value].fetch_add(1);
                popped.fetch_add(1);
            }
        });
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            std::vector<unsigned int> values;
            for (int i = 0; i < kEach;)
            {
                // Bursts of 1 to `burst` values, their lengths varying from one to the next.
                const int count = std::min(kEach - i, static_cast<int>(1 + (i * 7 + p) % burst));
                values.clear();
                for (int k = 0; k < count; ++k)
                    values.push_back(static_cast<unsigned int>(p * kEach + i + k));
                queue.PushAll(values.data(), values.size());
                i += count;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    int wrong = 0;
    for (int i = 0; i < kProducers * kEach; ++i)
        wrong += seen[i].load() == 1 ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(ordered.load());
    EXPECT_TRUE(queue.Empty());
}
}

TEST(RingQueueConcurrency, ManyPushersManyPoppersEachValueOnce)
{
    ExpectEachValueOnceInProducerOrder(1);
}

// Bursts reserve several cells at once and may straddle a ring that closes under them.
TEST(RingQueueConcurrency, BurstsFromManyPushersEachValueOnce)
{
    ExpectEachValueOnceInProducerOrder(19);
}
