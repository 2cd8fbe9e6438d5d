// Level loads, swaps, saves and exports in a running engine.
#include "Core/Level.h"
#include "Core/Orvane.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Texture.h"
#include "System/Script/ScriptManager.h"

#include "Support/EngineHost.h"
#include "Support/GatedResource.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <utility>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;
using OrvaneTest::g_resourceGateOpen;
using OrvaneTest::GatedResource;
using OrvaneTest::ReadText;

namespace
{
// Runs a whole engine and gives the tests short access to its level, scripts and audio.
// Skybox_Weight serves as the marker of a loaded level: files written by EmptyLevel carry 0.5,
// while the default scene reads 0, so the renderer's value tells which level is live.
struct LevelHost : EngineHost
{
    // The empty scene as the engine writes it, with one renderer setting.
    std::string EmptyLevel() { return LevelWithGraphics({{"Skybox_Weight", 0.5}}); }
    // That setting as the live renderer has it (0 until a level sets it).
    float SkyboxWeight()
    {
        json section;
        engine->GetGraphics()->LevelSerialize(section);
        return section.at("Skybox_Weight").get<float>();
    }
    std::string LevelWithGraphics(const json& graphics)
    {
        json document;
        // The factory section comes from the running factory, so it is well formed. A test that
        // passes a bad value for graphics therefore breaks that section alone.
        engine->GetGameObjectFactory().Serialize(document["GameObjectFactory"]);
        document["Graphics"] = graphics;
        return document.dump(4);
    }
    Level& level() { return engine->GetGSM().GetLevel(); }
    ScriptManager& scripts() { return *engine->GetSystem<ScriptManager>(); }
    AudioManager& audio() { return *engine->GetSystem<AudioManager>(); }
    // Has to succeed before a test uses the engine. False means that Start failed, which the tests
    // report as a missing display.
    bool Begin()
    {
        if (!Start())
            return false;
        engine->StartGame();
        Ticks(1); // the "Default" scene
        return true;
    }
};
}

TEST(LevelConcurrency, SynchronousLoadWaitsForResources)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    host.WriteFile("Levels/a.lvl", host.EmptyLevel());
    // The gate closes before the resource is queued; otherwise the load could finish before the
    // level is asked for and there would be nothing to wait for.
    g_resourceGateOpen = false;
    host.engine->GetResourceManager().LoadAsync<GatedResource>("Assets\\art\\gate.png");
    host.engine->GetGSM().LoadLevel("Levels\\a.lvl");
    // Several frames pass with the gate shut. The old name must stay and the request must remain
    // pending, neither dropped nor carried out early.
    host.Ticks(5);
    EXPECT_EQ(host.level().GetLevelName(), "Default");
    EXPECT_TRUE(host.level().IfLoadRequested());

    // Taken while the load is still held back, so the one extra start counted below belongs to the
    // new level.
    const unsigned starts = host.scripts().GetScriptStartCount();
    g_resourceGateOpen = true;
    ASSERT_TRUE(host.PlayUntil([&] { return host.level().GetLevelName() == "Levels\\a.lvl"; }));
    EXPECT_EQ(host.SkyboxWeight(), 0.5f);
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1) << "scripts start while playing";
    EXPECT_EQ(host.engine->GetResourceManager().GetResource<GatedResource>("gate.png")->GetName(), "gate.png");
}

// Level loading reads Lua and the collision trees: the frame's tasks on them are over.
TEST(LevelConcurrency, LoadRunsAfterTheFrameTasks)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    // Listens for the loaded event and looks at both systems at that very moment. Each negated
    // check adds 1 to early when its system is still at work, so one bad load can add up to 2.
    struct Probe
    {
        Orvane* engine;
        int early = 0;
        int loads = 0;
        void OnLoaded(LevelLoadedEvent*)
        {
            ++loads;
            early += !engine->GetSystem<CollisionSystem>()->IfDone();
            early += !engine->GetSystem<ScriptManager>()->IfCollectionDone();
        }
    } probe{host.engine.get()};
    EventListener listener;
    listener.Register(&host.engine->GetSystemEventManager(), &probe, &Probe::OnLoaded);
    // Every pass requests one restart and runs one frame, so 20 passes must give 20 events.
    // Repeating it gives a task that sometimes overruns more chances to show up.
    for (int i = 0; i < 20; ++i)
    {
        host.engine->GetGSM().RestartLevel();
        host.Ticks(1);
    }
    EXPECT_EQ(probe.loads, 20);
    EXPECT_EQ(probe.early, 0);
}

TEST(LevelConcurrency, AsynchronousLoadWaitsForProceedAndSwapsOnTheMainThread)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    host.WriteFile("Levels/b.lvl", host.EmptyLevel());
    AsyncOperation& operation = host.engine->GetLevelAsyncOperation();
    operation.Reset(); // as the script call does
    host.engine->GetGSM().LoadLevelAsync("Levels\\b.lvl", nullptr);
    // Baseline for the sounds: the count must stay here while the loader waits and rise by exactly
    // one when the level is swapped.
    const unsigned stops = host.audio().GetStopAllCount();
    // IfDone turns true once the file has been read, before the swap. That is why IfLoadLevelAsync
    // must still be true on the next line.
    ASSERT_TRUE(host.PlayUntil([&] { return operation.IfDone(); }));
    EXPECT_TRUE(host.engine->IfLoadLevelAsync());

    // Read, but not handed over: the live renderer keeps the level in place.
    host.Ticks(5);
    EXPECT_FALSE(host.engine->IfSwapPending());
    EXPECT_EQ(host.SkyboxWeight(), 0.0f);
    EXPECT_EQ(host.audio().GetStopAllCount(), stops);

    const unsigned starts = host.scripts().GetScriptStartCount();
    operation.Proceed();
    // The wait watches the renderer's value, because the level name doesn't change with an
    // asynchronous load and would never signal the swap.
    ASSERT_TRUE(host.PlayUntil([&] { return host.SkyboxWeight() == 0.5f; }));
    EXPECT_FALSE(host.engine->IfSwapPending());
    EXPECT_EQ(host.audio().GetStopAllCount(), stops + 1);
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1);
    EXPECT_EQ(host.level().GetLevelName(), "Default") << "an asynchronous load keeps the name";
}

TEST(LevelConcurrency, FailedAsynchronousLoadKeepsTheLevel)
{
    // Nothing thrown on the loader thread may escape it: a folder, text that is not UTF-8 and
    // a broken "Graphics" beside a good factory section are refused like a broken file.
    enum Fixture
    {
        None,
        Folder,
        Text,
        BrokenGraphics
    };
    // None leaves the path empty and Folder puts a directory there. The texts cover broken syntax,
    // a factory section of the wrong type and an invalid byte inside a name. That literal is split
    // after \xff because the a that follows is a hex digit and would be taken into the escape.
    const std::pair<Fixture, const char*> cases[] = {
        {None, nullptr},
        {Folder, nullptr},
        {Text, "{ broken"},
        {Text, R"({"GameObjectFactory": 3})"},
        {Text, "{\"GameObjectFactory\": {\"Name\": \"Pl\xff" "ayer\"}}"},
        {BrokenGraphics, nullptr},
    };
    // A new engine for each case keeps the progress, the flags and the files of one failure out of
    // the next.
    for (const auto& [fixture, text] : cases)
    {
        LevelHost host;
        if (!host.Begin())
            FAIL() << "no display";
        if (fixture == Text)
            host.WriteFile("Levels/c.lvl", text);
        if (fixture == Folder)
            std::filesystem::create_directories(host.Work() / "Levels" / "c.lvl");
        // The factory section is good here and "Graphics" is the number 3, so the refusal has to
        // come from the second section.
        if (fixture == BrokenGraphics)
            host.WriteFile("Levels/c.lvl", host.LevelWithGraphics(3));
        AsyncOperation& operation = host.engine->GetLevelAsyncOperation();
        operation.Reset();
        host.engine->GetGSM().LoadLevelAsync("Levels\\c.lvl", nullptr);
        testing::internal::CaptureStdout();
        // Both conditions are needed. A good load also reports done, but keeps IfLoadLevelAsync
        // true until it is told to proceed; a failed one must end without that call.
        const bool done = host.PlayUntil([&] { return operation.IfDone() && !host.engine->IfLoadLevelAsync(); });
        const std::string out = testing::internal::GetCapturedStdout();
        // The text is null for the cases without one, and a null char pointer must not be
        // streamed, hence the empty fallback.
        ASSERT_TRUE(done) << fixture << (text ? text : "");
        EXPECT_NE(out.find("Level Error : "), std::string::npos) << fixture << (text ? text : "");
        EXPECT_LT(operation.GetProgress(), 1.0f) << "nothing was loaded";
        host.Ticks(3);
        EXPECT_EQ(host.SkyboxWeight(), 0.0f);
        EXPECT_EQ(host.level().GetLevelName(), "Default");
    }
}

// Shutdown while the loader waits for a proceed that never came.
TEST(LevelConcurrency, ShutdownReleasesAWaitingLoader)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    host.WriteFile("Levels/b.lvl", host.EmptyLevel());
    host.engine->GetLevelAsyncOperation().Reset();
    host.engine->GetGSM().LoadLevelAsync("Levels\\b.lvl", nullptr);
    // Once the file is read the loader has nothing left but to wait for Proceed, which this test
    // never calls. Terminate therefore meets a blocked thread.
    ASSERT_TRUE(host.PlayUntil([&] { return host.engine->GetLevelAsyncOperation().IfDone(); }));
    EXPECT_TRUE(host.level().IfLoaderRunning()) << "the loader waits for proceed";
    // Called by hand instead of leaving it to the host's destructor, so that the level and the
    // scheduler can still be asked about their state afterwards.
    host.Terminate();
    EXPECT_FALSE(host.level().IfLoaderRunning());
    EXPECT_FALSE(host.engine->GetScheduler().IfScheduling());
}

TEST(LevelConcurrency, FailedSynchronousLoadChangesNothing)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    host.WriteFile("Levels/bad.lvl", "{ broken");
    host.WriteFile("Levels/list.lvl", "[1]");
    // Sections the factory refuses: the level must ask before it changes anything.
    host.WriteFile("Levels/number.lvl", R"({"GameObjectFactory": 3, "Graphics": {}})");
    host.WriteFile("Levels/nofactory.lvl", R"({"Graphics": {}})");
    // A good factory section does not let a broken "Graphics" half apply.
    host.WriteFile("Levels/graphics.lvl", host.LevelWithGraphics("fog"));
    // In UTF-8 the byte \xe9 opens a sequence of three bytes, but a quote follows it, so the text
    // is invalid.
    host.WriteFile("Levels/latin1.lvl", "{\"Graphics\": {\"Sky\": \"caf\xe9\"}}");
    std::filesystem::create_directories(host.Work() / "Levels" / "folder.lvl");
    // missing.lvl is the one name in this list for which nothing was created, which covers a path
    // that doesn't exist.
    for (const char* name : {"Levels\\bad.lvl", "Levels\\list.lvl", "Levels\\missing.lvl", "Levels\\number.lvl",
                             "Levels\\nofactory.lvl", "Levels\\graphics.lvl", "Levels\\latin1.lvl",
                             "Levels\\folder.lvl"})
    {
        // Set to a value other than the usual 1 on every pass, so that a failed load which resets
        // the time scale is noticed.
        host.engine->GetFRC().SetTimeScale(0.5f);
        const unsigned stops = host.audio().GetStopAllCount();
        host.engine->GetGSM().LoadLevel(name);
        testing::internal::CaptureStdout();
        // The first frame can take up the request and the others would repeat the report if the
        // request were still standing.
        host.Ticks(3);
        const std::string out = testing::internal::GetCapturedStdout();
        // One report, not one per frame.
        EXPECT_EQ(out.find("Level Error : "), out.rfind("Level Error : ")) << out;
        // The comparison above also holds when nothing was printed, as both searches then give
        // npos. This check makes sure there was a report at all.
        EXPECT_NE(out.find("Level Error : "), std::string::npos) << name;
        EXPECT_EQ(host.level().GetLevelName(), "Default");
        EXPECT_FALSE(host.level().IfLoadRequested());
        EXPECT_EQ(host.audio().GetStopAllCount(), stops);
        EXPECT_EQ(host.engine->GetFRC().GetTimeScale(), 0.5f);
        EXPECT_EQ(host.SkyboxWeight(), 0.0f) << name;
    }
}

// A name is whatever a script or the editor gave it: saving never throws on one.
TEST(LevelConcurrency, NamesThatAreNotUtf8AreSavedReplacedAndLoadBack)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    GameObject* object = host.engine->GetGameObjectFactory().CreateGameObject(GFactory::kAnyIndex);
    ASSERT_NE(object, nullptr);
    object->SetName("Pl\xff" "ayer");

    // Capture covers the save alone, because the whole output is compared and must consist of this
    // single warning. The path in it leads to the exact value that was changed.
    testing::internal::CaptureStdout();
    host.level().SaveLevel("Levels\\saved.lvl");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Levels\\saved.lvl : \"/GameObjectFactory/GameObjects/Obj_1/Name\" is not UTF-8; written with "
                   "replacement characters\n");
    // No temporary file may stay beside the level once SaveLevel has returned.
    EXPECT_FALSE(std::filesystem::exists(host.Work() / "Levels" / "saved.lvl.tmp"));

    // These three bytes are U+FFFD, the replacement character, in UTF-8. The single bad byte \xff
    // becomes one such character, and the object must be found under that new name after loading.
    const std::string replaced = "Pl\xef\xbf\xbd" "ayer";
    host.engine->GetGSM().LoadLevel("Levels\\saved.lvl");
    ASSERT_TRUE(host.PlayUntil([&] { return host.level().GetLevelName() == "Levels\\saved.lvl"; }));
    EXPECT_NE(host.engine->GetGameObjectFactory().GetGameObjectByName(replaced), nullptr);
}

TEST(LevelConcurrency, RestartingDefaultRebuildsTheEmptyScene)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    // A file with the scene's own name lies in the way. If the restart read it, the broken text
    // would lead to an error report; the empty output below shows that it was left alone.
    host.WriteFile("Default", "{ not a level");
    const unsigned starts = host.scripts().GetScriptStartCount();
    host.engine->GetGSM().RestartLevel();
    testing::internal::CaptureStdout();
    host.Ticks(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1);
    EXPECT_FALSE(host.level().IfRestartRequested());
}

TEST(LevelConcurrency, SaveAndExport)
{
    LevelHost host;
    if (!host.Begin())
        FAIL() << "no display";
    ResourceManager& resources = host.engine->GetResourceManager();
    // Two paths end in b.ttf, and the export must list that name once. z.ttf is loaded too but
    // never asked for below, so it must not be listed.
    for (const char* path : {"Assets\\b.ttf", "Other\\b.ttf", "Assets\\a.ttf", "Assets\\z.ttf"})
        resources.LoadAsync<Font>(path);
    resources.LoadAsync<Material>("Assets\\m.mat");
    resources.LoadAsync<Texture>("Assets\\t.png");
    // The six requests hold five different names, hence the bound of five. The count is checked
    // together with IfAllLoaded so that the wait can't end before the requests have been counted.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetLoadCount() >= 5 && resources.IfAllLoaded(); }));
    // The results are dropped on purpose: the lookup itself makes a font count as referenced,
    // which is what the export goes by. b comes before a to show that the list is sorted and not
    // in order of use.
    resources.GetResource<Font>("b.ttf");
    resources.GetResource<Font>("a.ttf");
    resources.GetResource<Material>("m.mat")->SetTexture(resources.GetResource<Texture>("t.png"));

    Level& level = host.level();
    level.SaveLevel("Levels\\saved.lvl");
    const std::string saved = ReadText(host.Work() / "Levels" / "saved.lvl");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), '\n');
    const json document = json::parse(saved);
    EXPECT_TRUE(document.contains("Graphics"));
    EXPECT_TRUE(document.contains("GameObjectFactory"));

    level.SaveLevelExport("Levels\\export.lvl");
    const std::string exported = ReadText(host.Work() / "Levels" / "export.lvl");
    EXPECT_EQ(exported.back(), '\n');
    const json lists = json::parse(exported).at("Resources");
    EXPECT_EQ(lists.at("Fonts"), json({"a.ttf", "b.ttf"})) << "sorted, once each, referenced only";
    EXPECT_EQ(lists.at("Materials"), json({"m.mat"}));
    EXPECT_EQ(lists.at("Textures"), json({"t.png"}));
    // Types without resources still get their key with an empty array; at() would throw if the key
    // were left out.
    EXPECT_EQ(lists.at("Models"), json::array());
    EXPECT_EQ(lists.at("Audio"), json::array());
}
