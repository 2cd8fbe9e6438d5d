#include "System/Task/TaskScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OrvaneEngine;

namespace
{
struct Chain
{
    TaskScheduler* scheduler = nullptr;
    std::atomic<int> runs{0};
    // Each link queues the next, as a resource load queues its sync.
    void Link(int left)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        runs.fetch_add(1);
        if (left > 0)
            scheduler->AddTask(this, &Chain::Link, left - 1);
    }
};
}

TEST(TaskDrainConcurrency, DrainRunsQueuedTasksAndWhatTheyQueueThenRefusesMore)
{
    for (unsigned workers : {0u, 2u})
    {
        TaskScheduler scheduler;
        scheduler.CreateWorkerThreads(workers);
        Chain chain;
        chain.scheduler = &scheduler;
        for (int i = 0; i < 8; ++i)
            scheduler.AddTask(&chain, &Chain::Link, 5);
        scheduler.DrainTasks();
        EXPECT_EQ(chain.runs.load(), 8 * 6) << workers;
        EXPECT_FALSE(scheduler.IfAcceptingTasks());

        scheduler.AddTask(&chain, &Chain::Link, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(chain.runs.load(), 8 * 6);
        EXPECT_FALSE(scheduler.IfAvailableTasks());
        scheduler.DestroyThreads();
    }
}
