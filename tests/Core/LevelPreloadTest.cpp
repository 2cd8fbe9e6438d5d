// The game program's level loads: what a level's "Resources" lists, and every skybox folder,
// is queued before its objects are built, on the main thread or on the loader thread.
#include "Components/AudioSource.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Core/Level.h"
#include "Core/Orvane.h"
#include "System/Event/LoadingEvents.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"
#include "System/Script/ScriptManager.h"

#include "Support/GameBuildHost.h"
#include "Support/ResourceFixtures.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
enum class Way
{
    Sync,
    Async
};
const Way kBothWays[] = {Way::Sync, Way::Async};
const char* Named(Way way) { return way == Way::Sync ? "synchronous" : "asynchronous"; }

struct LoadLog
{
    int finishes = 0;
    int levelsLoaded = 0;
    int objectsRead = 0;
    int swapsAsked = 0;
    void OnFinish(FinishInitialLoadingEvent*) { ++finishes; }
    void OnLoaded(LevelLoadedEvent*) { ++levelsLoaded; }
    void OnRead(AsyncGameObjectLoadedEvent*) { ++objectsRead; }
    void OnSwap(AsyncSwapBuffersEvent*) { ++swapsAsked; }
};

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The game program's engine, played one frame in, with a log of the loading events.
class GameLevelHost : public GameBuildHost
{
public:
    bool Begin()
    {
        if (!GameBuildHost::Begin())
            return false;
        EventManager* events = &engine().GetSystemEventManager();
        m_listener.Register(events, &log, &LoadLog::OnFinish);
        m_listener.Register(events, &log, &LoadLog::OnLoaded);
        m_listener.Register(events, &log, &LoadLog::OnRead);
        m_listener.Register(events, &log, &LoadLog::OnSwap);
        return true;
    }

    // As the game's state manager hands a load over: the initial load starts with it.
    void Request(const std::string& name, Way way)
    {
        resources().SetIfInitialLoad(true);
        if (way == Way::Sync)
        {
            engine().GetGSM().LoadLevel(name);
            return;
        }
        operation().Reset(); // as the script request does
        engine().GetGSM().LoadLevelAsync(name, nullptr);
    }
    // Plays a requested load to its end: an asynchronous one proceeds once done and is
    // swapped in. False when it does not end in time.
    bool Finish(Way way, int levelsBefore)
    {
        if (way == Way::Async)
        {
            if (!PlayUntil([&] { return operation().IfDone(); }))
                return false;
            operation().Proceed();
        }
        const bool ended = PlayUntil([&] {
            // The level-async flag stays raised after a swap, until a synchronous load.
            return log.levelsLoaded > levelsBefore && !engine().IfSwapPending() && resources().IfAllLoaded() &&
                   !resources().GetIfInitialLoad();
        });
        Ticks(2); // the objects hear of their resources
        return ended;
    }
    bool Load(const std::string& name, Way way)
    {
        const int before = log.levelsLoaded;
        Request(name, way);
        return Finish(way, before);
    }

    // The level's render settings, as the live renderer has them.
    float SkyboxWeight()
    {
        json section;
        graphics().LevelSerialize(section);
        return section.at("Skybox_Weight").get<float>();
    }
    // The live (empty) scene with a renderer setting to recognise it by, and resource lists.
    void WriteLevel(const std::string& name, const json& resourceLists)
    {
        json document;
        factory().Serialize(document["GameObjectFactory"]);
        document["Graphics"] = {{"Skybox_Weight", 0.5}};
        if (!resourceLists.is_null())
            document["Resources"] = resourceLists;
        WriteBytes(Work() / "Levels" / (name + ".lvl"), document.dump(4));
    }

    void WriteSkybox(const std::string& folder)
    {
        for (const char* face : {"right", "left", "top", "bottom", "back", "front"})
            WriteBytes(Work() / "Assets" / "skybox" / folder / (std::string(face) + ".dds"),
                       MakeDds("DXT1", 8, 8, 1, 32, SolidDxt("DXT1", 8, 8, 1, {100, 150, 250, 255})));
    }
    // One file of each kind where a game level's lists find it, a skybox, and a stray face
    // file beside the skybox folders.
    bool WriteAssets()
    {
        const auto& work = Work();
        FbxScene scene;
        scene.meshes.push_back(GridMesh(2, 2, "Stone"));
        scene.nodes.push_back({"Pillar", -1, {}, 0});
        if (!WriteFbx(work / "Assets" / "art" / "Pillar.fbx", scene) || !WriteGameModel(work / "Assets" / "art" / "Pillar.fbx"))
            return false;
        WriteMaterial(work / "Assets" / "material" / "wall.mat", 1.0f, 4);
        WriteSolidPng(work / "Assets" / "texture" / "wall.png", 8, 8, {90, 90, 90, 255});
        WriteBytes(work / "Assets" / "font" / "DejaVuSans.ttf", ReadBytes(DejaVuSans()));
        WriteWav(work / "Assets" / "sound" / "bell.wav", 2400, 48000);
        WriteSkybox("Sky");
        WriteBytes(work / "Assets" / "skybox" / "stray.dds",
                   MakeDds("DXT1", 8, 8, 1, 32, SolidDxt("DXT1", 8, 8, 1, {0, 0, 0, 255})));
        return true;
    }

    // The editor's road to a game level: a scene built on loaded resources (a drawn pillar,
    // a playing bell, the sky), exported with its lists; a texture and a font that only the
    // level lists join them.
    bool ExportScene(const std::string& name)
    {
        resources().LoadAsync<Model>("Assets\\art\\Pillar.fbx");
        resources().LoadAsync<Material>("Assets\\material\\wall.mat");
        resources().LoadAsync<Audio>("Assets\\sound\\bell.wav");
        resources().LoadAsync<Skybox>("Assets\\skybox\\Sky");
        if (!PlayUntil([&] { return resources().IfAllLoaded() && resources().GetLoadCount() >= 4; }))
            return false;

        GameObject* pillar = factory().CreateGameObject(GFactory::kAnyIndex);
        pillar->SetName("Pillar");
        pillar->AddComponent<MeshRenderer>();
        pillar->GetComponent<MeshRenderer>()->SetMesh("Pillar");
        pillar->GetComponent<MeshRenderer>()->SetMaterial("wall.mat");
        GameObject* bell = factory().CreateGameObject(GFactory::kAnyIndex);
        bell->SetName("Bell");
        bell->AddComponent<AudioSource>();
        AudioSource* source = bell->GetComponent<AudioSource>();
        source->SetSound("bell.wav");
        source->SetLoop(true);
        source->PlayAudio();
        graphics().SetSkybox("Sky", 0);
        Ticks(2);
        if (pillar->GetComponent<MeshRenderer>()->GetMesh() == nullptr)
            return false;

        const std::filesystem::path file = Work() / "Levels" / (name + ".lvl");
        level().SaveLevelExport("Levels\\" + name + ".lvl");
        json document = json::parse(ReadBytes(file));
        document["Resources"]["Textures"].push_back("wall.png");
        document["Resources"]["Fonts"].push_back("DejaVuSans.ttf");
        WriteBytes(file, document.dump(4));
        return true;
    }

    // What a loaded scene level has: every listed resource in, the objects bound to theirs.
    void ExpectScene(const std::string& context)
    {
        EXPECT_NE(resources().GetResource<Model>("Pillar.fbx"), nullptr) << context;
        EXPECT_NE(resources().GetResource<Material>("wall.mat"), nullptr) << context;
        EXPECT_NE(resources().GetResource<Texture>("wall.png"), nullptr) << context;
        EXPECT_NE(resources().GetResource<Font>("DejaVuSans.ttf"), nullptr) << context;
        EXPECT_NE(resources().GetResource<Audio>("bell.wav"), nullptr) << context;
        EXPECT_NE(resources().GetResource<Skybox>("Sky"), nullptr) << context;
        EXPECT_EQ(resources().GetResource<Skybox>("stray.dds"), nullptr) << context << ": a file is no skybox";
        EXPECT_EQ(graphics().GetSkybox(0), "Sky") << context;
        GameObject* pillar = factory().GetGameObjectByName("Pillar");
        ASSERT_NE(pillar, nullptr) << context;
        ASSERT_NE(pillar->GetComponent<MeshRenderer>(), nullptr) << context;
        EXPECT_NE(pillar->GetComponent<MeshRenderer>()->GetMesh(), nullptr) << context;
        EXPECT_NE(factory().GetGameObjectByName("Bell"), nullptr) << context;
    }

    LoadLog log;

private:
    EventListener m_listener;
};

// A game host with the scene level exported and the "Default" scene loaded over it, so that
// nothing is loaded any more.
bool BeginWithScene(GameLevelHost& host)
{
    if (!host.Begin() || !host.WriteAssets() || !host.ExportScene("Scene"))
        return false;
    return host.Load(Level::kDefaultName, Way::Sync);
}
}

// Where the game keeps its levels: the name only, in "Levels\".
TEST(LevelPreload, GameLevelsAreNamesInTheLevelsFolder)
{
    {
        ScopedBuildKind game(BuildKind::GameProgram);
        EXPECT_EQ(Level::LevelPath("Forest"), "Levels\\Forest.lvl");
    }
    ScopedBuildKind library(BuildKind::SharedLibrary);
    EXPECT_EQ(Level::LevelPath("Levels\\Forest.lvl"), "Levels\\Forest.lvl");
}

TEST(LevelPreload, ASceneLevelLoadsWithEverythingItListsBothWays)
{
    for (Way way : kBothWays)
    {
        GameLevelHost host;
        ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
        EXPECT_EQ(host.resources().GetResource<Model>("Pillar.fbx"), nullptr) << "the empty scene unloads all";
        EXPECT_EQ(host.graphics().GetSkybox(0), "") << "the renderer let its skybox go with it";

        const int finishes = host.log.finishes;
        testing::internal::CaptureStdout();
        const bool loaded = host.Load("Scene", way);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(loaded) << Named(way);
        host.ExpectScene(Named(way));
        EXPECT_EQ(host.log.finishes, finishes + 1) << Named(way) << ": the initial load ends once";
        EXPECT_EQ(host.SkyboxWeight(), 0.0f) << "the exported scene keeps the renderer's settings";
        EXPECT_EQ(Count(out, "Load SkyBox: Assets\\skybox\\Sky\n"), way == Way::Async ? 1 : 0) << out;
        EXPECT_EQ(Count(out, "stray"), 0) << out;
        EXPECT_EQ(Count(out, "No Resources To Load"), 0) << out;
        EXPECT_FALSE(std::filesystem::exists(host.Work() / "ErrorResource"));
        // The loader's swap keeps the name, as the library's does.
        EXPECT_EQ(host.level().GetLevelName(), way == Way::Sync ? "Scene" : Level::kDefaultName);
    }
}

// A pre-load that queues nothing still ends the initial load, so the scripts start and an
// asynchronous load reaches done; a level without usable lists still loads.
TEST(LevelPreload, APreloadThatQueuesNothingStillEndsTheInitialLoad)
{
    const json empty = {{"Models", json::array()},   {"Fonts", json::array()}, {"Textures", json::array()},
                        {"Audio", json::array()},    {"Materials", json::array()}};
    json missingList = empty;
    missingList.erase("Audio");
    json notAList = empty;
    notAList["Fonts"] = "DejaVuSans.ttf";
    struct Case
    {
        const char* name;
        json lists;
        bool unusable;
    };
    const Case cases[] = {{"no Resources", json(), true},
                          {"empty lists", empty, false},
                          {"a list missing", missingList, true},
                          {"a list that is a name", notAList, true}};
    for (Way way : kBothWays)
        for (const Case& c : cases)
        {
            const std::string context = std::string(Named(way)) + ", " + c.name;
            GameLevelHost host;
            ASSERT_TRUE(host.Begin()) << "GL tests need the test script's X server";
            host.WriteLevel("Plain", c.lists);
            testing::internal::CaptureStdout();
            const bool loaded = host.Load("Plain", way);
            const std::string out = testing::internal::GetCapturedStdout();
            ASSERT_TRUE(loaded) << context;
            EXPECT_EQ(host.log.finishes, 1) << context;
            EXPECT_EQ(host.SkyboxWeight(), 0.5f) << context << ": the level is built all the same";

            const bool reported = way == Way::Async && c.unusable;
            EXPECT_EQ(Count(out, "No Resources To Load\n"), reported ? 1 : 0) << context << "\n" << out;
            const std::filesystem::path error = host.Work() / "ErrorResource";
            ASSERT_EQ(std::filesystem::exists(error), reported) << context;
            if (reported)
            {
                const std::string text = ReadBytes(error);
                EXPECT_EQ(text.rfind("Error Loading Resource: ", 0), 0u) << text;
                EXPECT_EQ(Count(text, "\n"), 1) << text;
            }
        }
}

// On the loader thread every listed resource may be in already: nothing is queued, and the
// load still ends.
TEST(LevelPreload, AnAsynchronousLoadOfResourcesAllInStillEnds)
{
    GameLevelHost host;
    ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
    ASSERT_TRUE(host.Load("Scene", Way::Sync));
    const unsigned finished = host.resources().GetLoadCount();
    const int finishes = host.log.finishes;
    ASSERT_TRUE(host.Load("Scene", Way::Async));
    EXPECT_EQ(host.log.finishes, finishes + 1);
    EXPECT_EQ(host.resources().GetToLoadCount(), 0u) << "nothing was loaded again";
    EXPECT_GE(finished, 7u);
    host.ExpectScene("all in");
}

TEST(LevelPreload, TheSameModelListedTwiceGivesTwoTasksAndOneResource)
{
    GameLevelHost host;
    ASSERT_TRUE(host.Begin()) << "GL tests need the test script's X server";
    ASSERT_TRUE(host.WriteAssets());
    host.WriteLevel("Twice", {{"Models", json::array({"Pillar.fbx", "Pillar.fbx"})},
                              {"Fonts", json::array()},
                              {"Textures", json::array()},
                              {"Audio", json::array()},
                              {"Materials", json::array()}});
    std::filesystem::remove_all(host.Work() / "Assets" / "skybox");
    ASSERT_TRUE(host.Load("Twice", Way::Sync));
    // Two model tasks (the second was queued before the first was in), each with the mesh it
    // read; the second of each name was dropped unfinished.
    EXPECT_EQ(host.resources().GetToLoadCount(), 4u);
    EXPECT_EQ(host.resources().GetLoadCount(), 4u);
    std::ostringstream listing;
    host.resources().DebugResourceManager(listing);
    EXPECT_EQ(Count(listing.str(), "\nPillar.fbx: "), 1) << listing.str();
    EXPECT_EQ(Count(listing.str(), "\nPillar: "), 1) << listing.str();
    EXPECT_NE(host.resources().GetResource<Mesh>("Pillar"), nullptr);
}

// Only the folders under "Assets\skybox\" are skyboxes, in name order; a name shorter than
// ".dds" is simply not one of its faces.
TEST(LevelPreload, OnlySkyboxFoldersAreQueuedInNameOrder)
{
    GameLevelHost host;
    ASSERT_TRUE(host.Begin()) << "GL tests need the test script's X server";
    host.WriteSkybox("Sky");
    host.WriteSkybox("Ab");
    host.WriteSkybox("Dawn");
    const std::filesystem::path skybox = host.Work() / "Assets" / "skybox";
    WriteBytes(skybox / "x", "not a face");
    WriteBytes(skybox / "loose.dds", "not a face");
    std::filesystem::create_directories(skybox / "Old.dds");
    host.WriteLevel("Skies", {{"Models", json::array()},
                              {"Fonts", json::array()},
                              {"Textures", json::array()},
                              {"Audio", json::array()},
                              {"Materials", json::array()}});
    testing::internal::CaptureStdout();
    const bool loaded = host.Load("Skies", Way::Async);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Count(out, "Load SkyBox: "), 3) << out;
    const std::size_t ab = out.find("Load SkyBox: Assets\\skybox\\Ab\n");
    const std::size_t dawn = out.find("Load SkyBox: Assets\\skybox\\Dawn\n");
    const std::size_t sky = out.find("Load SkyBox: Assets\\skybox\\Sky\n");
    ASSERT_NE(ab, std::string::npos) << out;
    ASSERT_NE(dawn, std::string::npos) << out;
    ASSERT_NE(sky, std::string::npos) << out;
    EXPECT_LT(ab, dawn);
    EXPECT_LT(dawn, sky);
    for (const char* name : {"Ab", "Dawn", "Sky"})
        EXPECT_NE(host.resources().GetResource<Skybox>(name), nullptr) << name;
    for (const char* name : {"x", "loose.dds", "Old.dds"})
        EXPECT_EQ(host.resources().GetResource<Skybox>(name), nullptr) << name;
}

// "Default" replaces a played scene at once: the old objects go before the resources they
// hold, every resource goes, and the scripts start in the same frame.
TEST(LevelPreload, DefaultBuildsTheEmptySceneAndStartsTheScriptsInTheSameFrame)
{
    GameLevelHost host;
    ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
    ASSERT_TRUE(host.Load("Scene", Way::Sync));
    host.Ticks(3); // drawn and sounding

    const unsigned starts = host.scripts().GetScriptStartCount();
    const int loaded = host.log.levelsLoaded;
    const int finishes = host.log.finishes;
    host.Request(Level::kDefaultName, Way::Sync);
    host.Ticks(1);
    EXPECT_EQ(host.level().GetLevelName(), Level::kDefaultName);
    EXPECT_EQ(host.log.levelsLoaded, loaded + 1);
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1);
    EXPECT_EQ(host.factory().GetGameObjectByName("Pillar"), nullptr);
    EXPECT_EQ(host.resources().GetResource<Model>("Pillar.fbx"), nullptr);
    EXPECT_EQ(host.resources().GetResource<Audio>("bell.wav"), nullptr);
    EXPECT_EQ(host.graphics().GetSkybox(0), "");

    // Its scripts have started: no later sync may start them a second time.
    host.engine().GetSystemEventManager().QueueEvent<SyncResourceEvent>();
    host.Ticks(5);
    EXPECT_EQ(host.log.finishes, finishes);
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1);
}

// A restart rebuilds the level's objects on the resources in place, and starts their scripts.
TEST(LevelPreload, ARestartTouchesNoResource)
{
    GameLevelHost host;
    ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
    ASSERT_TRUE(host.Load("Scene", Way::Sync));
    Model* model = host.resources().GetResource<Model>("Pillar.fbx");
    Skybox* sky = host.resources().GetResource<Skybox>("Sky");
    const unsigned toLoad = host.resources().GetToLoadCount();
    const unsigned starts = host.scripts().GetScriptStartCount();
    const int loaded = host.log.levelsLoaded;

    host.engine().GetGSM().RestartLevel();
    host.Ticks(3);
    EXPECT_EQ(host.log.levelsLoaded, loaded + 1);
    EXPECT_EQ(host.level().GetLevelName(), "Scene");
    EXPECT_EQ(host.scripts().GetScriptStartCount(), starts + 1) << "the rebuilt objects run their scripts";
    EXPECT_EQ(host.resources().GetResource<Model>("Pillar.fbx"), model);
    EXPECT_EQ(host.resources().GetResource<Skybox>("Sky"), sky);
    EXPECT_EQ(host.resources().GetToLoadCount(), toLoad) << "nothing was queued";
    EXPECT_EQ(host.resources().GetPendingLoadCount(), 0u);
    host.ExpectScene("restarted");
}

// A synchronous load of a level that cannot be used changes nothing: one line, and the
// current level keeps its objects, its resources and its name.
TEST(LevelPreload, ABadLevelKeepsTheCurrentOneWithItsResources)
{
    struct Case
    {
        const char* name;
        const char* text; // null: no file
    };
    const Case cases[] = {{"missing", nullptr},
                          {"not JSON", "{\"Graphics\": {"},
                          {"not a level", "[1, 2]"},
                          {"a bad section", "{\"Graphics\": {}, \"GameObjectFactory\": 5}"}};
    for (const Case& c : cases)
    {
        GameLevelHost host;
        ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
        ASSERT_TRUE(host.Load("Scene", Way::Sync));
        if (c.text)
            WriteBytes(host.Work() / "Levels" / "Bad.lvl", c.text);
        Model* model = host.resources().GetResource<Model>("Pillar.fbx");
        const int loaded = host.log.levelsLoaded;
        const int finishes = host.log.finishes;
        const unsigned starts = host.scripts().GetScriptStartCount();

        testing::internal::CaptureStdout();
        host.Request("Bad", Way::Sync);
        host.Ticks(3);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Count(out, "\n"), 1) << c.name << "\n" << out;
        EXPECT_EQ(Count(out, "Bad.lvl"), 1) << c.name << "\n" << out;
        EXPECT_EQ(host.level().GetLevelName(), "Scene") << c.name;
        EXPECT_EQ(host.log.levelsLoaded, loaded) << c.name;
        EXPECT_EQ(host.resources().GetResource<Model>("Pillar.fbx"), model) << c.name;
        host.ExpectScene(c.name);

        // The live level's scripts run already: a later sync must not start them again.
        host.engine().GetSystemEventManager().QueueEvent<SyncResourceEvent>();
        host.Ticks(3);
        EXPECT_EQ(host.log.finishes, finishes) << c.name;
        EXPECT_EQ(host.scripts().GetScriptStartCount(), starts) << c.name;
    }
}

// A loader whose level cannot be used still sends both of its events, so whoever drives the
// load is never left waiting, and the swap it asks for keeps the live level.
TEST(LevelPreload, AFailedLoaderStillCompletesAndKeepsTheLiveLevel)
{
    for (const char* text : {static_cast<const char*>(nullptr), "{ not json"})
    {
        const std::string context = text ? "not JSON" : "missing";
        GameLevelHost host;
        ASSERT_TRUE(BeginWithScene(host)) << "GL tests need the test script's X server";
        ASSERT_TRUE(host.Load("Scene", Way::Sync));
        if (text)
            WriteBytes(host.Work() / "Levels" / "Broken.lvl", text);
        const int loaded = host.log.levelsLoaded;
        const unsigned starts = host.scripts().GetScriptStartCount();

        testing::internal::CaptureStdout();
        host.Request("Broken", Way::Async);
        const bool done = host.PlayUntil([&] { return host.operation().IfDone(); });
        host.operation().Proceed();
        const bool ended = host.PlayUntil([&] { return host.log.swapsAsked == 1 && !host.engine().IfLoadLevelAsync(); });
        host.Ticks(2);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(done) << context;
        ASSERT_TRUE(ended) << context;
        EXPECT_EQ(host.log.objectsRead, 1) << context;
        EXPECT_EQ(Count(out, "Broken.lvl"), 1) << context << "\n" << out;
        EXPECT_EQ(host.log.levelsLoaded, loaded) << context << ": nothing was swapped in";
        EXPECT_EQ(host.scripts().GetScriptStartCount(), starts) << context;
        EXPECT_EQ(host.level().GetLevelName(), "Scene") << context;
        host.ExpectScene(context);
    }
}

// The loader is never left behind: termination lets a waiting one proceed and joins it.
TEST(LevelPreload, TerminationJoinsAWaitingLoader)
{
    GameLevelHost host;
    ASSERT_TRUE(host.Begin()) << "GL tests need the test script's X server";
    host.WriteLevel("Plain", json());
    host.Request("Plain", Way::Async);
    ASSERT_TRUE(host.PlayUntil([&] { return host.operation().IfDone(); }));
    EXPECT_TRUE(host.level().IfLoaderRunning());
    host.Terminate();
    EXPECT_FALSE(host.level().IfLoaderRunning());
}
