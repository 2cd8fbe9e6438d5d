/*
 * Checks how task handlers are pooled: pages of 64 slots, a free list that reuses slots in turn,
 * and a separate pool for each handler type in each owner. A submission copies the function and
 * its arguments into a slot, and executing the task gives the slot back. The tests run on a single
 * thread without workers, so the page, free and in-use counts can be compared with exact numbers
 * at each step. Tracked arguments make the lifetime of the handlers inside the slots visible,
 * including when a copy throws.
 */
#include "System/Task/TaskContainer.h"

#include "System/Task/SyncPoint.h"
#include "System/Task/TaskScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneEngine;

namespace
{
struct Recorder
{
    std::vector<int> values;
    std::vector<std::string> texts;
    void Take(int value) { values.push_back(value); }
    void Text(std::string text) { texts.push_back(text); }
};
using TakeHandler = TaskMemberFunctionHandler<Recorder, int>;

// Counts live objects and the ids of the ones destroyed.
struct Tracked
{
    static inline int live = 0;
    static inline bool failCopies = false;
    static inline std::vector<int> destroyed;
    int id = 0;

    Tracked() { ++live; }
    explicit Tracked(int i) : id(i) { ++live; }
    // The throw comes before live is raised. A constructor that throws gets no matching destructor
    // call, so the count stays balanced.
    Tracked(const Tracked& other) : id(other.id)
    {
        if (failCopies)
            throw std::runtime_error("copy failed");
        ++live;
    }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked()
    {
        --live;
        destroyed.push_back(id);
    }
};
struct TrackedOwner
{
    void Use(Tracked) {}
};
using TrackedHandler = TaskMemberFunctionHandler<TrackedOwner, Tracked>;

// Base and override write to different fields, so a test can tell which of the two ran.
struct System
{
    virtual ~System() = default;
    virtual void Update(float dt) { base += dt; }
    float base = 0.0f;
};
struct Physics : System
{
    void Update(float dt) override { own += dt; }
    float own = 0.0f;
};

// Runs every queued task on the calling thread, as a worker would.
int Drain(TaskScheduler& scheduler)
{
    int ran = 0;
    // The step expression fetches the next task and then counts the one just run, so the final
    // empty task is not counted.
    for (Task task = scheduler.GetTask(); task.GetHandler(); task = scheduler.GetTask(), ++ran)
        task.Execute();
    return ran;
}
}

TEST(TaskContainer, PagesOfSixtyFour)
{
    Recorder recorder;
    TaskContainer<TakeHandler> container;
    EXPECT_EQ(container.GetPageCount(), 1u);
    EXPECT_EQ(container.GetFreeCount(), 64u);

    std::vector<Task> out;
    for (int i = 0; i < 63; ++i)
        out.push_back(container.AddTask(&recorder, &Recorder::Take, i));
    EXPECT_EQ(container.GetPageCount(), 1u); // 63 out: still one page
    EXPECT_EQ(container.GetFreeCount(), 1u);

    out.push_back(container.AddTask(&recorder, &Recorder::Take, 63));
    EXPECT_EQ(container.GetPageCount(), 2u); // the 64th adds a page at once
    // The first page is now fully handed out, so these 64 free slots are the new page's.
    EXPECT_EQ(container.GetFreeCount(), 64u);
    EXPECT_EQ(container.GetInUseCount(), 64u);

    for (Task& task : out)
        task.Execute();
    EXPECT_EQ(container.GetFreeCount(), 128u);
    EXPECT_EQ(container.GetInUseCount(), 0u);
    ASSERT_EQ(recorder.values.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(recorder.values[i], i);
}

TEST(TaskContainer, TwoHundredSubmissionsWithoutWorkers)
{
    Recorder recorder;
    TaskScheduler scheduler;
    for (int i = 0; i < 200; ++i)
        scheduler.AddTask(&recorder, &Recorder::Take, i);

    const TaskContainer<TakeHandler>* container = FindTaskContainer<TakeHandler>(scheduler.GetContainers());
    ASSERT_NE(container, nullptr);
    // A page is added when the last free slot goes, at the 64th, 128th and 192nd task, which makes
    // four pages. Of their 256 slots 200 are in use and 56 free.
    EXPECT_EQ(container->GetPageCount(), 4u);
    EXPECT_EQ(container->GetInUseCount(), 200u);
    EXPECT_EQ(container->GetFreeCount(), 56u);

    EXPECT_EQ(Drain(scheduler), 200);
    EXPECT_EQ(container->GetInUseCount(), 0u);
    EXPECT_EQ(recorder.values.front(), 0);
    EXPECT_EQ(recorder.values.back(), 199);
}

TEST(TaskContainer, SteadySubmitAndRunDoesNotGrow)
{
    Recorder recorder;
    TaskScheduler scheduler;
    // 48 tasks per round stay below the 64th allocation that would add a page. If slots were not
    // returned, the second round would already grow the pool.
    for (int round = 0; round < 1000; ++round)
    {
        for (int i = 0; i < 48; ++i)
            scheduler.AddTask(&recorder, &Recorder::Take, i);
        ASSERT_EQ(Drain(scheduler), 48);
    }
    const TaskContainer<TakeHandler>* container = FindTaskContainer<TakeHandler>(scheduler.GetContainers());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetPageCount(), 1u);
    EXPECT_EQ(container->GetFreeCount(), 64u);
    EXPECT_EQ(recorder.values.size(), 48000u);
}

TEST(TaskContainer, ReleaseKeepsTheHandlerUntilTheSlotIsReused)
{
    // The list is static and outlives a test, so ids left by an earlier one are dropped first.
    Tracked::destroyed.clear();
    {
        // The inner scope destroys the container before the last check, which expects no tracked
        // object to survive it.
        TrackedOwner owner;
        TaskContainer<TrackedHandler> container;
        // Each of the 64 slots holds a default-built handler from the start, and with it one
        // Tracked.
        EXPECT_EQ(Tracked::live, 64);

        Task first = container.AddTask(&owner, &TrackedOwner::Use, Tracked(7));
        first.Execute(); // released: the slot's handler stays as it was
        EXPECT_EQ(Tracked::live, 64);
        // Temporaries with id 7 were destroyed while the task was submitted and run. Forgetting
        // them leaves the copy in the slot as the one source of a 7.
        Tracked::destroyed.clear();

        // The released slot went to the back of the free list: the 64th allocation reuses it.
        std::vector<Task> out;
        // These take the 63 slots ahead of the released one, so the 7 must still be alive
        // afterwards.
        for (int i = 0; i < 63; ++i)
            out.push_back(container.AddTask(&owner, &TrackedOwner::Use, Tracked(100 + i)));
        EXPECT_EQ(std::count(Tracked::destroyed.begin(), Tracked::destroyed.end(), 7), 0);
        const Task reused = container.AddTask(&owner, &TrackedOwner::Use, Tracked(200));
        EXPECT_EQ(reused.GetHandler(), first.GetHandler());
        // The old handler is destroyed once, when its slot is filled anew and not when it was
        // released.
        EXPECT_EQ(std::count(Tracked::destroyed.begin(), Tracked::destroyed.end(), 7), 1);
        EXPECT_EQ(container.GetPageCount(), 2u); // taking the last free slot added one
        EXPECT_EQ(Tracked::live, 128);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TaskContainer, FailedCopyLeavesALiveHandlerInAFreeSlot)
{
    {
        TrackedOwner owner;
        TaskContainer<TrackedHandler> container;
        const TrackedHandler value(&owner, &TrackedOwner::Use, Tracked(3));
        // 64 default handlers in the page plus the one in value.
        EXPECT_EQ(Tracked::live, 65);

        Tracked::failCopies = true;
        EXPECT_THROW(container.Allocate(value), std::runtime_error);
        Tracked::failCopies = false;

        EXPECT_EQ(Tracked::live, 65); // the slot holds a default handler, not a destroyed one
        EXPECT_EQ(container.GetFreeCount(), 64u);
        EXPECT_EQ(container.GetInUseCount(), 0u);
        // The slot must also be usable again, so an allocation that follows the failure succeeds.
        EXPECT_NE(container.Allocate(value), nullptr);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TaskContainer, ArgumentsAreCopiesAndCallsDispatchVirtually)
{
    Recorder recorder;
    Physics physics;
    TaskScheduler scheduler;

    std::string path = "Data\\Textures\\rock.png";
    scheduler.AddTask(&recorder, &Recorder::Text, path);
    // Changed while the task is still queued: the handler must hold its own string, not refer to
    // this one.
    path = "changed";
    // Submitted through the base pointer and the base's function, yet the override must run, so
    // own becomes 0.5 and base stays 0.
    scheduler.AddTask(static_cast<System*>(&physics), &System::Update, 0.5f);
    EXPECT_EQ(Drain(scheduler), 2);

    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0], "Data\\Textures\\rock.png");
    EXPECT_FLOAT_EQ(physics.own, 0.5f);
    EXPECT_FLOAT_EQ(physics.base, 0.0f);
}

TEST(TaskContainer, EveryOwnerMapHasItsOwnPools)
{
    Recorder recorder;
    TaskScheduler scheduler;
    SyncPoint first;
    SyncPoint second;
    scheduler.AddTask(&recorder, &Recorder::Take, 1);
    first.AddTask(&recorder, &Recorder::Take, 2);
    second.AddTask(&recorder, &Recorder::Take, 3);

    // A task carries the pool it came from, so comparing these pointers shows which owner's map
    // supplied the handler.
    const BaseTaskContainer* fromScheduler = scheduler.GetTask().GetContainer();
    const BaseTaskContainer* fromFirst = first.GetTasks().at(0).GetContainer();
    const BaseTaskContainer* fromSecond = second.GetTasks().at(0).GetContainer();
    EXPECT_EQ(fromScheduler, FindTaskContainer<TakeHandler>(scheduler.GetContainers()));
    EXPECT_EQ(fromFirst, FindTaskContainer<TakeHandler>(first.GetContainers()));
    EXPECT_NE(fromScheduler, fromFirst);
    EXPECT_NE(fromFirst, fromSecond);

    // Another argument list is another handler type, with its own pool.
    EXPECT_EQ((FindTaskContainer<TaskMemberFunctionHandler<Recorder, std::string>>(scheduler.GetContainers())), nullptr);
}
