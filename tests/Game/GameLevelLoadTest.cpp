// Levels as the game program loads them: their objects are read while their resources are
// still loading, and their scripts start only once the load they asked for has ended.
#include "Components/Grid.h"
#include "Components/MeshRenderer.h"
#include "Components/ScriptComponent.h"
#include "Core/Level.h"
#include "Core/Orvane.h"
#include "System/Event/LoadingEvents.h"
#include "System/Graphics/Model.h"
#include "System/Script/ScriptManager.h"

#include "Support/GameBuildHost.h"
#include "Support/LuaChunks.h"
#include "Support/ResourceFixtures.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
const char* Named(bool async) { return async ? "asynchronous load" : "synchronous load"; }

// The game program's engine, one frame in ("Default" loaded).
class GameHost : public GameBuildHost
{
public:
    // The live scene as a game level, then "Default" over it: the object is gone and nothing
    // is loaded any more.
    bool ExportAndClear(const std::string& name, const std::string& object)
    {
        engine().GetGSM().GetLevel().SaveLevelExport("Levels\\" + name + ".lvl");
        engine().GetGSM().LoadLevel(Level::kDefaultName);
        return PlayUntil([&] { return engine().GetGSM().GetLevel().GetLevelName() == Level::kDefaultName; }) &&
               PlayUntil([&] { return factory().GetGameObjectByName(object) == nullptr; });
    }
    // Asks for the level as a script does; an asynchronous load proceeds once done.
    void Request(const std::string& name, bool async)
    {
        if (!async)
            return engine().GetGSM().LoadLevel(name);
        engine().GetLevelAsyncOperation().Reset();
        engine().GetGSM().LoadLevelAsync(name, nullptr);
    }
    bool ProceedWhenDone()
    {
        AsyncOperation& operation = engine().GetLevelAsyncOperation();
        if (!PlayUntil([&] { return operation.IfDone(); }))
            return false;
        operation.Proceed();
        return true;
    }
    // The level's objects are in, and so is everything they wait for.
    bool Loaded(const std::string& object)
    {
        const bool done = PlayUntil([&] {
            return factory().GetGameObjectByName(object) != nullptr && !engine().IfSwapPending() &&
                   resources().IfAllLoaded() && !resources().GetIfInitialLoad();
        });
        Ticks(2); // the objects hear of their resources
        return done;
    }
};

// A floor spanning X from -10 to 10 and Z from 0 to 40, as "Assets\art\Floor.fbx".
bool WriteFloor(const std::filesystem::path& work)
{
    FbxMesh floor;
    floor.material = "Stone";
    floor.positions = {{-10, 0, 0}, {10, 0, 0}, {10, 0, 40}, {-10, 0, 40}};
    floor.faces = {{0, 2, 1}, {0, 3, 2}};
    FbxScene scene;
    scene.meshes.push_back(floor);
    scene.nodes.push_back({"Floor", -1, {}, 0});
    const std::filesystem::path file = work / "Assets" / "art" / "Floor.fbx";
    return WriteFbx(file, scene) && WriteGameModel(file);
}

// The 20 x 20 cells over that floor: 1 x 2 each, centres from (-9.5, 1) to (9.5, 39); a path
// along the first row runs straight.
void ExpectFloorCells(Grid& grid, const std::string& context)
{
    EXPECT_FLOAT_EQ(grid.GetScale().x, 1.0f) << context;
    EXPECT_FLOAT_EQ(grid.GetScale().y, 2.0f) << context;
    EXPECT_FLOAT_EQ(grid.GetPosition(0, 0).x, -9.5f) << context;
    EXPECT_FLOAT_EQ(grid.GetPosition(0, 0).z, 1.0f) << context;
    EXPECT_FLOAT_EQ(grid.GetPosition(19, 19).x, 9.5f) << context;
    EXPECT_FLOAT_EQ(grid.GetPosition(19, 19).z, 39.0f) << context;
    EXPECT_EQ(grid.PathFind(Vec3(-9.5f, 0, 1), Vec3(9.5f, 0, 1)).size(), 20u) << context;
}
}

// Loaded either way, a grid placed on the level gets its cells once the floor's mesh is in.
TEST(GameLevelLoad, AGridOnTheLevelBuildsItsCellsOnceItsMeshIsIn)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(Named(async));
        GameHost host;
        ASSERT_TRUE(host.Begin());
        ASSERT_TRUE(WriteFloor(host.Work()));

        // The editor's road to the level: the floor loaded, the grid laid over it, exported.
        host.resources().LoadAsync<Model>("Assets\\art\\Floor.fbx");
        ASSERT_TRUE(host.PlayUntil([&] { return host.resources().IfAllLoaded() && host.resources().GetLoadCount() >= 1; }));
        GameObject* floor = host.factory().CreateGameObject(GFactory::kAnyIndex);
        floor->SetName("Floor");
        floor->AddComponent<MeshRenderer>();
        floor->GetComponent<MeshRenderer>()->SetMesh("Floor");
        floor->AddComponent<Grid>();
        floor->GetComponent<Grid>()->Deserialize({{"Grid_X", 20}, {"Grid_Z", 20}, {"Tag", ""}});
        host.Ticks(2);
        ExpectFloorCells(*floor->GetComponent<Grid>(), "laid in the editor");
        ASSERT_TRUE(host.ExportAndClear("Floor", "Floor"));
        ASSERT_EQ(host.resources().GetResource<Model>("Floor.fbx"), nullptr);

        host.Request("Floor", async);
        if (async)
        {
            ASSERT_TRUE(host.ProceedWhenDone());
        }
        ASSERT_TRUE(host.Loaded("Floor"));
        GameObject* loaded = host.factory().GetGameObjectByName("Floor");
        ASSERT_NE(loaded->GetComponent<Grid>(), nullptr);
        ASSERT_NE(loaded->GetComponent<MeshRenderer>()->GetMesh(), nullptr);
        ExpectFloorCells(*loaded->GetComponent<Grid>(), Named(async));
    }
}

// A resource sync that comes between the request and the frame's load (a load finishing in
// that frame) does not end the level's load before it began: the level's scripts start.
TEST(GameLevelLoad, ASyncBeforeTheLoadBeginsLeavesTheLevelsScriptsToItsEnd)
{
    for (const bool async : {false, true})
    {
        SCOPED_TRACE(Named(async));
        GameHost host;
        ASSERT_TRUE(host.Begin());
        std::filesystem::create_directories(host.Work() / "Scripts");
        std::ofstream(host.Work() / "Scripts" / "Mark.lua")
            << "function Initialize() _G.marks = (_G.marks or 0) + 1 end";
        GameObject* marker = host.factory().CreateGameObject(GFactory::kAnyIndex);
        marker->SetName("Marker");
        marker->AddComponent<ScriptComponent>();
        marker->GetComponent<ScriptComponent>()->GetScripts().push_back("Mark.lua");
        ASSERT_TRUE(host.ExportAndClear("Marked", "Marker"));
        lua_State* L = host.scripts().GetLuaState();
        const std::string before = EvalChunk(L, "_G.marks or 0").ToString();

        host.Request("Marked", async);
        host.engine().GetSystemEventManager().QueueEvent<SyncResourceEvent>();
        if (async)
        {
            ASSERT_TRUE(host.ProceedWhenDone());
        }
        ASSERT_TRUE(host.Loaded("Marker"));
        EXPECT_EQ(EvalChunk(L, "_G.marks or 0").ToString(), std::to_string(std::stoi(before) + 1));
    }
}
