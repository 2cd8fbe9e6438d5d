#include "System/Event/QueueLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using OrvaneEngine::QueueLock;

// Holders that now and then keep the lock past the takers' spin send them to sleep: every
// increment must still be exclusive (a lost one shows in the sum, a race in ThreadSanitizer)
// and every sleeper woken (a lost wake-up hangs the test).
TEST(QueueLockConcurrency, ExcludesAndWakesEverySleeper)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    QueueLock lock;
    long long counter = 0; // plain on purpose: only the lock orders it
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                const std::lock_guard<QueueLock> guard(lock);
                ++counter;
                if ((i + t) % 2000 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long long>(kThreads) * kRounds);
}
