// The engine driven tick by tick as the editor host drives the shared library.
#include "Core/Orvane.h"
#include "System/Action/ActionSystem.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/General/FSMSystem.h"
#include "System/General/PhysicsSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/Texture.h"
#include "System/Graphics/TrailSystem.h"
#include "System/Script/ScriptManager.h"

#include "Support/EngineHost.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;

namespace
{
// Looks at the systems' update counts when the chain's events are delivered, after the root's
// own handler has run.
struct ChainObserver
{
    Orvane* engine = nullptr;
    unsigned frame = 0; // the frame being played, from 1
    int earlyPhysicsStage = 0;
    int earlyGameStage = 0;
    int gameStages = 0;
    EventListener listener;

    unsigned ActionAndPhysicsBehind() const
    {
        return (engine->GetSystem<ActionSystem>()->GetUpdateCount() != frame) +
               (engine->GetSystem<PhysicsSystem>()->GetUpdateCount() != frame);
    }
    // Every GameSyncEvent comes from a task the physics sync point released: the start sync
    // point's two updates of this frame have finished.
    void OnGameSync(GameSyncEvent*) { earlyPhysicsStage += ActionAndPhysicsBehind(); }
    // The end of the frame: all five worker updates of this frame and the script update ran.
    void OnEventSync(EventSyncEvent*)
    {
        ++gameStages;
        earlyGameStage += ActionAndPhysicsBehind();
        earlyGameStage += engine->GetSystem<ParticleSystem>()->GetUpdateCount() != frame;
        earlyGameStage += engine->GetSystem<AudioManager>()->GetUpdateCount() != frame;
        earlyGameStage += engine->GetSystem<TrailSystem>()->GetUpdateCount() != frame;
        earlyGameStage += engine->GetSystem<ScriptManager>()->GetUpdateCount() != frame;
    }
};

template <typename T>
struct Recording : T
{
    std::vector<std::string>* log = nullptr;
    std::string name;
    void TerminateSystem() override
    {
        log->push_back(name + " terminate");
        T::TerminateSystem();
    }
    ~Recording() override { log->push_back(name + " delete"); }
};

// Swaps the root's system at index for a recording one of the same kind.
template <typename T>
void Record(Orvane& engine, std::size_t index, std::vector<std::string>& log, const char* name)
{
    auto* recording = new Recording<T>;
    recording->log = &log;
    recording->name = name;
    System*& slot = engine.GetSystems()[index];
    slot->TerminateSystem();
    delete slot;
    slot = recording;
}
}

TEST(OrvaneConcurrency, HostDrivesStartupFramesPlayControlAndShutdown)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;

    // Creation order, also the order of every walk over the systems.
    const std::vector<const std::type_info*> order = {
        &typeid(CollisionSystem), &typeid(PhysicsSystem), &typeid(AudioManager),
        &typeid(ActionSystem),    &typeid(ParticleSystem), &typeid(TrailSystem),
        &typeid(ScriptManager),   &typeid(FSMSystem),      &typeid(Graphics)};
    ASSERT_EQ(engine.GetSystems().size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(typeid(*engine.GetSystems()[i]), *order[i]) << i;
        EXPECT_EQ(engine.GetSystems()[i]->GetScheduler(), &engine.GetScheduler());
        EXPECT_EQ(engine.GetSystems()[i]->GetResourceManager(), &engine.GetResourceManager());
    }
    EXPECT_EQ(engine.GetSystem<System>(), nullptr);
    EXPECT_TRUE(engine.GetSystem<ActionSystem>()->IfFunctionLibraryReady());
    EXPECT_EQ(host.window->GetWindowTitle(), "Molvy Trask!");
    EXPECT_GE(engine.GetScheduler().GetNumOfThreads(), 1u);

    Graphics& graphics = *engine.GetGraphics();
    ActionSystem& action = *engine.GetSystem<ActionSystem>();

    // Stopped: the editor view only.
    host.Ticks(10);
    EXPECT_EQ(graphics.GetEditorUpdateCount(), 10u);
    EXPECT_EQ(graphics.GetRenderCount(), 10u);
    EXPECT_EQ(graphics.GetUpdateCount(), 0u);
    EXPECT_EQ(action.GetUpdateCount(), 0u);

    ChainObserver observer;
    observer.engine = &engine;
    observer.listener.Register(&engine.GetSystemEventManager(), &observer, &ChainObserver::OnGameSync);
    observer.listener.Register(&engine.GetSystemEventManager(), &observer, &ChainObserver::OnEventSync);

    engine.StartGame();
    EXPECT_TRUE(engine.IfGameRunning());
    constexpr unsigned kFrames = 30;
    for (unsigned i = 0; i < kFrames; ++i)
    {
        observer.frame = i + 1;
        engine.RunEngine();
        // One frame per tick, whole: every worker update of this frame has run.
        ASSERT_EQ(action.GetUpdateCount(), i + 1);
        ASSERT_EQ(engine.GetSystem<TrailSystem>()->GetUpdateCount(), i + 1);
        ASSERT_EQ(graphics.GetUpdateCount(), i + 1);
        ASSERT_EQ(graphics.GetRenderCount(), 10u + i + 1);
    }
    EXPECT_EQ(observer.gameStages, static_cast<int>(kFrames));
    EXPECT_EQ(observer.earlyPhysicsStage, 0);
    EXPECT_EQ(observer.earlyGameStage, 0);
    EXPECT_EQ(engine.GetGSM().GetLevel().GetLevelName(), "Default");

    // Paused: the editor view again, no frame.
    engine.PauseGame();
    EXPECT_TRUE(engine.IfGamePaused());
    const unsigned editorBefore = graphics.GetEditorUpdateCount();
    host.Ticks(3);
    EXPECT_EQ(action.GetUpdateCount(), kFrames);
    EXPECT_EQ(graphics.GetEditorUpdateCount(), editorBefore + 3);
    engine.PauseGame();
    EXPECT_FALSE(engine.IfGamePaused());
    engine.RunEngine();
    EXPECT_EQ(action.GetUpdateCount(), kFrames + 1);

    engine.GetFRC().SetTimeScale(0.0f);
    engine.GetInput().DisplayCursor(false);
    engine.StopGame();
    EXPECT_FALSE(engine.IfGameRunning());
    EXPECT_EQ(engine.GetFRC().GetTimeScale(), 1.0f);
    EXPECT_TRUE(engine.GetInput().GetIfShowCursor());
    EXPECT_FALSE(engine.GetInput().GetIfSnapCursor());
    host.Ticks(2);
    EXPECT_EQ(action.GetUpdateCount(), kFrames + 1);

    // Shutdown order: each system terminated, then deleted, in creation order.
    std::vector<std::string> log;
    Record<CollisionSystem>(engine, 0, log, "collision");
    Record<PhysicsSystem>(engine, 1, log, "physics");
    Record<FSMSystem>(engine, 7, log, "fsm");
    engine.TerminateEngine();
    EXPECT_EQ(log, (std::vector<std::string>{"collision terminate", "collision delete", "physics terminate",
                                              "physics delete", "fsm terminate", "fsm delete"}));
    EXPECT_TRUE(engine.GetSystems().empty());
    EXPECT_FALSE(engine.GetScheduler().IfScheduling()) << "the workers are joined";
}

TEST(OrvaneConcurrency, PausedScaleReachesTasksAndScriptsButNotInput)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    engine.StartGame();
    host.Ticks(3);
    engine.Pause();
    host.Ticks(2);
    EXPECT_EQ(engine.GetSystem<ScriptManager>()->GetLastDeltaTime(), 0.0f);
    EXPECT_GT(engine.GetFRC().GetFixedDeltaTime(), 0.0f);
    engine.Unpause();
    host.Ticks(2);
    EXPECT_GT(engine.GetSystem<ScriptManager>()->GetLastDeltaTime(), 0.0f);
}

// A quit request must not leave RunEngine spinning, nor a frame half run.
TEST(OrvaneConcurrency, QuitStopsFramesWithoutHanging)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    engine.StartGame();
    host.Ticks(2);
    ActionSystem& action = *engine.GetSystem<ActionSystem>();
    const unsigned before = action.GetUpdateCount();
    engine.GetGSM().QuitGame();
    host.Ticks(3);
    EXPECT_EQ(action.GetUpdateCount(), before);
    EXPECT_FALSE(engine.GetGSM().RunGSM());
    // Play can start again.
    engine.StartGame();
    host.Ticks(1);
    EXPECT_EQ(action.GetUpdateCount(), before + 1);
}

// Resources still loading when the host shuts down are run out first, not cut off under
// a system being deleted.
TEST(OrvaneConcurrency, ShutdownDrainsQueuedTasks)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    for (int i = 0; i < 20; ++i)
        engine.GetResourceManager().LoadAsync<Texture>("Assets\\art\\t" + std::to_string(i) + ".png");
    engine.TerminateEngine();
    EXPECT_EQ(engine.GetResourceManager().GetPendingLoadCount(), 0u);
    EXPECT_FALSE(engine.GetScheduler().IfAcceptingTasks());
}
