// The level export without a running engine: a factory, the renderer's level settings and
// an empty resource manager.
#include "Core/Level.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/AudioWorld.h"
#include "Support/FactoryFixture.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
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

namespace
{
class LevelExportAudio : public AudioWorldFixture
{
protected:
    LevelExportAudio()
    {
        level.SetupLevel(nullptr, &resources.manager, &factory, nullptr, &resources.graphics, nullptr, nullptr,
                         &audio, nullptr, nullptr);
    }

    TempDirectory work{true};
    Level level;
};
}

// A sound that only an archetype's source plays is listed; so is one a live source holds.
TEST_F(LevelExportAudio, ArchetypeSourcesNameTheirSounds)
{
    // The working directory holds the data folders.
    std::filesystem::create_directories(work.Path() / "Archetypes");
    std::filesystem::create_directories(work.Path() / "Levels");
    WriteConstant("boom.wav", 0.5f, 100);
    WriteConstant("hum.wav", 0.5f, 100);
    Load({PathOf("boom.wav"), PathOf("hum.wav")});
    GameObject* bomb = Make("Bomb");
    bomb->AddComponent<AudioSource>();
    bomb->GetComponent<AudioSource>()->SetSound("boom.wav");
    GameObject* mute = Make("Mute");
    mute->AddComponent<AudioSource>();
    mute->GetComponent<AudioSource>()->SetSound("never.wav");
    factory.SaveArchetype(bomb);
    factory.SaveArchetype(mute);
    bomb->Destroy();
    mute->Destroy();
    factory.DestroyUpdate();
    AudioSource* live = Source();
    live->SetSound("hum.wav");
    // Only the live source's reference counts: the archetype's sound is found by the walk.
    resources.manager.ResetReferenceCount();
    Sound("hum.wav");

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(work.Path() / "Levels" / "export.lvl");
    const json exported = json::parse(file);
    EXPECT_EQ(exported.at("Resources").at("Audio"), (json{"boom.wav", "hum.wav"}));
}
