#include "Core/RingQueue.h"

#include <gtest/gtest.h>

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

// Producers push while consumers pop and the ring keeps growing under them: every value
// comes out once, and each producer's values in the order it pushed them.
TEST(RingQueueConcurrency, ManyPushersManyPoppersEachValueOnce)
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
            for (int i = 0; i < kEach; ++i)
                queue.Push(static_cast<unsigned int>(p * kEach + i));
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
