// The root object as the game program drives it: its loop, its close, its focus and the
// handlers that finish a level load; beside the library's where the two differ.
#include "Components/ScriptComponent.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Platform/PlatformSignals.h"
#include "System/Event/GameEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/FSMSystem.h"
#include "System/General/Input.h"
#include "System/Script/ScriptManager.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Task/AsyncOperation.h"

#include "Support/EngineHost.h"
#include "Support/LuaChunks.h"
#include "Support/ScopedBuildKind.h"
#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

namespace OrvaneTest
{
namespace
{
using namespace OrvaneEngine;

// Counts what the scripts would hear of pausing.
struct PauseProbe
{
    explicit PauseProbe(EventManager& events)
    {
        listener.Register(&events, this, &PauseProbe::OnPause);
        listener.Register(&events, this, &PauseProbe::OnUnpause);
    }
    void OnPause(PauseEvent*) { ++pauses; }
    void OnUnpause(UnpauseEvent*) { ++unpauses; }

    int pauses = 0;
    int unpauses = 0;
    EventListener listener;
};

struct FocusProbe
{
    explicit FocusProbe(EventManager& events) { listener.Register(&events, this, &FocusProbe::OnLoss); }
    void OnLoss(WindowLoseFocusEvent*) { ++losses; }

    int losses = 0;
    EventListener listener;
};

class GameRoot : public ::testing::TestWithParam<BuildKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
        // No frame waits for the limiter.
        Root().GetFRC().SetFrameRate(1000000);
    }

    bool Game() const { return GetParam() == BuildKind::GameProgram; }
    Orvane& Root() { return *host.engine; }
    ::Window& Win() { return *host.window; }
    EventManager& SystemEvents() { return Root().GetSystemEventManager(); }
    ScriptManager& Scripts() { return *Root().GetSystem<ScriptManager>(); }
    std::string Text(const std::string& expression) { return EvalChunk(Scripts().GetLuaState(), expression).ToString(); }

    // An object of the running scene with one script, started as a level's would be.
    ScriptComponent* Scripted(const std::string& file, const std::string& text)
    {
        host.WriteFile("Scripts/" + file, text);
        Scripts().AddScript("Scripts\\", file);
        GameObject* object = Root().GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
        object->AddComponent<ScriptComponent>();
        ScriptComponent* script = object->GetComponent<ScriptComponent>();
        script->GetScripts().push_back(file);
        Scripts().InitializeScripts();
        Scripts().PostInitializeScripts();
        return script;
    }

    // Until the game ends, as the program runs it.
    void RunToTheEnd()
    {
        Root().SetFramesPerRun(0);
        Root().RunEngine();
    }

    ScopedBuildKind m_kind{GetParam()};
    EngineHost host;
};

using GameOnly = GameRoot;

std::string BuildName(const testing::TestParamInfo<BuildKind>& info)
{
    return info.param == BuildKind::GameProgram ? "Game" : "Library";
}
}

TEST_P(GameRoot, SetUpMakesTheContentFoldersOnlyForTheLibrary)
{
    EXPECT_EQ(Win().GetWindowTitle(), "Molvy Trask!");
    for (const char* folder : {"Archetypes", "Scripts", "Assets", "Assets/art", "Assets/sound", "Levels", "Actions"})
        EXPECT_EQ(std::filesystem::is_directory(host.Work() / folder), !Game()) << folder;
}

// The game program times nothing and its state machines read no script library.
TEST_P(GameRoot, OnlyTheLibraryHasProfilerSectionsAndAStateMachineLibrary)
{
    host.Ticks(1);
    EXPECT_EQ(Root().GetProfiler().GetTable().empty(), Game());
    EXPECT_EQ(Root().GetSystem<ScriptManager>()->GetProfiler() == nullptr, Game());
    EXPECT_EQ(Root().GetSystem<FSMSystem>()->GetScriptLibrary() == nullptr, Game());
}

TEST_P(GameRoot, ScriptLoadRequestsReachTheStateManagerOnlyInTheGame)
{
    GameStateManager& gsm = Root().GetGSM();
    gsm.Initialize(GStates::Running);
    struct Case
    {
        bool async;
        const char* name;
    };
    for (const Case& c : {Case{false, "Levels\\One.lvl"}, Case{true, "Levels\\Two.lvl"}})
    {
        if (c.async)
            SystemEvents().QueueEvent<ToLoadAsyncEvent>(c.name);
        else
            SystemEvents().QueueEvent<ToLoadEvent>(c.name);
        SystemEvents().Update();
        EXPECT_EQ(gsm.GetLevelName(), Game() ? c.name : "Default");
        EXPECT_EQ(gsm.GetNextGameState(), Game() ? GStates::Load : GStates::Running);
        // Handed to the level only by the loop's next pass.
        EXPECT_NE(Root().GetGSM().GetLevel().GetRequestedName(), c.name);
        gsm.Initialize(GStates::Running);
    }
}

// Losing the focus pauses with the input off and every key up; regaining it gives the input
// back and nothing else.
TEST_P(GameRoot, FocusPausesAndRegainingItOnlyEnablesTheInput)
{
    PauseProbe probe(SystemEvents());
    EventManager& window = *Win().GetEventManager();
    Input& input = Root().GetInput();
    auto key = [&](char code) {
        window.QueueEvent<WindowKeyDownEvent>(code);
        window.Update();
        return input.GetKeyArray()[static_cast<unsigned char>(code)];
    };
    ASSERT_EQ(key('A'), 1.0f);

    window.QueueEvent<WindowLoseFocusEvent>();
    window.Update();
    SystemEvents().Update();
    EXPECT_EQ(Root().GetFRC().GetTimeScale(), Game() ? 0.0f : 1.0f);
    EXPECT_EQ(probe.pauses, Game() ? 1 : 0);
    EXPECT_EQ(input.GetKeyArray()['A'], Game() ? 0.0f : 1.0f);
    EXPECT_EQ(key('B'), Game() ? 0.0f : 1.0f) << "the input is off";

    window.QueueEvent<WindowGainFocusEvent>();
    window.Update();
    SystemEvents().Update();
    EXPECT_EQ(key('C'), 1.0f);
    EXPECT_EQ(Root().GetFRC().GetTimeScale(), Game() ? 0.0f : 1.0f) << "still paused";
    EXPECT_EQ(probe.unpauses, 0);
}

// Done needs both the objects and the resources, whichever comes second; the library's is
// done with the objects.
TEST_P(GameRoot, AnAsynchronousLoadIsDoneOnceObjectsAndResourcesAreIn)
{
    AsyncOperation& operation = Root().GetLevelAsyncOperation();
    struct Case
    {
        bool objectsFirst;
    };
    for (const Case& c : {Case{true}, Case{false}})
    {
        SCOPED_TRACE(c.objectsFirst ? "objects first" : "resources first");
        Root().SetIfLoadLevelAysnc(true);
        operation.Reset();
        if (c.objectsFirst)
        {
            Root().HandleAsyncGameObjectLoadedEvent(nullptr);
            EXPECT_EQ(operation.IfDone(), !Game()) << "progress is still 0";
            Root().HandleFinishInitialLoadingEvent(nullptr);
        }
        else
        {
            Root().HandleFinishInitialLoadingEvent(nullptr);
            EXPECT_FALSE(operation.IfDone());
            EXPECT_FLOAT_EQ(operation.GetProgress(), 0.9f) << "the objects hold back the last tenth";
            Root().HandleAsyncGameObjectLoadedEvent(nullptr);
        }
        EXPECT_TRUE(operation.IfDone());
        EXPECT_FLOAT_EQ(operation.GetProgress(), 1.0f);
    }
}

TEST_P(GameRoot, WithNoAsynchronousLoadTheObjectsEventChangesNothing)
{
    AsyncOperation& operation = Root().GetLevelAsyncOperation();
    Root().SetIfLoadLevelAysnc(false);
    operation.Reset();
    Root().HandleAsyncGameObjectLoadedEvent(nullptr);
    EXPECT_FALSE(operation.IfDone());
    EXPECT_FALSE(operation.IfObjectsLoaded());
}

// The end of a level loaded in place: the game unpauses and starts the scripts then; the
// library has started them already.
TEST_P(GameRoot, TheEndOfAnInitialLoadStartsTheScriptsOnlyInTheGame)
{
    host.Ticks(1);
    ScriptComponent* script = Scripted("Count.lua", "function Initialize() _G.starts = (_G.starts or 0) + 1 end");
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(Text("starts"), "1");
    PauseProbe probe(SystemEvents());
    Root().Pause();
    Root().SetIfLoadLevelAysnc(false);
    Root().HandleFinishInitialLoadingEvent(nullptr);
    EXPECT_EQ(Text("starts"), Game() ? "2" : "1");
    EXPECT_EQ(Root().GetFRC().GetTimeScale(), Game() ? 1.0f : 0.0f);
}

// The game writes its per-system settings only when a script asks for them.
TEST_P(GameRoot, OnlyTheLibraryWritesTheSystemSettingsAtItsEnd)
{
    host.Ticks(1);
    host.Terminate();
    EXPECT_EQ(std::filesystem::exists(host.Work() / "Data" / "Systems.sysdat"), !Game());
}

INSTANTIATE_TEST_SUITE_P(Builds, GameRoot, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);

// The buffer swap unpauses, but the unpause it posts is cleared with the rest of the queue.
TEST_P(GameOnly, TheSwapUnpausesUnheard)
{
    host.Ticks(1);
    PauseProbe probe(SystemEvents());
    Root().Pause();
    Root().SetIfLoadLevelAysnc(true);
    Root().HandleAsyncSwapBuffersEvent(nullptr);
    ASSERT_TRUE(Root().IfSwapPending());
    // Another program's window on the shared X server may take the focus, which pauses again.
    FocusProbe focus(*Win().GetEventManager());
    host.Ticks(2);
    EXPECT_FALSE(Root().IfSwapPending());
    if (focus.losses == 0)
    {
        EXPECT_EQ(Root().GetFRC().GetTimeScale(), 1.0f);
    }
    EXPECT_EQ(probe.unpauses, 0);
}

// Holds every worker until released, so a queued load stays pending.
struct Workers
{
    void Hold()
    {
        ++held;
        while (!released.load())
            std::this_thread::yield();
    }
    std::atomic<int> held{0};
    std::atomic<bool> released{false};
};

// A synchronisation that empties the finished queue while a load still runs does not end
// the initial load; the sync that load's end asks for does, and only then start the scripts.
TEST_P(GameOnly, TheInitialLoadEndsOnlyWithNoLoadPending)
{
    host.Ticks(1);
    Scripted("Count.lua", "function Initialize() _G.starts = (_G.starts or 0) + 1 end");
    ResourceManager& resources = Root().GetResourceManager();
    TaskScheduler& scheduler = Root().GetScheduler();
    Workers workers;
    for (unsigned i = 0; i < scheduler.GetNumOfThreads(); ++i)
        scheduler.AddTask(&workers, &Workers::Hold);
    ASSERT_TRUE(WaitUntil([&] { return workers.held.load() == static_cast<int>(scheduler.GetNumOfThreads()); }));
    resources.SetIfInitialLoad(true);
    resources.LoadAsync<Texture>("Assets\\texture\\absent.png");
    ASSERT_EQ(resources.GetPendingLoadCount(), 1u);

    SystemEvents().QueueEvent<SyncResourceEvent>();
    SystemEvents().Update();
    EXPECT_TRUE(resources.GetIfInitialLoad()) << "the load still runs";
    EXPECT_EQ(Text("starts"), "1");

    testing::internal::CaptureStdout(); // the absent file's line
    workers.released = true;
    const bool started = WaitUntil([&] {
        SystemEvents().Update();
        return Text("starts") == "2";
    });
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(started);
    EXPECT_FALSE(resources.GetIfInitialLoad());
    EXPECT_TRUE(resources.IfAllLoaded());
}

// Without a configuration the loop loads "Default" and plays until the frame limit, which
// ends it as a script's terminate does.
TEST_P(GameOnly, TheLoopPlaysDefaultUntilTheFrameLimit)
{
    Root().SetFrameLimit(5);
    testing::internal::CaptureStdout();
    RunToTheEnd();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Root().GetFramesPlayed(), 5u);
    EXPECT_EQ(Root().GetGSM().GetLevel().GetLevelName(), "Default");
    EXPECT_EQ(Root().GetGSM().GetNextGameState(), GStates::Quit);
    EXPECT_NE(out.find("Frame limit : 5 frames played, the game ends\n"), std::string::npos) << out;
    // Ended: another run plays nothing.
    Root().RunEngine();
    EXPECT_EQ(Root().GetFramesPlayed(), 5u);
}

TEST_P(GameOnly, AScriptsTerminateEndsTheLoopAfterItsFrame)
{
    host.Ticks(1);
    Scripted("Quit.lua", "function Update(dt) _G.frames = (_G.frames or 0) + 1; System.Terminate() end");
    const unsigned before = Root().GetFramesPlayed();
    RunToTheEnd();
    EXPECT_EQ(Text("frames"), "1");
    EXPECT_EQ(Root().GetFramesPlayed(), before + 1) << "the frame that asked still ended";
}

INSTANTIATE_TEST_SUITE_P(Builds, GameOnly, testing::Values(BuildKind::GameProgram), BuildName);

// A closed window, or a signal, which closes it: the scripts hear of the close once, and the
// loop ends.
TEST(GameLoopClose, EndsTheLoopAndTheScriptsHearOfItOnce)
{
    ScopedBuildKind game(BuildKind::GameProgram);
    struct Case
    {
        const char* name;
        int signal; // 0: the window is closed
    };
    for (const Case& c : {Case{"window", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}})
    {
        SCOPED_TRACE(c.name);
        EngineHost host;
        ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
        host.engine->GetFRC().SetFrameRate(1000000);
        host.Ticks(1);
        ScriptManager& scripts = *host.engine->GetSystem<ScriptManager>();
        host.WriteFile("Scripts/Close.lua", "function OnWindowClose() _G.closes = (_G.closes or 0) + 1 end\n"
                                            "function Update(dt) _G.frames = (_G.frames or 0) + 1 end");
        scripts.AddScript("Scripts\\", "Close.lua");
        GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
        object->AddComponent<ScriptComponent>();
        ScriptComponent* script = object->GetComponent<ScriptComponent>();
        script->GetScripts().push_back("Close.lua");
        scripts.InitializeScripts();
        scripts.PostInitializeScripts();
        script->RegisterWindowCloseEvent();
        host.Ticks(2);
        ASSERT_EQ(EvalChunk(scripts.GetLuaState(), "frames").ToString(), "2");

        if (c.signal == 0)
        {
            host.window->RequestClose();
            host.window->RequestClose(); // asking a closed window again adds nothing
        }
        else
        {
            PlatformSignals::CatchCloseSignals();
            std::raise(c.signal);
            std::raise(c.signal);
            std::signal(c.signal, SIG_DFL);
        }
        host.engine->SetFramesPerRun(0);
        host.engine->RunEngine();
        EXPECT_EQ(EvalChunk(scripts.GetLuaState(), "closes").ToString(), "1");
        EXPECT_EQ(host.engine->GetGSM().GetNextGameState(), GStates::Running) << "a close is no quit";
        EXPECT_FALSE(PlatformSignals::TakeCloseSignal()) << "the loop took the signal";
    }
}
}
