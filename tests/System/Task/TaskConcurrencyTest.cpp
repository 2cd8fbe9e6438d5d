/*
 * Puts the task queue and its handler pools under load from several threads and checks that each
 * task runs exactly once. Producers, workers and the main thread submit tasks whose ids index a
 * Ledger, and the ledger's total tells the main thread when everything has run. The order is the
 * same in the worker tests: submit, wait for the total, stop the workers, then read the run counts
 * and the pools. Stopping comes after the wait because DestroyThreads leaves queued tasks unrun,
 * and before the pool checks because a handler may still be on its way back when its task has
 * already been counted.
 */
#include "System/Task/SyncPoint.h"
#include "System/Task/TaskScheduler.h"

#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::WaitUntil;

namespace
{
// One run counter per task id: anything lost stays 0, anything run twice shows 2.
struct Ledger
{
    explicit Ledger(std::size_t size) : runs(new std::atomic<int>[size]), size(size)
    {
        // A plain new[] need not give the atomics a value, so each gets its 0 before a task can
        // touch it.
        for (std::size_t i = 0; i < size; ++i)
            runs[i].store(0);
    }

    void Mark(unsigned int id)
    {
        // Raised before total, so whoever sees total reach size also finds the run counts behind
        // it in place.
        runs[id].fetch_add(1);
        total.fetch_add(1);
    }
    void MarkNamed(unsigned int id, std::string name)
    {
        // An argument damaged on the way leaves its id at 0 runs, which shows up as a lost task.
        if (name == "task " + std::to_string(id))
            Mark(id);
    }
    // Half of these submit a follow-up from the worker, as system updates do.
    void MarkAndSpawn(unsigned int id, unsigned int child)
    {
        Mark(id);
        // Child 0 means no follow-up. That is unambiguous because children are numbered from
        // kSubmitted upwards.
        if (child != 0)
            scheduler->AddTask(this, &Ledger::Mark, child);
    }

    std::unique_ptr<std::atomic<int>[]> runs;
    std::size_t size;
    std::atomic<std::size_t> total{0};
    TaskScheduler* scheduler = nullptr;
};

void ExpectEachRanOnce(const Ledger& ledger)
{
    // Bad ids are summed up so that a failure gives one message instead of thousands.
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < ledger.size; ++i)
        wrong += ledger.runs[i].load() == 1 ? 0 : 1;
    EXPECT_EQ(wrong, 0u);
}

template <typename Handler, typename Owner>
void ExpectAllHandlersBack(const Owner& owner)
{
    const TaskContainer<Handler>* container = FindTaskContainer<Handler>(owner.GetContainers());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetInUseCount(), 0u);
    // A page has 64 slots; with nothing in use, each slot of each page must be back in the free
    // list.
    EXPECT_EQ(container->GetFreeCount(), container->GetPageCount() * 64);
}
}

TEST(TaskSchedulerConcurrency, ManyProducersNothingLostNothingTwice)
{
    constexpr unsigned int kProducers = 4;
    constexpr unsigned int kPerProducer = 6000;
    // 4 * 6000 gives 24000 submitted ids, and half as many children bring the ledger to 36000.
    constexpr unsigned int kSubmitted = kProducers * kPerProducer;
    // Ids [0, kSubmitted) come from the producers, the rest from tasks on the workers.
    Ledger ledger(kSubmitted + kSubmitted / 2);

    TaskScheduler scheduler;
    ledger.scheduler = &scheduler;
    scheduler.CreateWorkerThreads(3);

    std::vector<std::thread> producers;
    for (unsigned int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (unsigned int i = 0; i < kPerProducer; ++i)
            {
                const unsigned int id = p * kPerProducer + i;
                switch (id % 4)
                {
                case 0: scheduler.AddTask(&ledger, &Ledger::Mark, id); break;
                case 1: scheduler.AddTask(&ledger, &Ledger::MarkNamed, id, "task " + std::to_string(id)); break;
                default:
                    // ids 2 and 3 of each four spawn one child each: kSubmitted / 2 children
                    const unsigned int child = kSubmitted + (id / 4) * 2 + (id % 4 - 2);
                    scheduler.AddTask(&ledger, &Ledger::MarkAndSpawn, id, child);
                    break;
                }
            }
        });
    for (std::thread& producer : producers)
        producer.join();

    // Waits for children too, since they are part of size. A lost task makes the wait time out
    // instead of hanging the test.
    ASSERT_TRUE(WaitUntil([&] { return ledger.total.load() >= ledger.size; }));
    scheduler.DestroyThreads();
    // The wait accepts a larger total, so an extra run is caught here.
    EXPECT_EQ(ledger.total.load(), ledger.size);
    ExpectEachRanOnce(ledger);
    EXPECT_FALSE(scheduler.IfAvailableTasks());

    ExpectAllHandlersBack<TaskMemberFunctionHandler<Ledger, unsigned int>>(scheduler);
    ExpectAllHandlersBack<TaskMemberFunctionHandler<Ledger, unsigned int, std::string>>(scheduler);
    ExpectAllHandlersBack<TaskMemberFunctionHandler<Ledger, unsigned int, unsigned int>>(scheduler);
}

// A base class's function and the owner's own, with the same arguments, fill one pool: two
// threads submitting them at once must still take turns in it.
TEST(TaskSchedulerConcurrency, BaseAndOwnFunctionsShareOnePoolSafely)
{
    struct Base
    {
        virtual ~Base() = default;
        virtual void Count(unsigned int) = 0;
    };
    struct Counter final : Base
    {
        void Count(unsigned int) override { counted.fetch_add(1); }
        void Tally(unsigned int) { tallied.fetch_add(1); }
        std::atomic<unsigned int> counted{0};
        std::atomic<unsigned int> tallied{0};
    };
    constexpr unsigned int kEach = 3000;
    Counter counter;
    TaskScheduler scheduler;
    std::thread viaBase([&] {
        for (unsigned int i = 0; i < kEach; ++i)
            scheduler.AddTask(&counter, &Base::Count, i);
    });
    for (unsigned int i = 0; i < kEach; ++i)
        scheduler.AddTask(&counter, &Counter::Tally, i);
    viaBase.join();

    // No workers were created, so the drain runs the 6000 tasks on this thread.
    scheduler.DrainTasks();
    EXPECT_EQ(counter.counted.load(), kEach);
    EXPECT_EQ(counter.tallied.load(), kEach);
    // Looked up under Counter although half the tasks named Base::Count: both kinds are filed
    // under the owner's type.
    ExpectAllHandlersBack<TaskMemberFunctionHandler<Counter, unsigned int>>(scheduler);
}

// The main thread refills and releases while the workers hand the previous fills back.
TEST(SyncPointConcurrency, RefillWhileWorkersReleaseLosesNothing)
{
    constexpr unsigned int kFrames = 2000;
    constexpr unsigned int kPerFrame = 6;
    Ledger ledger(kFrames * kPerFrame);

    TaskScheduler scheduler;
    scheduler.CreateWorkerThreads(2);
    SyncPoint sync;
    sync.SetTaskScheduler(&scheduler);
    for (unsigned int frame = 0; frame < kFrames; ++frame)
    {
        // Handlers from the last frame may still be queued or running here; clearing forgets the
        // list but must not disturb them.
        sync.ClearTasks();
        for (unsigned int i = 0; i < kPerFrame; ++i)
            sync.AddTask(&ledger, &Ledger::Mark, frame * kPerFrame + i);
        sync.Run();
        sync.Run(); // a repeated release must not queue the same handlers again
    }

    ASSERT_TRUE(WaitUntil([&] { return ledger.total.load() >= ledger.size; }));
    // The workers must be stopped before the pool is counted, and before sync, which goes out of
    // scope ahead of the scheduler, takes its pools with it.
    scheduler.DestroyThreads();
    ExpectEachRanOnce(ledger);
    EXPECT_EQ(ledger.total.load(), ledger.size);
    ExpectAllHandlersBack<TaskMemberFunctionHandler<Ledger, unsigned int>>(sync);
}
