// The action system in a played engine: its update runs as a task of the frame's first sync
// point and counts towards the next one exactly once.
#include "Components/ActionControl.h"
#include "System/Action/ActionDelay.h"
#include "System/Action/ActionSystem.h"
#include "System/Event/FrameEvents.h"
#include "System/General/PhysicsSystem.h"

#include "Support/EngineHost.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;

namespace
{
// Counts its updates on the worker that runs them; finishes after `frames`.
struct Counted : ActionBase
{
    Counted(int frames, int* updates) : ActionBase(DELAY), frames(frames), updates(updates) {}
    bool Update(float) override { return ++*updates >= frames; }
    int frames;
    int* updates;
};

struct SyncCounter
{
    int physicsSyncs = 0;
    void On(PhysicsSyncEvent*) { ++physicsSyncs; }
    EventListener listener;
};

TEST(ActionSystemConcurrency, PlayedFramesUpdateTheActionsAndCountOnce)
{
    int updates[2] = {}; // before the engine, which keeps the actions that count here
    EngineHost host;
    ASSERT_TRUE(host.Start());
    Orvane& engine = *host.engine;
    GameObjectFactory& factory = engine.GetGameObjectFactory();
    for (int i = 0; i < 2; ++i)
    {
        GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
        object->AddComponent<ActionControl>();
        ActionControl& actions = *object->GetComponent<ActionControl>();
        actions.AddAction(new Counted(5, &updates[i]));
        actions.AddAction(new ActionDelay(100.0f));
    }
    SyncCounter counter;
    counter.listener.Register(&engine.GetSystemEventManager(), &counter, &SyncCounter::On);
    ActionSystem& action = *engine.GetSystem<ActionSystem>();
    PhysicsSystem& physics = *engine.GetSystem<PhysicsSystem>();

    engine.StartGame();
    constexpr int kFrames = 12;
    host.Ticks(kFrames);
    EXPECT_EQ(action.GetUpdateCount(), static_cast<unsigned>(kFrames));
    EXPECT_EQ(counter.physicsSyncs, static_cast<int>(action.GetUpdateCount() + physics.GetUpdateCount()));
    EXPECT_EQ(updates[0], 5) << "updated once per frame until finished";
    EXPECT_EQ(updates[1], 5);
    for (ActionControl& actions : factory.GetComponentPool<ActionControl>())
        EXPECT_EQ(actions.GetActions().size(), actions.GetIfAlive() ? 1u : 0u);
    engine.StopGame();
}
}
