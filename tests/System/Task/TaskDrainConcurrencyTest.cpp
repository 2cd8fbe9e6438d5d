#include "System/Task/SyncPoint.h"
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

// Workers hand handlers back to their pools in batches; a drain with the workers still
// running returns only once every batch is back, empty tasks counted too. Three handler
// types in turn, and a sync point's pool beside the scheduler's, make the batches switch pools.
TEST(TaskDrainConcurrency, DrainReturnsWithEveryHandlerBackInItsPool)
{
    struct Work
    {
        std::atomic<int> runs{0};
        void One(int) { runs.fetch_add(1); }
        void Two(int, int) { runs.fetch_add(1); }
        void Three(float) { runs.fetch_add(1); }
    };
    using One = TaskMemberFunctionHandler<Work, int>;
    using Two = TaskMemberFunctionHandler<Work, int, int>;
    using Three = TaskMemberFunctionHandler<Work, float>;
    // Slots not back in their free lists, counted the moment the drain returns.
    auto missing = [](const auto* pool) {
        return pool ? pool->GetPageCount() * 64 - pool->GetFreeCount() + pool->GetInUseCount() : std::size_t(1000);
    };

    // Left behind, not destroyed, if the drain hangs, so that its thread can go on.
    auto* scheduler = new TaskScheduler;
    auto* sync = new SyncPoint;
    sync->SetTaskScheduler(scheduler);
    scheduler->CreateWorkerThreads(4);
    Work work;
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round)
    {
        for (int i = 0; i < 10; ++i)
        {
            scheduler->AddTask(&work, &Work::One, i);
            if (i % 3 == 0)
                scheduler->AddTask(&work, &Work::Two, i, round);
            if (i % 4 == 0)
                scheduler->AddTask(Task(), TaskPriority::Normal);
        }
        sync->ClearTasks();
        for (int i = 0; i < 5; ++i)
            sync->AddTask(&work, &Work::Three, 0.5f);
        sync->Run();
    }

    std::atomic<bool> drained{false};
    std::size_t notBack = 0;
    std::thread drainer([&] {
        scheduler->DrainTasks();
        notBack = missing(FindTaskContainer<One>(scheduler->GetContainers())) +
                  missing(FindTaskContainer<Two>(scheduler->GetContainers())) +
                  missing(FindTaskContainer<Three>(sync->GetContainers()));
        drained.store(true);
    });
    if (!OrvaneTest::WaitUntil([&] { return drained.load(); }, std::chrono::seconds(10)))
    {
        drainer.detach();
        FAIL() << "DrainTasks still waits for the workers";
    }
    drainer.join();
    EXPECT_EQ(work.runs.load(), kRounds * (10 + 4 + 5));
    // The workers still ran when the drain returned: the pools were whole because it waited.
    EXPECT_EQ(notBack, 0u);
    scheduler->DestroyThreads();
    delete sync;
    delete scheduler;
}
