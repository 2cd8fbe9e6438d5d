// The level export without a running engine: a factory, the renderer's level settings and
// an empty resource manager.
#include "Components/Decal.h"
#include "Components/ScriptComponent.h"
#include "Core/Level.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Script/ScriptManager.h"

#include "Support/AudioWorld.h"
#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/LevelExportWorld.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Gives each test a level with just a factory, a renderer and a resource manager behind it; the
// other systems are null. The level keeps working with these members, so it is declared last and
// is destroyed before them.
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

    // Writes the export and parses it again, so tests judge the file itself. The write uses a
    // relative path, which works because the temporary directory is the working directory.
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
    // The crate has a child so that applying its archetype must create an object, while the lamp
    // has none and should cause no creation.
    GameObject* crate = world.Make("Crate");
    world.Make("Lid", crate);
    GameObject* lamp = world.Make("Lamp");
    world.factory.SaveArchetype(crate);
    world.factory.SaveArchetype(lamp);
    crate->Destroy();
    lamp->Destroy();
    // Destroy only marks the objects; this call removes them, leaving the archetypes as their sole
    // trace before the scene is recorded.
    world.factory.DestroyUpdate();
    world.Make("Kept");
    // Delivers the events left from the setup, so the log below sees nothing but what the export
    // causes.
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
    // "object created " has 15 characters, so the rest of the line is the id. The lid made during
    // the walk must be gone again when the export returns.
    EXPECT_FALSE(world.factory.CheckIfAlive(std::stoul(created[0].substr(15))));
    // Compared as text with the same indent, so a change in order or layout would show up as well
    // as a change in content.
    EXPECT_EQ(exported.at("GameObjectFactory").dump(kJsonIndent), scene);
    EXPECT_EQ(world.Saved(), scene);
}

namespace
{
// Adds a level and a working directory to the audio fixture, whose factory, resources and audio
// system the level shares.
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
    // never.wav is neither written nor loaded. An archetype that names such a sound must not bring
    // it into the list.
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
    // Has to come after the reset: it gives hum.wav a reference again, while boom.wav stays
    // without one and can be found through the bomb's archetype alone.
    Sound("hum.wav");

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(work.Path() / "Levels" / "export.lvl");
    const json exported = json::parse(file);
    EXPECT_EQ(exported.at("Resources").at("Audio"), (json{"boom.wav", "hum.wav"}));
}

// The resources the scripts' exposed variables hold count, the live scripts' and those only
// an archetype's scripts name.
TEST(LevelExportOfScripts, NamesWhatExposedVariablesHold)
{
    ASSERT_GL_CONTEXT(); // fonts, models and textures finish into GL objects
    TempDirectory folder{true};
    folder.MakeFolder("Archetypes");
    folder.MakeFolder("Levels");
    for (const char* file : {"skin.mat", "skin.png", "ship.fbx", "boom.wav", "f.ttf", "decal.png"})
        ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / file)) << file;
    World world;
    ResourceHarness resources;
    ScriptManager scripts;
    scripts.SetResouceManager(&resources.manager);
    world.factory.SetScriptManager(&scripts);
    world.factory.SetResourceManager(&resources.manager);
    Level level;
    level.SetupLevel(nullptr, &resources.manager, &world.factory, nullptr, &resources.graphics, nullptr, &scripts,
                     nullptr, nullptr, nullptr);

    Material* skin = resources.Load<Material>("Assets\\skin.mat");
    // No variable names skin.png. It can get into the list only by way of the material that holds
    // it.
    skin->SetTexture(resources.Load<Texture>("Assets\\skin.png"));
    // The return type is spelled out as a reference, because a plain auto would return a copy and
    // the variables added later would never reach the component.
    const auto attach = [&](GameObject* object) -> ExposeVariableMap& {
        object->AddComponent<ScriptComponent>();
        ScriptComponent& script = *object->GetComponent<ScriptComponent>();
        script.GetScripts().push_back("A.lua");
        return script.GetExposedVariables()["A.lua"];
    };
    ExposeVariableMap& live = attach(world.Make("live"));
    live.emplace("skin", ExposeVariable(skin));
    live.emplace("ship", ExposeVariable(resources.Load<Model>("Assets\\ship.fbx")));
    // A null resource and a plain number stand among the real ones; the export has to pass over
    // both without adding a name.
    live.emplace("none", ExposeVariable(static_cast<Texture*>(nullptr)));
    live.emplace("count", ExposeVariable(3));

    GameObject* crate = world.Make("Crate");
    // This refers to data inside the crate's component, so it is filled before the archetype is
    // saved and not touched once the crate is destroyed.
    ExposeVariableMap& kept = attach(crate);
    kept.emplace("boom", ExposeVariable(resources.Load<Audio>("Assets\\boom.wav")));
    kept.emplace("font", ExposeVariable(resources.Load<Font>("Assets\\f.ttf")));
    kept.emplace("decal", ExposeVariable(resources.Load<Texture>("Assets\\decal.png")));
    world.factory.SaveArchetype(crate);
    crate->Destroy();
    world.factory.DestroyUpdate();
    // Held by no one but the variables: the manager's own lists name none of them.
    for (const char* name : {"skin.mat", "skin.png", "ship.fbx", "boom.wav", "f.ttf", "decal.png"})
    {
        Resource* resource = nullptr;
        // The name alone doesn't tell the type, so each type is asked in turn and the one result
        // that isn't null is kept.
        for (Resource* found : std::initializer_list<Resource*>{
                 resources.manager.GetResource<Material>(name), resources.manager.GetResource<Texture>(name),
                 resources.manager.GetResource<Model>(name), resources.manager.GetResource<Audio>(name),
                 resources.manager.GetResource<Font>(name)})
            resource = found ? found : resource;
        ASSERT_NE(resource, nullptr) << name;
        // Done after the lookups, so that any reference they add is cleared as well.
        resource->ResetReferenceCount();
    }

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(folder.Path() / "Levels" / "export.lvl");
    const json lists = json::parse(file).at("Resources");
    EXPECT_EQ(lists.at("Materials"), json({"skin.mat"}));
    EXPECT_EQ(lists.at("Textures"), json({"decal.png", "skin.png"}));
    EXPECT_EQ(lists.at("Models"), json({"ship.fbx"}));
    EXPECT_EQ(lists.at("Audio"), json({"boom.wav"}));
    EXPECT_EQ(lists.at("Fonts"), json({"f.ttf"}));
    // Locals are destroyed in reverse order, which would take the resources away before world.
    // Clearing the factory first removes the objects while what they point to still exists.
    world.factory.ClearFactory();
}

// Decal textures count, the live decals' and those only an archetype's decals name; a decal
// without one adds nothing.
TEST(LevelExportOfDecals, NamesTheirTexturesOnceSorted)
{
    ASSERT_GL_CONTEXT();
    LevelExportWorld scene;
    auto& [folder, world, resources, level] = scene;
    for (const char* file : {"scorch.png", "moss.png", "arrow.png"})
        ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / file)) << file;
    for (const char* file : {"scorch.png", "moss.png", "arrow.png"})
        ASSERT_NE(resources.Load<Texture>(std::string("Assets\\") + file), nullptr) << file;

    // Sets the texture through a record, as loading a level would, so a decal can also be given a
    // name that no loaded texture has.
    const auto decal = [&](const char* name, const char* texture) {
        GameObject* object = world.Make(name);
        object->AddComponent<Decal>();
        object->GetComponent<Decal>()->Deserialize(
            json{{"TexName", texture}, {"cutout", false}, {"cutoutval", 0}, {"Tint", Vec4(1, 1, 1, 1)}});
        return object;
    };
    decal("Scorch", "scorch.png");
    // The same texture, named with its folder. Both decals must come down to one entry,
    // scorch.png.
    decal("Again", "Assets\\scorch.png");
    decal("Bare", "");
    // This texture was never loaded, so the decal ends up without one and adds nothing.
    decal("Lost", "never.png");
    GameObject* sign = decal("Sign", "arrow.png");
    // Its texture is loaded, but the decal is destroyed and no archetype keeps it, so moss.png
    // must be absent from the list.
    decal("Moss", "moss.png")->Destroy();
    // Saved before it is destroyed, which leaves arrow.png named by the archetype and by no live
    // decal.
    world.factory.SaveArchetype(sign);
    sign->Destroy();
    world.factory.DestroyUpdate();
    // With the counts at zero the manager's own walk finds nothing, so every listed name must come
    // from the decals.
    for (const char* file : {"scorch.png", "moss.png", "arrow.png"})
        resources.manager.GetResource<Texture>(file)->ResetReferenceCount();

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(folder.Path() / "Levels" / "export.lvl");
    EXPECT_EQ(json::parse(file).at("Resources").at("Textures"), json({"arrow.png", "scorch.png"}));
    world.factory.ClearFactory();
}
