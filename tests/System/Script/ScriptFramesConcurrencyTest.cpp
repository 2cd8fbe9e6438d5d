// Scripts in a played engine: attached in a level file, started by its load, updated every
// frame beside the systems' tasks and the collection on a worker, and hearing events.
#include "Components/ScriptComponent.h"
#include "Core/Orvane.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Graphics/Graphics.h"
#include "System/Script/ScriptManager.h"

#include "Support/EngineHost.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using LuaBind::LuaRef;

namespace
{
// Base for the tests here: Play() starts the engine on an empty scene, WriteScript() then puts
// scripts on disk and in the manager, and LoadLevelOf() or SaveLevelOf() builds a level from them.
// Scripts(), Factory() and Global() reach through the engine, so a test calls them only once
// Play() has returned true.
class ScriptHost : public OrvaneTest::EngineHost
{
public:
    ScriptManager& Scripts() { return *engine->GetSystem<ScriptManager>(); }
    GameObjectFactory& Factory() { return engine->GetGameObjectFactory(); }
    LuaRef Global(const char* name) { return LuaRef::Global(Scripts().GetLuaState(), name); }

    void WriteScript(const std::string& name, const std::string& text)
    {
        // The file is written before its name is given to the manager. The two calls spell the
        // folder differently, "Scripts/" for the host's file helper and "Scripts\\" for the
        // engine.
        WriteFile("Scripts/" + name, text);
        Scripts().AddScript("Scripts\\", name);
    }

    // Playing the empty scene, without the frame-rate limit.
    bool Play()
    {
        if (!Start())
            return false;
        // A limit of a million frames a second allows a frame to take one microsecond, so in
        // practice the thousands of frames below are not held back.
        engine->GetFRC().SetFrameRate(1000000);
        engine->StartGame();
        Ticks(1);
        return true;
    }

    using Objects = std::initializer_list<std::pair<const char*, const char*>>;

    // Objects named after their one script each, saved as the level file.
    void SaveLevelOf(Objects objects, const std::string& file)
    {
        for (const auto& [name, script] : objects)
        {
            GameObject* object = Factory().CreateGameObject(GFactory::kAnyIndex);
            object->SetName(name);
            object->AddComponent<ScriptComponent>();
            // The name goes straight into the component's list to be saved with the object;
            // nothing is started here, as that belongs to loading the level.
            object->GetComponent<ScriptComponent>()->GetScripts().push_back(script);
        }
        json document;
        // The factory is serialized as a whole, not just the objects made above, so this relies on
        // the scene having been empty.
        Factory().Serialize(document["GameObjectFactory"]);
        document["Graphics"] = json::object();
        WriteFile(file, document.dump(4));
    }

    // Plays n frames; the script errors the host heard of.
    std::vector<std::string> Frames(int n)
    {
        std::vector<std::string> errors;
        for (int i = 0; i < n; ++i)
        {
            // The try block is inside the loop, so a frame that throws still counts as one of the
            // n and the next one runs. Only OEException is collected; another exception type would
            // end the test.
            try
            {
                engine->RunEngine();
            }
            catch (const OEException& e)
            {
                errors.push_back(e.what());
            }
        }
        return errors;
    }

    // The same, loaded.
    void LoadLevelOf(Objects objects)
    {
        SaveLevelOf(objects, "Levels/scripted.lvl");
        engine->GetGSM().LoadLevel(Requested("scripted"));
        // LoadLevel only makes the request. Frames have to be played until the current level bears
        // the requested name, which is the same string Requested() gave to LoadLevel.
        ASSERT_TRUE(PlayUntil([&] { return engine->GetGSM().GetLevel().GetLevelName() == Requested("scripted"); }));
    }
    // What a level in "Levels\" is asked for by: the game names it, the library gives its path.
    static std::string Requested(const std::string& name)
    {
        // For "scripted" this is "scripted" in the game and "Levels\\scripted.lvl" in the library.
        // It asks for the build kind at each call, so the fixture's kind must be in force.
        return IsGameBuild() ? name : "Levels\\" + name + ".lvl";
    }
};

class ScriptFramesConcurrency : public ::testing::TestWithParam<BuildKind>
{
protected:
    bool Game() const { return GetParam() == BuildKind::GameProgram; }
    // Set before the test body and restored after it, so the host, a local of the body, starts and
    // shuts down under one build kind.
    OrvaneTest::ScopedBuildKind m_kind{GetParam()};
};

TEST_P(ScriptFramesConcurrency, LevelScriptsStartUpdateAndHearEvents)
{
    ScriptHost host;
    if (!host.Play())
        FAIL() << "no display";
    host.WriteScript("Player.lua", R"(
        function Initialize()
            _G.started = (_G.started or 0) + 1
            local c = this:GetScriptComponent()
            c:RegisterCustomEvent()
            c:RegisterCollisionEnter()
        end
        function Update(dt, c)
            _G.frames = (_G.frames or 0) + 1
            local garbage = {}
            for i = 1, 50 do garbage[i] = { i, tostring(i) } end
        end
        function OnCustomEvent(e) _G.heard = e:CheckEvent('hello') end
        function OnCollisionEnter(e) _G.touched = e:GetOtherObject():GetName() end
    )");
    host.WriteScript("Rock.lua", "x = 1");
    host.LoadLevelOf({{"player", "Player.lua"}, {"rock", "Rock.lua"}});
    // Initialize adds one at each call, so a script started twice by the load would show 2 here.
    EXPECT_EQ(host.Global("started").Cast<int>(), 1);

    host.Ticks(1); // the level was read at the end of the last frame
    // How many frames the load took is not fixed, so the test compares with the count at this
    // point.
    const int before = host.Global("frames").Cast<int>();
    host.Ticks(20);
    EXPECT_EQ(host.Global("frames").Cast<int>(), before + 20);

    // The custom event goes into the system's queue and the collision into the player's own. Both
    // are only queued here and reach the handlers that Initialize registered during the next tick.
    host.engine->GetSystemEventManager().QueueEvent<CustomEvent>("hello");
    GameObject* player = host.Factory().GetGameObjectByName("player");
    ASSERT_NE(player, nullptr);
    player->GetEventManager()->QueueEvent<CollisionEnterEvent>(OEGORef(host.Factory().GetGameObjectByName("rock")));
    host.Ticks(1);
    EXPECT_TRUE(host.Global("heard").Cast<bool>());
    EXPECT_EQ(host.Global("touched").Cast<std::string>(), "rock");
}

// A script failing in Update every frame breaks no frame: the others update, every frame
// runs to its end, and nothing accumulates.
TEST_P(ScriptFramesConcurrency, AScriptFailingEveryFrameBreaksNoFrame)
{
    ScriptHost host;
    if (!host.Play())
        FAIL() << "no display";
    // Level 0 makes Lua leave the chunk name and line out of the message, so the text is exactly
    // "every frame" before the engine adds its " from Broken.lua".
    host.WriteScript("Broken.lua", "function Update() local t = {1, 2, 3}; error('every frame', 0) end");
    host.WriteScript("Counter.lua", "function Update() _G.count = (_G.count or 0) + 1; local t = {} end");
    host.LoadLevelOf({{"broken", "Broken.lua"}, {"counter", "Counter.lua"}});
    lua_State* L = host.Scripts().GetLuaState();

    testing::internal::CaptureStdout();
    // The first 200 frames let the heap and the pools reach their working size, so the values read
    // next are a steady baseline.
    host.Frames(200);
    const int heap = lua_gc(L, LUA_GCCOUNT, 0);
    const unsigned objects = host.Factory().GetGameObjectPool().capacity();
    const unsigned components = host.Factory().GetComponentPool<ScriptComponent>().capacity();
    const int count = host.Global("count").Cast<int>();
    const unsigned updates = host.engine->GetGraphics()->GetUpdateCount();

    const std::vector<std::string> errors = host.Frames(2000);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors.size(), Game() ? 0u : 2000u) << "the library's host hears of each, once its frame is over";
    // Comparing with the size of the list suits both builds: 2000 of 2000 in the library, 0 of 0
    // in the game.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "every frame from Broken.lua"), std::ptrdiff_t(errors.size()));
    // The capture began before the first 200 frames, so one line a frame makes 200 + 2000, in
    // either build.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2200);
    EXPECT_EQ(host.Global("count").Cast<int>(), count + 2000);
    EXPECT_EQ(host.engine->GetGraphics()->GetUpdateCount(), updates + 2000);
    // Over 2000 frames even 40 bytes kept per frame would be 80000 bytes, about 78 kilobytes, and
    // exceed the allowance of 64.
    EXPECT_LE(lua_gc(L, LUA_GCCOUNT, 0), heap + 64) << "kilobytes of Lua heap after the frame's collection";
    EXPECT_EQ(host.Factory().GetGameObjectPool().capacity(), objects);
    EXPECT_EQ(host.Factory().GetComponentPool<ScriptComponent>().capacity(), components);
}

// A level whose script cannot start plays on: the start-up stops at it, the library's host
// hears of it once its frame is over, and the next frames run.
TEST_P(ScriptFramesConcurrency, ALevelWithAFailingScriptPlaysOn)
{
    ScriptHost host;
    if (!host.Play())
        FAIL() << "no display";
    host.WriteScript("Fine.lua", "function Update() _G.ticks = (_G.ticks or 0) + 1 end");
    host.WriteScript("Missing.lua", "");
    // WriteScript has made the name known to the manager; removing the file afterwards leaves a
    // known script that fails on opening.
    std::filesystem::remove(host.Work() / "Scripts" / "Missing.lua");
    // The level is saved but not loaded through LoadLevelOf, so that the failing start falls
    // within the frames whose errors are collected. The working script comes first, ahead of the
    // point where the start-up stops.
    host.SaveLevelOf({{"fine", "Fine.lua"}, {"missing", "Missing.lua"}}, "Levels/failing.lvl");
    host.engine->GetGSM().LoadLevel(ScriptHost::Requested("failing"));

    testing::internal::CaptureStdout();
    const std::vector<std::string> errors = host.Frames(10);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.engine->GetGSM().GetLevel().GetLevelName(), ScriptHost::Requested("failing"));
    EXPECT_NE(printed.find("Fail to Open\nScript Error : cannot open Scripts\\Missing.lua from Missing.lua\n"),
              std::string::npos)
        << printed;
    // One error in ten frames shows that the failed start is not tried again in each frame.
    EXPECT_EQ(errors.size(), Game() ? 0u : 1u);
    EXPECT_GT(host.Global("ticks").Cast<int>(), 5) << "the objects whose scripts loaded update";
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptFramesConcurrency,
                         testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         [](const testing::TestParamInfo<BuildKind>& info) {
                             return info.param == BuildKind::GameProgram ? "Game" : "Library";
                         });
}
