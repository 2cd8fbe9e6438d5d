// libOrvaneEngine.so driven as an editor host drives it, in the orders a host gets wrong.
// This program links only the shared library.
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/Action/ActionSystem.h"

#include "Support/EngineHost.h"
#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;
using OrvaneTest::ScopedEnv;

namespace
{
// The host's steps one by one, on EngineHost's fresh working directory and home.
struct StepHost : EngineHost
{
    // The window comes first because the engine is built on a raw pointer to it. Nothing is
    // started here, so a case can misuse the engine from its very first step.
    void Construct()
    {
        window = std::make_unique<::Window>(nullptr, 0, 800, 600);
        engine = std::make_unique<Orvane>(window.get());
    }
    bool StartEngine()
    {
        return OrvaneTest::TryOnDisplay("engine start", [this] { return engine->StartEngine(false); });
    }
    // The action system's update count serves as the frame counter: the test expects it to rise by
    // one for each played tick.
    unsigned Frames() const { return engine->GetSystem<ActionSystem>()->GetUpdateCount(); }
};

// Counts newline characters, so a last line without one is not counted.
std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// A level with a single object, "Player". Looking that name up in the factory shows whether the
// level was really loaded.
const char* const kLevel = R"({
    "Graphics": {},
    "GameObjectFactory": {
        "NoOfElements": 1, "CapacityOfVector": 64, "NoOfPages": 1, "PageSize": 64, "FreeIndices": [],
        "GameObjects": {"Obj_1": {"ID": 0, "Enabled": true, "Name": "Player", "Tag": 0}}
    }
})";
}

// Each case brings a new host to some point of the start order, makes one wrong call and compares
// the whole output with one line. It then takes the missing steps and plays, which proves that the
// refused call left no half-done state behind.
TEST(HostCallOrder, EachMisuseIsRefusedWithOneLineAndLeavesTheEngineUsable)
{
    using Step = std::function<void(StepHost&)>;
    // A failed ASSERT inside a lambda leaves the lambda alone: the failure is recorded, but the
    // test carries on with the next step.
    const Step start = [](StepHost& h) { ASSERT_TRUE(h.StartEngine()); };
    const Step setUp = [](StepHost& h) { h.engine->SetUpEngine(); };
    const Step factories = [](StepHost& h) { h.engine->GetGameObjectFactory().MakeFactories(); };
    // StartGame comes first so that the tick counts as a played frame, the kind that also needs
    // the factories.
    const Step playedTick = [](StepHost& h) {
        h.engine->StartGame();
        h.engine->RunEngine();
    };
    // The list is copied into a vector because an initializer_list's elements die with the full
    // expression, while the returned step is called much later. An empty list gives a step that
    // does nothing.
    auto steps = [](std::initializer_list<Step> list) {
        return [list = std::vector<Step>(list)](StepHost& h) {
            for (const Step& step : list)
                step(h);
        };
    };
    struct Case
    {
        const char* name;
        Step before;
        Step misuse;
        const char* line;
        Step after; // the steps still missing, in their order
    };
    // In each row, before and after together make up the full order start, setUp, factories, with
    // the misuse in between. A new row has to keep that sum, or the played ticks below run on an
    // engine that is not set up.
    const Case cases[] = {
        {"SetUpEngine before StartEngine", steps({}), setUp,
         "Engine Error : SetUpEngine refused: StartEngine has not been called (or returned false)",
         steps({start, setUp, factories})},
        {"RunEngine before StartEngine", steps({}), [](StepHost& h) { h.engine->RunEngine(); },
         "Engine Error : RunEngine refused: StartEngine and SetUpEngine have not been called",
         steps({start, setUp, factories})},
        {"StartEngine twice", steps({start}), [](StepHost& h) { EXPECT_FALSE(h.engine->StartEngine(false)); },
         "Engine Error : StartEngine refused: StartEngine was already called", steps({setUp, factories})},
        {"SetUpEngine twice", steps({start, setUp}), setUp,
         "Engine Error : SetUpEngine refused: SetUpEngine was already called", steps({factories})},
        {"a played tick before SetUpEngine", steps({start}), playedTick,
         "Engine Error : RunEngine refused: SetUpEngine has not been called", steps({setUp, factories})},
        {"a played tick before MakeFactories", steps({start, setUp}), playedTick,
         "Engine Error : RunEngine refused: a played frame needs GameObjectFactory::MakeFactories() first",
         steps({factories})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StepHost host;
        if (!OrvaneTest::HasDisplay())
            FAIL() << "no display";
        host.Construct();
        c.before(host);
        // Capturing starts after the preparing steps, so their output cannot be mistaken for the
        // refusal. The comparison is exact: a second line fails the case as surely as a missing
        // one.
        testing::internal::CaptureStdout();
        c.misuse(host);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, std::string(c.line) + "\n");

        c.after(host);
        host.engine->StartGame();
        // The baseline is taken after StartGame, so whatever the misuse did to the counter does
        // not matter; three ticks must then add exactly three.
        const unsigned frames = host.Frames();
        host.Ticks(3);
        EXPECT_EQ(host.Frames(), frames + 3) << "one whole frame per played tick";
        EXPECT_EQ(host.engine->GetGSM().GetLevel().GetLevelName(), "Default");
        host.Terminate();
        EXPECT_FALSE(host.engine->GetScheduler().IfScheduling());
    }
}

TEST(HostCallOrder, NothingRunsAfterTerminateEngine)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    host.engine->StartGame();
    host.Ticks(1);
    host.Terminate();
    // Each call is made on the same terminated engine, so a refusal must not disturb the next one.
    // The last entry expects no output: terminating twice is allowed and silent.
    for (const auto& [call, line] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { host.engine->RunEngine(); }, "Engine Error : RunEngine refused: the engine was terminated\n"},
             {[&] { EXPECT_FALSE(host.engine->StartEngine(false)); },
              "Engine Error : StartEngine refused: the engine was terminated; construct a new one\n"},
             {[&] { host.engine->SetUpEngine(); }, "Engine Error : SetUpEngine refused: the engine was terminated\n"},
             {[&] { host.engine->TerminateEngine(); }, ""},
         })
    {
        testing::internal::CaptureStdout();
        call();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
    }
}

// StartGame sets every game state to Running: a load asked for before it goes, and says so.
TEST(HostCallOrder, ALevelAskedForBeforeStartGameIsDroppedWithALine)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    host.WriteFile("Levels/start.lvl", kLevel);
    Orvane& engine = *host.engine;
    engine.GetGSM().LoadLevel("Levels\\start.lvl");
    testing::internal::CaptureStdout();
    engine.StartGame();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "StartGame : the load of Levels\\start.lvl asked for before StartGame is dropped; ask for it after "
              "StartGame\n");
    // Three ticks are more than a load needs, since one is enough further down. A request that had
    // survived StartGame would therefore have brought "Player" in by now.
    host.Ticks(3);
    EXPECT_EQ(engine.GetGameObjectFactory().GetGameObjectByName("Player"), nullptr);

    // The order the README shows: after StartGame, loaded at the end of the first frame.
    engine.GetGSM().LoadLevel("Levels\\start.lvl");
    testing::internal::CaptureStdout();
    engine.StartGame(); // pressing play again drops it too
    EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()), 1u);
    // The request has to be made again because the StartGame just above dropped the previous one.
    engine.GetGSM().LoadLevel("Levels\\start.lvl");
    host.Ticks(1);
    EXPECT_EQ(engine.GetGSM().GetLevel().GetLevelName(), "Levels\\start.lvl");
    EXPECT_NE(engine.GetGameObjectFactory().GetGameObjectByName("Player"), nullptr);

    // The level is already loaded and no request is pending, so a restart must not print the
    // dropped-load line.
    testing::internal::CaptureStdout();
    engine.StopGame();
    engine.StartGame(); // nothing waits: nothing to say
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The host owns its signals: SDL must not turn SIGINT or SIGTERM into a quit event no one reads.
TEST(HostCallOrder, TheLibraryLeavesInterruptAndTerminateToTheHost)
{
    // With a null new action, sigaction only reads the current handler. Checking it before the
    // host starts makes sure that a changed handler found later came from the engine and not from
    // the test's surroundings.
    for (int signal : {SIGINT, SIGTERM})
    {
        struct sigaction action{};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        ASSERT_EQ(action.sa_handler, SIG_DFL) << "the test runs with the default disposition";
    }
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    // Ticks and a message dispatch come before the second look, so a handler installed while
    // running would be caught as well as one installed at start.
    host.Ticks(2);
    host.window->DispatchMessages();
    for (int signal : {SIGINT, SIGTERM})
    {
        struct sigaction action{};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

// An unpaced editor loop must not pile up sleep tasks for shutdown to drain.
TEST(HostCallOrder, StoppedTicksKeepAtMostHalfTheWorkersSleeping)
{
    // Set before the host starts, so that the scheduler comes up with four workers. Half of them
    // is the limit of 2 sleepers checked below.
    ScopedEnv workers("ORVANE_WORKER_THREADS", "4");
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    ASSERT_EQ(engine.GetScheduler().GetNumOfThreads(), 4u);
    // A drawn tick on a software rasteriser may itself outlast a 16 ms sleep, so the
    // sleepers are looked for over the run, not after one tick.
    unsigned most = 0;
    // The limit is checked after every tick and the first breach ends the test, while the highest
    // count is kept for the check after the loop.
    for (int i = 0; i < 5000; ++i)
    {
        engine.RunEngine();
        most = std::max(most, engine.GetEditorSleepCount());
        ASSERT_LE(engine.GetEditorSleepCount(), 2u) << "tick " << i;
    }
    // Without this lower bound, an engine that never queued a sleeper would pass the limit check
    // too.
    EXPECT_GE(most, 1u) << "ticks keep sleepers queued";
    engine.PauseGame(); // paused is the editor view too
    engine.StartGame();
    host.Ticks(2);
    EXPECT_LE(engine.GetEditorSleepCount(), 2u);
    host.Terminate();
    // Read after Terminate: the count falls to zero only if shutdown waits for the queued
    // sleepers, so a task left behind would show here.
    EXPECT_EQ(engine.GetEditorSleepCount(), 0u) << "every queued sleep ran out at shutdown";
}
