// One frame as the root runs it: three sync points and the frame events drive the system
// updates on the workers; fake systems count their runs.
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/Task/SyncPoint.h"
#include "System/Task/TaskScheduler.h"

#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace OrvaneEngine;
using OrvaneTest::WaitUntil;

namespace
{
struct FakeSystem
{
    virtual ~FakeSystem() = default;
    virtual void Update(float dt) = 0;
    std::atomic<int> updates{0};
    EventManager* events = nullptr;
};

// Ends by counting one arrival at the physics sync point, as the action update and the physics step do.
struct FakeAction : FakeSystem
{
    void Update(float) override
    {
        updates.fetch_add(1);
        events->QueueEvent<PhysicsSyncEvent>();
    }
};
struct FakePhysics : FakeAction
{
};

// Released by the physics sync point: both updates before it must have finished this frame.
struct FakeAfterPhysics : FakeSystem
{
    const FakeSystem* action = nullptr;
    const FakeSystem* physics = nullptr;
    std::atomic<int> early{0};
    void Update(float) override
    {
        const int frame = updates.load() + 1;
        if (action->updates.load() != frame || physics->updates.load() != frame)
            early.fetch_add(1);
        updates.fetch_add(1);
        events->QueueEvent<GameSyncEvent>();
    }
};
struct FakeParticles : FakeAfterPhysics
{
};
struct FakeAudio : FakeAfterPhysics
{
};
struct FakeTrails : FakeAfterPhysics
{
};
struct FakeGraphics : FakeSystem
{
    void Update(float) override { updates.fetch_add(1); }
};

// The end-of-frame tasks raise their done flag as their last action.
struct FakeFrameEndTask
{
    std::atomic<bool> done{true};
    std::atomic<int> runs{0};
    void Run()
    {
        runs.fetch_add(1);
        done.store(true);
    }
};

class FrameRoot
{
public:
    FrameRoot()
    {
        for (FakeSystem* system : {static_cast<FakeSystem*>(&action), static_cast<FakeSystem*>(&physics),
                                   static_cast<FakeSystem*>(&particles), static_cast<FakeSystem*>(&audio),
                                   static_cast<FakeSystem*>(&trails), static_cast<FakeSystem*>(&graphics)})
            system->events = &systemEvents;
        for (FakeAfterPhysics* system : {static_cast<FakeAfterPhysics*>(&particles),
                                         static_cast<FakeAfterPhysics*>(&audio), static_cast<FakeAfterPhysics*>(&trails)})
        {
            system->action = &action;
            system->physics = &physics;
        }
        listener.Register(&systemEvents, this, &FrameRoot::HandleStartSyncEvent);
        listener.Register(&systemEvents, this, &FrameRoot::HandlePhysicsSyncEvent);
        listener.Register(&systemEvents, this, &FrameRoot::HandleGameSyncEvent);
        listener.Register(&systemEvents, this, &FrameRoot::HandleEventSyncEvent);

        scheduler.CreateWorkerThreads(2);
        startSync.SetTaskScheduler(&scheduler);
        physicsSync.SetTaskScheduler(&scheduler);
        gameSync.SetTaskScheduler(&scheduler);
    }
    ~FrameRoot()
    {
        if (scheduler.IfScheduling())
            scheduler.DestroyThreads();
    }

    // One tick while playing; false when the frame did not end in time.
    bool RunFrame()
    {
        systemEvents.QueueEvent<StartSyncEvent>();
        frameDone = false;
        if (!WaitUntil([&] {
                systemEvents.Update();
                return frameDone;
            }))
            return false;
        frameDone = false;
        return true;
    }

    void HandleStartSyncEvent(StartSyncEvent*)
    {
        systemEvents.Update(); // re-entrant delivery, as the root's start stage does
        gameSync.ClearTasks();
        gameSync.SetDoneCount(3);
        startSync.ClearTasks();
        startSync.AddTask(&action, &FakeSystem::Update, kDt);
        startSync.AddTask(&physics, &FakeSystem::Update, kDt);
        physicsSync.ClearTasks();
        physicsSync.SetDoneCount(2);
        physicsSync.AddTask(&particles, &FakeSystem::Update, kDt);
        physicsSync.AddTask(&audio, &FakeSystem::Update, kDt);
        physicsSync.AddTask(&trails, &FakeSystem::Update, kDt);
        scheduler.AddTask(&graphics, &FakeSystem::Update, kDt);
        startSync.Run();
    }
    void HandlePhysicsSyncEvent(PhysicsSyncEvent*)
    {
        physicsSync.IncrementCounter();
        if (physicsSync.Ready())
            physicsSync.Run();
    }
    void HandleGameSyncEvent(GameSyncEvent*)
    {
        gameSync.IncrementCounter();
        if (!gameSync.Ready())
            return;
        gameSync.Run();
        ++scriptUpdates; // the main thread's part of the game stage
        arrivalsAtGameStage += particles.updates.load() + audio.updates.load() + trails.updates.load();
        systemEvents.QueueEvent<EventSyncEvent>();
    }
    void HandleEventSyncEvent(EventSyncEvent*)
    {
        // Lowered before queueing, so last frame's raised flags cannot end this wait.
        garbage.done.store(false);
        collision.done.store(false);
        scheduler.AddTask(&garbage, &FakeFrameEndTask::Run);
        scheduler.AddTask(&collision, &FakeFrameEndTask::Run);
        frameDone = WaitUntil([&] { return garbage.done.load() && collision.done.load(); });
    }

    static constexpr float kDt = 1.0f / 60.0f;

    EventManager systemEvents;
    EventListener listener;
    TaskScheduler scheduler;
    SyncPoint startSync;
    SyncPoint physicsSync;
    SyncPoint gameSync;

    FakeAction action;
    FakePhysics physics;
    FakeParticles particles;
    FakeAudio audio;
    FakeTrails trails;
    FakeGraphics graphics;
    FakeFrameEndTask garbage;
    FakeFrameEndTask collision;
    int scriptUpdates = 0;
    long arrivalsAtGameStage = 0;
    bool frameDone = false;
};
}

TEST(FrameChainConcurrency, EveryUpdateRunsOncePerFrame)
{
    constexpr int kFrames = 200;
    FrameRoot root;
    for (int frame = 1; frame <= kFrames; ++frame)
    {
        ASSERT_TRUE(root.RunFrame()) << "frame " << frame << " never ended";
        // Everything a sync point counts has run exactly once by the end of the frame.
        for (const FakeSystem* system : {static_cast<const FakeSystem*>(&root.action),
                                         static_cast<const FakeSystem*>(&root.physics),
                                         static_cast<const FakeSystem*>(&root.particles),
                                         static_cast<const FakeSystem*>(&root.audio),
                                         static_cast<const FakeSystem*>(&root.trails)})
            ASSERT_EQ(system->updates.load(), frame);
        ASSERT_EQ(root.scriptUpdates, frame);
        ASSERT_EQ(root.garbage.runs.load(), frame);
        ASSERT_EQ(root.collision.runs.load(), frame);
        ASSERT_EQ(root.startSync.GetCounter() + root.physicsSync.GetCounter() + root.gameSync.GetCounter(), 0u);
    }
    EXPECT_EQ(root.particles.early.load() + root.audio.early.load() + root.trails.early.load(), 0);
    EXPECT_EQ(root.arrivalsAtGameStage, 3L * kFrames * (kFrames + 1) / 2); // all three in, each frame

    // Nothing waits for the graphics update; it still runs once per frame.
    EXPECT_TRUE(WaitUntil([&] { return root.graphics.updates.load() == kFrames; }));
    root.scheduler.DestroyThreads();
    EXPECT_EQ(root.graphics.updates.load(), kFrames);

    // Refilling every frame reused the same pages.
    using Handler = TaskMemberFunctionHandler<FakeParticles, float>;
    const TaskContainer<Handler>* particlePool = FindTaskContainer<Handler>(root.physicsSync.GetContainers());
    ASSERT_NE(particlePool, nullptr);
    EXPECT_EQ(particlePool->GetPageCount(), 1u);
    EXPECT_EQ(particlePool->GetInUseCount(), 0u);
}
