#include "Core/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using OrvaneEngine::SerialQueue;

// Values cross block boundaries in order, and the read blocks come back to the pushing
// side: a long stream through a short backlog keeps working in the same few blocks.
TEST(SerialQueue, OrderAcrossBlocksAndRecycledBlocks)
{
    SerialQueue<int, 4> queue;
    int value = -1;
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.TryPop(value));
    int next = 0;
    for (int burst = 1; burst < 40; ++burst)
    {
        for (int i = 0; i < burst; ++i)
            queue.Push(next + i);
        for (int i = 0; i < burst; ++i)
        {
            ASSERT_TRUE(queue.TryPop(value));
            EXPECT_EQ(value, next + i);
        }
        EXPECT_TRUE(queue.Empty());
        next += burst;
    }
}

// One thread at a time on each side, the pushing side passed between two threads under a
// lock as the event manager does: every value arrives once and in order.
TEST(SerialQueueConcurrency, LockedPushersOnePopper)
{
    constexpr int kEach = 50000;
    SerialQueue<int, 16> queue;
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::atomic<int> counter{0};
    auto pusher = [&] {
        for (int i = 0; i < kEach; ++i)
        {
            while (lock.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
            queue.Push(counter.fetch_add(1, std::memory_order_relaxed));
            lock.clear(std::memory_order_release);
        }
    };
    std::thread a(pusher), b(pusher);
    int expected = 0;
    bool ordered = true;
    while (expected < 2 * kEach)
    {
        int value = 0;
        if (queue.TryPop(value))
            ordered = ordered && value == expected++;
        else
            std::this_thread::yield();
    }
    a.join();
    b.join();
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(queue.Empty());
}
