/*
 * Drives the script manager and its script components with real Lua files and a live Lua state,
 * then reads the outcome back from globals, object environments and captured output. A typical
 * test writes its scripts, attaches their names to objects, sets engine.running and only then runs
 * the load, Initialize, PostInitialize and Update passes, so a new case has to keep that order.
 * The start-up and failure tests run for two kinds of build, because an error met in
 * StartLevelScripts or Update is printed in both, but only the library also keeps it for its
 * caller to take.
 */
#include "Support/ScriptFixture.h"

#include "Components/Transform.h"
#include "System/Script/ScriptPrelude.h"

#include <set>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
using ScriptState = ScriptFixture;

// Counts overlapping matches too, since the search resumes one character after the last hit and
// not after its end: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(ScriptState, OpensExactlyTheTenLibraries)
{
    // Comparing whole sets catches an extra library as well as a missing one. The loop further
    // down is still needed, because an entry in package.loaded does not prove that a global of
    // that name exists.
    std::set<std::string> loaded;
    for (const auto& [key, value] : LuaRef::Global(L, "package").Get("loaded").Entries())
        loaded.insert(key.Cast<std::string>());
    EXPECT_EQ(loaded, (std::set<std::string>{"_G", "package", "coroutine", "table", "io", "os", "string", "math",
                                              "utf8", "debug"}));
    for (const char* name : {"package", "coroutine", "table", "io", "os", "string", "math", "utf8", "debug"})
        EXPECT_TRUE(LuaRef::Global(L, name).IsTable()) << name;
    EXPECT_TRUE(LuaRef::Global(L, "bit32").IsNil());
    EXPECT_TRUE(LuaRef::Global(L, "GameObjects").IsTable());
}

TEST_F(ScriptState, PrintIsSilent)
{
    // Both streams are captured before the chunk runs and released before the first expectation,
    // so a failure message is not swallowed by the capture.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string error = Run("print('to standard output', 1, nil, {}) PrintInfo({x = 1})");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // select('#', ...) counts the values passed to it, so "0" means print returns nothing at all,
    // not even nil.
    EXPECT_EQ(Text("select('#', print('x'))"), "0");
}

TEST_F(ScriptState, ABrokenPreludeStopsTheStart)
{
    const std::string loaders = "function createSubEnvironment() end\nfunction loadScriptAsMember() end\n";
    // What matters is which loaders are functions once the chunk has ended. An error raised before
    // they are defined leaves none and the start fails; the same error after them changes nothing.
    // A loader that exists but holds a number, as in the fourth case, counts as absent.
    const struct
    {
        std::string prelude;
        bool starts;
    } cases[] = {
        {"this is not Lua", false},
        {"error('early')\n" + loaders, false},
        {"function createSubEnvironment() end", false},
        {"loadScriptAsMember = 5\nfunction createSubEnvironment() end", false},
        // Neither a load nor a run error is reported: the two loaders decide.
        {loaders + "error('late')", true},
    };
    for (const auto& c : cases)
    {
        // A new manager for each case keeps loaders defined by an earlier prelude from deciding a
        // later one.
        ScriptManager manager;
        manager.SetPrelude(c.prelude);
        const std::string error = ErrorOf([&] { manager.InitializeSystem(); });
        EXPECT_EQ(error, c.starts ? "" : "_ScriptControl.lua is either missing or corrupt") << c.prelude;
    }
    // Caught by hand because the check is on the exception's code, while ErrorOf gives only its
    // text. ADD_FAILURE covers the path where nothing is thrown, which would otherwise pass
    // unnoticed.
    try
    {
        ScriptManager manager;
        manager.SetPrelude("");
        manager.InitializeSystem();
        ADD_FAILURE() << "started without a prelude";
    }
    catch (const OEException& e)
    {
        EXPECT_EQ(e.code(), OEException::NOT_FOUND);
    }
}

TEST_F(ScriptState, EnvironmentsPerObjectAndPerScript)
{
    WriteScript("Counter.lua", "count = 0\nfunction Update() count = count + 1 end\n");
    // Reader.lua reaches its sibling through the name Counter, the file name without its
    // extension, so the two script tables must hang in the same object environment.
    WriteScript("Reader.lua", "function Initialize() seen = Counter.count; me = this:GetName() end\n");
    ScriptComponent* a = MakeScripted("a", {"Counter.lua", "Reader.lua"});
    ScriptComponent* b = MakeScripted("b", {"Counter.lua"});
    engine.running = true;
    scripts.InitializeScripts();
    scripts.Update(0.1f);
    scripts.Update(0.1f);
    const std::string ka = std::to_string(a->GetOwner()->GetID());
    const std::string kb = std::to_string(b->GetOwner()->GetID());
    LuaRef objects = LuaRef::Global(L, "GameObjects");
    LuaRef ea = objects.Get(ka);
    EXPECT_EQ(ea.Get("Counter").Get("count").Cast<int>(), 2);
    EXPECT_EQ(objects.Get(kb).Get("Counter").Get("count").Cast<int>(), 2);
    // Lua compares tables by identity here, so false shows two separate tables although both hold
    // a count of 2.
    EXPECT_FALSE(Eval("GameObjects['" + ka + "'].Counter == GameObjects['" + kb + "'].Counter").Cast<bool>());
    // Initialize ran before the first Update, so Reader copied count while it was still 0; the
    // later two updates do not change that copy.
    EXPECT_EQ(ea.Get("Reader").Get("seen").Cast<int>(), 0);
    EXPECT_EQ(ea.Get("Reader").Get("me").Cast<std::string>(), "a");
    EXPECT_TRUE(Eval("GameObjects['" + ka + "'].thisEnv == GameObjects['" + ka + "']").Cast<bool>());
    EXPECT_TRUE(Eval("GameObjects['" + ka + "'].Global == GameObjects").Cast<bool>());

    // Asked again, the table there is handed back with what it holds.
    EXPECT_EQ(scripts.CreateGameObjectEnvironment(a->GetOwner()).Get("Counter").Get("count").Cast<int>(), 2);
    // After the destroy, the same call makes an empty environment: Counter is nil there because
    // creating an environment does not load the object's scripts again.
    scripts.DestroyGameObjectEnviroment(a->GetOwner());
    EXPECT_TRUE(objects.Get(ka).IsNil());
    EXPECT_TRUE(scripts.CreateGameObjectEnvironment(a->GetOwner()).Get("Counter").IsNil());
}

// A script may break ordinary lookups; the engine's lookups run protected and fail as that
// script's error, never at the panic function.
TEST_F(ScriptState, FailingMetamethodsAreScriptErrors)
{
    WriteScript("Plain.lua", "x = 1");
    ScriptComponent* script = MakeScripted("o", {"Plain.lua"});
    const std::string key = std::to_string(script->GetOwner()->GetID());
    struct
    {
        std::string breaking; // the key whose global lookup fails
        std::string error;
    } cases[] = {
        {key, "no global " + key + " from Plain.lua"},
        {"OnMouseClick", "no global OnMouseClick from Plain.lua"},
    };
    for (const auto& c : cases)
    {
        // __index is consulted only for keys missing from _G, so the handler sees the failing
        // lookup without disturbing existing globals. Level 0 keeps Lua from putting a position
        // before the message, which lets the expected text be exact.
        ASSERT_EQ(Run("setmetatable(_G, {__index = function(_, k) if k == '" + c.breaking +
                      "' then error('no global ' .. k, 0) end end})"),
                  "");
        EXPECT_EQ(ErrorOf([&] { script->InitalizeScripts(&scripts); }), c.error);
        // Ordinary lookups are restored and the component is cleaned before the next case, since
        // both cases load the same script on the same component.
        ASSERT_EQ(Run("setmetatable(_G, nil)"), "");
        script->CleanEnvironment();
    }
}

TEST_F(ScriptState, SecondInitializeSystemStartsFromAFreshState)
{
    WriteScript("Keep.lua", "function Update() kept = (kept or 0) + 1 end");
    ScriptComponent* script = MakeScripted("o", {"Keep.lua"});
    engine.running = true;
    scripts.InitializeScripts();
    scripts.Update(0.0f);
    ASSERT_EQ(Run("survivor = true"), "");
    // Taken before the restart on purpose: it is the reference whose later use must throw instead
    // of reaching into the closed state.
    LuaRef old = LuaRef::Global(L, "survivor");

    scripts.InitializeSystem();
    // The fixture's L still points at the old state after the second start, and helpers that use
    // it would touch a dead one, so it has to be fetched again.
    L = scripts.GetLuaState();
    EXPECT_TRUE(script->GetEnvironment().IsNil());
    EXPECT_TRUE(script->GetCallbacks().empty());
    EXPECT_TRUE(LuaRef::Global(L, "survivor").IsNil());
    EXPECT_THROW(old.ToString(), LuaBind::LuaException) << "references into the old state are dead";

    scripts.InitializeScripts();
    scripts.Update(0.0f);
    // One update since the restart gives 1. A value of 2 would mean that the script's table had
    // survived. The component's list of names does survive, which is why Keep.lua loads again
    // without being attached anew.
    EXPECT_EQ(script->GetEnvironment().Get("Keep").Get("kept").Cast<int>(), 1);
}

// Runs the TEST_P bodies below once for each build kind; where the two differ, Game() picks the
// expected result.
class ScriptStartup : public BothBuilds
{
};

// Attached in reverse order of their names: every walk goes by name.
TEST_P(ScriptStartup, PhasesRunInOrderOverEveryObject)
{
    // The scripts add entries to the shared log table instead of assigning a global, so their
    // lines all reach one place even though plain assignments stay in a script's own table. The
    // log must therefore exist before the level starts.
    const char* const logger = R"(
        log[#log + 1] = this:GetName() .. '.%s.load'
        function Initialize() log[#log + 1] = this:GetName() .. '.%s.Initialize' end
        function PostInitialize() log[#log + 1] = this:GetName() .. '.%s.PostInitialize' end
    )";
    for (const char* name : {"A", "B"})
    {
        char text[512];
        std::snprintf(text, sizeof text, logger, name, name, name);
        WriteScript(std::string(name) + ".lua", text);
    }
    ASSERT_EQ(Run("log = {}"), "");
    MakeScripted("x", {"B.lua", "A.lua"});
    ScriptComponent* disabled = MakeScripted("y", {"A.lua"});
    disabled->SetIfEnabled(false);
    engine.running = true;
    scripts.StartLevelScripts();
    std::vector<std::string> log;
    for (const auto& [key, value] : LuaRef::Global(L, "log").Entries())
        log.push_back(value.Cast<std::string>());
    // Loading follows the order of attachment, B before A, while callbacks go by script name, A
    // before B. A phase finishes for both objects before the next begins. The disabled component y
    // is still loaded and initialized.
    EXPECT_EQ(log, (std::vector<std::string>{"x.B.load", "x.A.load", "y.A.load", "x.A.Initialize", "x.B.Initialize",
                                             "y.A.Initialize", "x.A.PostInitialize", "x.B.PostInitialize",
                                             "y.A.PostInitialize"}));
}

TEST_P(ScriptStartup, AFailingInitializeStopsTheStartUpAndIsPrintedOnce)
{
    WriteScript("Good.lua", "function Initialize() _G.good = (_G.good or 0) + 1 end\n"
                            "function PostInitialize() _G.post = true end");
    WriteScript("Bad.lua", "function Initialize() error('broken start', 0) end");
    MakeScripted("first", {"Good.lua"});
    MakeScripted("second", {"Bad.lua"});
    MakeScripted("third", {"Good.lua"});
    engine.running = true;
    // Called directly, the pass throws to its caller with the script's name added.
    // StartLevelScripts below catches the same failure and prints it without that name.
    EXPECT_EQ(ErrorOf([&] { scripts.InitializeScripts(); }), "broken start from Bad.lua");

    testing::internal::CaptureStdout();
    scripts.StartLevelScripts();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Script Error : broken start\n");
    // Two starts with one successful Initialize each make 2. If the third object had been reached
    // as well, the count would be 4.
    EXPECT_EQ(Text("good"), "2") << "one object before the failure, at each start";
    EXPECT_EQ(Text("post"), "nil") << "the second pass does not run";
    std::exception_ptr kept = scripts.TakeScriptError();
    EXPECT_EQ(kept != nullptr, !Game());
}

TEST_P(ScriptStartup, UpdateGoesOnAfterAFailingObject)
{
    WriteScript("Broken.lua", "function Update() error('every frame', 0) end");
    WriteScript("Counts.lua", "function Update(dt, c) _G.frames = (_G.frames or 0) + 1; _G.lastDt = dt; _G.mine = c:ID() end");
    MakeScripted("failing", {"Counts.lua", "Broken.lua"});
    ScriptComponent* counting = MakeScripted("counting", {"Counts.lua"});
    ScriptComponent* off = MakeScripted("off", {"Counts.lua"});
    engine.running = true;
    scripts.InitializeScripts();
    // The component itself stays enabled, so only its owner's flag can keep this object from being
    // updated.
    off->GetOwner()->SetIfEnabled(false);
    off->SetIfEnabled(true);

    testing::internal::CaptureStdout();
    scripts.Update(0.25f);
    scripts.Update(0.25f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(out, "Script Error : every frame from Broken.lua\n"), 2) << out;
    // Within the failing object Counts.lua comes after Broken.lua, by name: it does not run.
    EXPECT_EQ(Text("frames"), "2");
    EXPECT_EQ(Text("lastDt"), "0.25");
    EXPECT_EQ(Eval("mine").Cast<unsigned>(), counting->GetID());
    if (Game())
        EXPECT_EQ(scripts.TakeScriptError(), nullptr);
    else
        EXPECT_EQ(ErrorOf([&] { std::rethrow_exception(scripts.TakeScriptError()); }),
                  "every frame from Broken.lua");
    // Taking the error also clears it: two frames failed, yet a single take leaves nothing behind.
    EXPECT_EQ(scripts.TakeScriptError(), nullptr);
}

// A name the script does not define is looked up further up: a global Update serves
// every script that has none.
TEST_P(ScriptStartup, CallbacksFallThroughToTheGlobals)
{
    WriteScript("Empty.lua", "x = 1");
    // A script's own assignments stay in its table; _G names the globals.
    ASSERT_EQ(Run("function Update() _G.fallen = (_G.fallen or 0) + 1 end"), "");
    MakeScripted("o", {"Empty.lua"});
    engine.running = true;
    scripts.InitializeScripts();
    scripts.Update(0.0f);
    EXPECT_EQ(Text("fallen"), "1");
}

TEST_P(ScriptStartup, LoadErrorsNameTheScript)
{
    WriteScript("Syntax.lua", "function (");
    WriteScript("Raises.lua", "error('at load')");
    WriteScript("Random", "x = 1"); // its table name leads to the global Random
    // This file is on disk but is not given to AddScript, the reverse of Missing.lua below, which
    // is listed without a file. The game program loads the unlisted file all the same, while the
    // library refuses it.
    work.WriteFile("Scripts/Unlisted.lua", "x = 1");
    scripts.AddScript("Scripts\\", "Missing.lua");
    struct
    {
        const char* script;
        std::string error;
        bool failsToOpen;
    } cases[] = {
        {"Syntax.lua", "Scripts\\Syntax.lua:1: <name> expected near '(' from Syntax.lua", false},
        {"Raises.lua", "Failed to add Raises.lua from Raises.lua", false},
        {"Random", "nil from Random", false},
        {"Missing.lua", "cannot open Scripts\\Missing.lua from Missing.lua", true},
        {"Unlisted.lua",
         Game() ? "" : "Failed to add Unlisted.lua from Unlisted.lua", false},
    };
    engine.running = true;
    for (const auto& c : cases)
    {
        // Each case gets its own object and starts only that component, so an earlier broken
        // script cannot stop a later case.
        ScriptComponent* script = MakeScripted(std::string("with ") + c.script, {c.script});
        testing::internal::CaptureStdout();
        EXPECT_EQ(ErrorOf([&] { script->InitalizeScripts(&scripts); }), c.error) << c.script;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.failsToOpen ? "Fail to Open\n" : "") << c.script;
    }
}

TEST_P(ScriptStartup, AddScriptBranches)
{
    WriteScript("Added.lua", "_G.loads = (_G.loads or 0) + 1\nfunction Initialize() _G.started = true end\n"
                             "function Update() _G.updates = (_G.updates or 0) + 1 end");
    ScriptComponent* script = MakeScripted("o", {});

    // Editing in the library only records the name; the game program always plays.
    script->AddScript("Added.lua");
    EXPECT_EQ(script->GetScripts(), std::list<std::string>{"Added.lua"});
    EXPECT_EQ(Text("loads"), Game() ? "1" : "nil");
    // Adding a name twice neither lists it again nor runs its chunk again: in the game program the
    // count of loads is still 1 until the next object adds the script.
    script->AddScript("Added.lua");
    EXPECT_EQ(script->GetScripts().size(), 1u);

    // While playing the chunk runs, into an environment made for it, but not Initialize.
    ScriptComponent* playing = MakeScripted("p", {});
    engine.running = true;
    playing->AddScript("Added.lua");
    EXPECT_EQ(Text("loads"), Game() ? "2" : "1");
    EXPECT_EQ(Text("started"), "nil");
    EXPECT_TRUE(playing->GetEnvironment().Get("Added").IsTable());
    // Removal edits only the list of attached names. The loaded list and the callbacks stay, so
    // the direct Update below still reaches the script.
    playing->RemoveScript("Added.lua");
    EXPECT_TRUE(playing->GetScripts().empty());
    EXPECT_EQ(playing->GetLoadedScripts(), std::list<std::string>{"Added.lua"});
    playing->Update(0.0f);
    EXPECT_EQ(Text("updates"), "1") << "a removed script runs on until a reload";
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptStartup, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);

// The library's host makes the pools after the engine starts: a pass finds them when they
// are there and does nothing before.
TEST_F(ScriptState, PassesWithoutAPoolDoNothing)
{
    WriteScript("Late.lua", "function Update() _G.late = true end");
    {
        // This second world is built beside the fixture's. Its manager has a script list of its
        // own, so Late.lua is added to it as well.
        EventManager events;
        GameObjectFactory empty;
        ScriptManager manager;
        manager.SetGameObjectFactory(&empty);
        manager.AddScript("Scripts\\", "Late.lua");
        empty.SetSystemEventManager(&events);
        empty.SetScriptManager(&manager);
        manager.InitializeSystem();
        EXPECT_NO_THROW(manager.InitializeScripts());
        EXPECT_NO_THROW(manager.PostInitializeScripts());
        EXPECT_NO_THROW(manager.Update(0.0f));
        EXPECT_NO_THROW(manager.CleanEnvironments());

        empty.MakeFactories();
        GameObject* object = empty.CreateGameObject(GFactory::kAnyIndex);
        object->AddComponent<ScriptComponent>();
        // Pushing the name straight onto the list goes around AddScript and its branches, leaving
        // the load to the InitializeScripts call below.
        object->GetComponent<ScriptComponent>()->GetScripts().push_back("Late.lua");
        manager.InitializeScripts();
        manager.Update(0.0f);
        EXPECT_TRUE(LuaRef::Global(manager.GetLuaState(), "late").Cast<bool>());
        // The objects are cleared while the manager still exists; as the last local declared, it
        // is destroyed before the factory.
        empty.ClearFactory();
    }
    // References resolve through the fixture's factory again.
    factory.MakeFactories();
    OEGORef::SetGameObjectFactory(&factory);
}

TEST_F(ScriptState, TheLibrarysScriptList)
{
    scripts.AddScript("Old\\", "A.lua");
    // The list is keyed by file name, so the second folder replaces the first instead of adding an
    // entry.
    scripts.AddScript("Scripts\\", "A.lua");
    EXPECT_EQ(*scripts.GetScriptList(), (ScriptManager::ScriptLibrary{{"A.lua", "Scripts\\"}}));
    work.WriteFile("Scripts/A.lua", "x = 1");
    EXPECT_TRUE(scripts.GetScriptFile("A.lua").is_open());
    // A name that is not in the list gives a stream that is not open, without an exception.
    EXPECT_FALSE(scripts.GetScriptFile("B.lua").is_open());
    scripts.ClearScripts();
    EXPECT_TRUE(scripts.GetScriptList()->empty());
}
}
