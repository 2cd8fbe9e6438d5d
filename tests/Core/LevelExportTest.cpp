// The level export without a running engine: a factory, the renderer's level settings and
// an empty resource manager.
#include "Core/Level.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/FactoryFixture.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class LevelExport : public testing::Test
{
protected:
    LevelExport()
    {
        folder.MakeFolder("Archetypes");
        folder.MakeFolder("Levels");
        level.SetupLevel(nullptr, &resources, &world.factory, nullptr, &graphics, nullptr, nullptr, nullptr,
                         nullptr, nullptr);
    }

    json Exported()
    {
        level.SaveLevelExport("Levels\\export.lvl");
        std::ifstream file(folder.Path() / "Levels" / "export.lvl");
        return json::parse(file);
    }

    TempDirectory folder{true};
    World world;
    Graphics graphics;
    ResourceManager resources;
    Level level;
};
}

// Every archetype is applied to one scratch object that no event announces; what the
// archetypes create for it (their children) is created and destroyed again, and the
// scene that is written is the scene that was there.
TEST_F(LevelExport, ArchetypesAreWalkedOnAScratchObjectThatLeavesNoTrace)
{
    GameObject* crate = world.Make("Crate");
    world.Make("Lid", crate);
    GameObject* lamp = world.Make("Lamp");
    world.factory.SaveArchetype(crate);
    world.factory.SaveArchetype(lamp);
    crate->Destroy();
    lamp->Destroy();
    world.factory.DestroyUpdate();
    world.Make("Kept");
    world.systemEvents.Update();
    const std::string scene = world.Saved();

    EventLog log;
    log.WatchObjects(world.systemEvents);
    const json exported = Exported();
    Lines created;
    for (const std::string& line : log.Take(world.systemEvents))
        if (line.starts_with("object created "))
            created.push_back(line);
    ASSERT_EQ(created.size(), 1u) << "the lid, and nothing for the scratch object";
    EXPECT_FALSE(world.factory.CheckIfAlive(std::stoul(created[0].substr(15))));
    EXPECT_EQ(exported.at("GameObjectFactory").dump(kJsonIndent), scene);
    EXPECT_EQ(world.Saved(), scene);
}
