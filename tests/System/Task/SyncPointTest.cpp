/*
 * Drives a SyncPoint from one thread and checks when it lets its stored tasks go into a
 * TaskScheduler. Tasks are stored with AddTask, arrivals are counted with IncrementCounter, and
 * Run queues the tasks and resets the counter once the done count is reached. No test here creates
 * workers, so released tasks stay in the queue until the test takes them out and executes them
 * itself. That makes both the order of release and the number of releases exact.
 */
#include "System/Task/SyncPoint.h"

#include "System/Task/TaskScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneEngine;

namespace
{
struct Recorder
{
    std::vector<int> values;
    void Take(int value) { values.push_back(value); }
};

// Takes every queued task without running it.
std::vector<Task> TakeQueued(TaskScheduler& scheduler)
{
    std::vector<Task> tasks;
    // An empty queue hands back a task with a null handler, which ends the loop.
    for (Task task = scheduler.GetTask(); task.GetHandler(); task = scheduler.GetTask())
        tasks.push_back(task);
    return tasks;
}

class SyncPointTest : public testing::Test
{
protected:
    SyncPointTest() { sync.SetTaskScheduler(&scheduler); }

    void Fill(int count)
    {
        for (int i = 0; i < count; ++i)
            sync.AddTask(&recorder, &Recorder::Take, i);
    }

    Recorder recorder;
    // Declared before sync, so it is destroyed after the sync point that was given its address.
    TaskScheduler scheduler;
    SyncPoint sync;
};
}

TEST_F(SyncPointTest, NewSyncPointIsReady)
{
    SyncPoint fresh;
    EXPECT_EQ(fresh.GetDoneCount(), 0u);
    EXPECT_TRUE(fresh.Ready());
    fresh.Run(); // no scheduler needed when nothing is stored
    EXPECT_EQ(fresh.GetCounter(), 0u);
    EXPECT_FALSE(scheduler.IfAvailableTasks());
}

TEST_F(SyncPointTest, ReleasesInOrderWhenTheCountIsReached)
{
    sync.SetDoneCount(2);
    Fill(3);
    EXPECT_FALSE(scheduler.IfAvailableTasks()); // storing queues nothing

    sync.IncrementCounter();
    EXPECT_FALSE(sync.Ready());
    sync.Run();
    EXPECT_FALSE(scheduler.IfAvailableTasks());
    EXPECT_EQ(sync.GetCounter(), 1u);

    sync.IncrementCounter();
    EXPECT_TRUE(sync.Ready());
    sync.Run();
    EXPECT_EQ(sync.GetCounter(), 0u);
    std::vector<Task> queued = TakeQueued(scheduler);
    ASSERT_EQ(queued.size(), 3u);
    // The queue must hold the very handlers the sync point stored, in the same order, not copies
    // of them.
    for (std::size_t i = 0; i < queued.size(); ++i)
        EXPECT_EQ(queued[i].GetHandler(), sync.GetTasks()[i].GetHandler());
    for (Task& task : queued)
        task.Execute();
    EXPECT_EQ(recorder.values, (std::vector<int>{0, 1, 2}));

    EXPECT_EQ(sync.GetTasks().size(), 3u); // kept until cleared
    sync.ClearTasks();
    EXPECT_TRUE(sync.GetTasks().empty());
}

TEST_F(SyncPointTest, PureCounterOnlyResets)
{
    sync.SetDoneCount(3);
    for (int arrival = 1; arrival <= 3; ++arrival)
    {
        sync.IncrementCounter();
        EXPECT_EQ(sync.Ready(), arrival == 3);
        sync.Run();
    }
    EXPECT_EQ(sync.GetCounter(), 0u);
    EXPECT_FALSE(scheduler.IfAvailableTasks());
}

TEST_F(SyncPointTest, SetDoneCountKeepsTheCounter)
{
    // The done count is still 0 here; raising it to 2 afterwards must find both arrivals counted.
    sync.IncrementCounter();
    sync.IncrementCounter();
    sync.SetDoneCount(2);
    EXPECT_EQ(sync.GetCounter(), 2u);
    EXPECT_TRUE(sync.Ready());
}

// A handler goes back to its pool after it ran and may be handed out anew: releasing it
// a second time would run somebody else's task.
TEST_F(SyncPointTest, RepeatedRunReleasesEachStoredTaskOnce)
{
    // With the default done count of 0 the sync point is ready at once, so no arrival is needed
    // before Run.
    Fill(2);
    sync.Run();
    EXPECT_EQ(TakeQueued(scheduler).size(), 2u);

    // An arrival makes the counter 1, so the reset to 0 shows that this Run took effect although
    // it queued nothing.
    sync.IncrementCounter();
    sync.Run();
    EXPECT_EQ(sync.GetCounter(), 0u);
    EXPECT_FALSE(scheduler.IfAvailableTasks());
    EXPECT_EQ(sync.GetTasks().size(), 2u);

    // A task added after the release goes alone; after a clear and refill all go again.
    sync.AddTask(&recorder, &Recorder::Take, 9);
    sync.Run();
    std::vector<Task> queued = TakeQueued(scheduler);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].GetHandler(), sync.GetTasks()[2].GetHandler());

    sync.ClearTasks();
    Fill(2);
    sync.Run();
    EXPECT_EQ(TakeQueued(scheduler).size(), 2u);
}

TEST_F(SyncPointTest, RefillingEveryFrameDoesNotGrowThePool)
{
    // Five handlers are out per frame and all are back before the next fill, so one page of 64
    // serves 500 frames, or 2500 runs.
    for (int frame = 0; frame < 500; ++frame)
    {
        sync.ClearTasks();
        Fill(5);
        sync.Run();
        for (Task& task : TakeQueued(scheduler))
            task.Execute();
    }
    using Handler = TaskMemberFunctionHandler<Recorder, int>;
    const TaskContainer<Handler>* container = FindTaskContainer<Handler>(sync.GetContainers());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetPageCount(), 1u);
    EXPECT_EQ(container->GetInUseCount(), 0u);
    EXPECT_EQ(recorder.values.size(), 2500u);
}

TEST(SyncPointDeathTest, ReleasingWithoutASchedulerIsFatal)
{
    Recorder recorder;
    SyncPoint sync;
    sync.AddTask(&recorder, &Recorder::Take, 1);
    // One stored task and a done count of 0 make Run try to release, which is where the missing
    // scheduler matters.
    EXPECT_DEATH(sync.Run(), "m_scheduler != nullptr");
}
