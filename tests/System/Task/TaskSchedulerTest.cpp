/*
 * Checks the scheduler itself: its idle state, its queue, how many workers it picks and where it
 * pins them, and how it stops. Tests without workers look at the queue directly, while those with
 * workers learn from atomics set inside the tasks what has already happened. Some expectations
 * depend on the processors the process may use, so they are worked out from its affinity mask at
 * run time. A task that throws ends the process, which is why that case runs as a death test.
 */
#include "System/Task/TaskScheduler.h"

#include "Support/ProcessorMask.h"
#include "Support/ScopedEnv.h"
#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::AllowedProcessors;
using OrvaneTest::ScopedEnv;
using OrvaneTest::WaitUntil;

namespace
{
struct Counter
{
    std::atomic<int> runs{0};
    void Run() { runs.fetch_add(1); }
    void Fail() { throw std::runtime_error("the level file is gone"); }
};

}

TEST(TaskScheduler, NewSchedulerIsIdle)
{
    TaskScheduler scheduler;
    EXPECT_TRUE(scheduler.IfScheduling());
    EXPECT_FALSE(scheduler.IfAvailableTasks());
    EXPECT_EQ(scheduler.GetNumOfThreads(), 0u);

    const Task empty = scheduler.GetTask();
    EXPECT_EQ(empty.GetHandler(), nullptr);
    EXPECT_EQ(empty.GetContainer(), nullptr);
    EXPECT_EQ(empty.GetPriority(), 0u);

    // With no workers there is nothing to stop, yet the scheduler must still leave its scheduling
    // state.
    scheduler.DestroyThreads();
    EXPECT_FALSE(scheduler.IfScheduling());
}

TEST(TaskScheduler, ZeroWorkersQueueButNeverRun)
{
    TaskScheduler scheduler;
    scheduler.CreateWorkerThreads(0);
    EXPECT_EQ(scheduler.GetNumOfThreads(), 0u);

    Counter counter;
    scheduler.AddTask(&counter, &Counter::Run);
    // Gives a worker created by mistake time to take the task, since an immediate check could pass
    // too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(scheduler.IfAvailableTasks());
    EXPECT_EQ(counter.runs.load(), 0);
}

TEST(TaskScheduler, PriorityIsIgnoredAndTheTaskKeepsItsOwn)
{
    TaskScheduler scheduler;
    for (TaskPriority priority : {TaskPriority::Low, TaskPriority::Normal, TaskPriority::High})
    {
        // A task without a handler is enough, as it is queued and taken back but never executed.
        Task task;
        task.SetPriority(7);
        scheduler.AddTask(task, priority);
        EXPECT_TRUE(scheduler.IfAvailableTasks());
        EXPECT_EQ(scheduler.GetTask().GetPriority(), 7u);
        EXPECT_FALSE(scheduler.IfAvailableTasks());
    }
}

TEST(TaskScheduler, WorkerProcessorTable)
{
    // The rows follow (worker + 1) modulo 32: worker 30 gets processor 31, worker 31 wraps to 0
    // and worker 32 starts again at 1.
    const struct
    {
        unsigned int worker;
        unsigned int processor;
    } cases[] = {{0, 1}, {5, 6}, {30, 31}, {31, 0}, {32, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TaskScheduler::GetWorkerProcessor(c.worker), c.processor) << "worker " << c.worker;
}

TEST(TaskScheduler, DefaultWorkerCount)
{
    const cpu_set_t allowed = AllowedProcessors();
    const int processors = CPU_COUNT(&allowed);
    // Two processors are left free when there are more than three: 8 give 6 workers and 4 give 2,
    // while 3 or fewer give 1.
    const unsigned int fromMask = processors > 3 ? static_cast<unsigned int>(processors - 2) : 1u;

    // A value counts only if it is a whole positive number that fits. "3" is taken, while "0",
    // "-4", "2x" and the twenty-digit number fall back to the count from the mask.
    const struct
    {
        const char* value; // null: unset
        unsigned int expected;
    } cases[] = {{nullptr, fromMask}, {"3", 3}, {"1", 1}, {"0", fromMask}, {"-4", fromMask},
                 {"", fromMask},      {"two", fromMask}, {"2x", fromMask}, {"99999999999999999999", fromMask}};
    for (const auto& c : cases)
    {
        // The test scripts set it; each case restores it.
        ScopedEnv workers("ORVANE_WORKER_THREADS", c.value);
        EXPECT_EQ(TaskScheduler::GetDefaultNumOfThreads(), c.expected) << (c.value ? c.value : "(unset)");
    }
    EXPECT_GE(fromMask, 1u);
}

TEST(TaskScheduler, SleepThreadUnits)
{
    TaskScheduler scheduler;
    using Clock = std::chrono::steady_clock;
    // One unit is 100 ms, so the last value is a tenth of a nanosecond. Negative, zero and NaN
    // times must return at once too.
    for (float instant : {-0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.000000001f})
    {
        const auto start = Clock::now();
        scheduler.SleepThread(instant);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50)) << instant;
    }
    const auto start = Clock::now();
    scheduler.SleepThread(1.0f); // 100 ms
    // Only the lower bound is exact, because a sleep may last longer than asked on a busy machine.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
}

TEST(TaskSchedulerConcurrency, WorkersArePinnedWhereAllowed)
{
    // The mask of the process, against which each worker's own mask is compared below.
    const cpu_set_t allowed = AllowedProcessors();
    constexpr unsigned int kWorkers = 2;
    TaskScheduler scheduler;
    scheduler.CreateWorkerThreads(kWorkers);
    EXPECT_EQ(scheduler.GetNumOfThreads(), kWorkers);

    // Queued after the pinning, so every task sees its worker's final mask.
    struct Probe
    {
        cpu_set_t mask;
        std::atomic<bool> done{false};
        void Record()
        {
            CPU_ZERO(&mask);
            pthread_getaffinity_np(pthread_self(), sizeof(mask), &mask);
            // Set last, so that a reader who sees done may read the mask without a race.
            done.store(true);
        }
    };
    // Sized once and never grown: the tasks keep pointers to the probes, and the atomic inside
    // makes a probe impossible to copy.
    std::vector<Probe> probes(16);
    for (Probe& probe : probes)
        scheduler.AddTask(&probe, &Probe::Record);
    ASSERT_TRUE(WaitUntil([&] {
        for (const Probe& probe : probes)
            if (!probe.done.load())
                return false;
        return true;
    }));
    scheduler.DestroyThreads();

    for (const Probe& probe : probes)
    {
        // Either worker may have run a given probe, so a match with the processor of one of them
        // is enough.
        bool pinned = false;
        for (unsigned int i = 0; i < kWorkers; ++i)
        {
            const unsigned int processor = TaskScheduler::GetWorkerProcessor(i);
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            // A single-processor mask counts as pinned only where the process may use that
            // processor.
            pinned = pinned || (CPU_ISSET(processor, &allowed) && CPU_EQUAL(&probe.mask, &one));
        }
        // A worker whose processor is not ours runs with the process's own mask.
        EXPECT_TRUE(pinned || CPU_EQUAL(&probe.mask, &allowed));
    }
}

TEST(TaskSchedulerConcurrency, DestroyThreadsLeavesQueuedTasksUnrun)
{
    // Keeps the single worker busy for as long as the test wants, so that tasks queued behind it
    // cannot start.
    struct Gate
    {
        std::atomic<bool> entered{false};
        std::atomic<bool> open{false};
        std::atomic<int> finished{0};
        void Hold()
        {
            entered.store(true);
            while (!open.load())
                std::this_thread::yield();
            finished.fetch_add(1);
        }
    };
    Gate gate;
    Counter counter;
    TaskScheduler scheduler;
    scheduler.CreateWorkerThreads(1);
    scheduler.AddTask(&gate, &Gate::Hold);
    // The worker must be inside Hold before the counters are queued and the stop begins, or Hold
    // itself might be left unrun.
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
    for (int i = 0; i < 10; ++i)
        scheduler.AddTask(&counter, &Counter::Run);

    // DestroyThreads blocks until Hold returns, so another thread has to open the gate. The delay
    // lets the stop begin first; otherwise the freed worker could go on to a counter task.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open.store(true);
    });
    scheduler.DestroyThreads(); // returns once the running task has finished
    opener.join();
    EXPECT_EQ(gate.finished.load(), 1);
    EXPECT_EQ(counter.runs.load(), 0);
    EXPECT_TRUE(scheduler.IfAvailableTasks());
}

TEST(TaskSchedulerDeathTest, EscapingExceptionIsReportedThenEndsTheProcess)
{
    // The exception is thrown on the worker, so the statement waits up to 10 seconds for it to end
    // the process. The message must carry the exception's own text.
    EXPECT_DEATH(
        {
            Counter counter;
            TaskScheduler scheduler;
            scheduler.CreateWorkerThreads(1);
            scheduler.AddTask(&counter, &Counter::Fail);
            WaitUntil([] { return false; }, std::chrono::seconds(10));
        },
        "Task Error : the level file is gone");
}
