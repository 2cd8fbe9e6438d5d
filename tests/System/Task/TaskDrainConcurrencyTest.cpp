#include "System/Task/TaskScheduler.h"

#include "Support/WaitUntil.h"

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

// Every way a task leaves the queue keeps the count of unfinished tasks true: one taken by
// hand with GetTask is the caller's and is not waited for, an empty one counts as run, and
// the rest are run by the workers or by DrainTasks itself.
TEST(TaskDrainConcurrency, TasksTakenByHandOrEmptyDoNotHoldUpTheDrain)
{
    for (unsigned workers : {0u, 2u})
    {
        // Left behind, not destroyed, if the drain hangs, so that its thread can go on.
        auto* scheduler = new TaskScheduler;
        Chain chain;
        chain.scheduler = scheduler;
        scheduler->AddTask(&chain, &Chain::Link, 0);
        Task mine = scheduler->GetTask();
        ASSERT_NE(mine.GetHandler(), nullptr);
        scheduler->AddTask(Task(), TaskPriority::Normal);
        for (int i = 0; i < 3; ++i)
            scheduler->AddTask(&chain, &Chain::Link, 1);
        scheduler->CreateWorkerThreads(workers);

        std::atomic<bool> drained{false};
        std::thread drainer([&] {
            scheduler->DrainTasks();
            drained.store(true);
        });
        if (!OrvaneTest::WaitUntil([&] { return drained.load(); }, std::chrono::seconds(10)))
        {
            drainer.detach();
            FAIL() << "DrainTasks still waits with " << workers << " workers";
        }
        drainer.join();
        EXPECT_EQ(chain.runs.load(), 3 * 2) << workers;
        mine.Execute(); // still the caller's to run
        EXPECT_EQ(chain.runs.load(), 3 * 2 + 1) << workers;
        scheduler->DestroyThreads();
        delete scheduler;
    }
}
