// The level export names the models that animations play, live or in archetypes.
#include "Components/Animation.h"
#include "Core/Level.h"
#include "Components/Mesh.h"
#include "System/Graphics/Model.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/LevelExportWorld.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

// Models are loaded and played with b before a, and a is played twice, so neither load order nor
// play order nor one entry per animation would give the expected list.
TEST(AnimationExport, ModelsAreListedOnceSortedWithoutTheMissing)
{
    ASSERT_GL_CONTEXT();
    LevelExportWorld scene;
    // The names refer to scene's own members, not to copies.
    auto& [folder, world, resources, level] = scene;
    for (const char* file : {"b.fbx", "a.fbx", "c.fbx"})
        ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / file)) << file;
    Model* b = resources.Load<Model>("Assets\\b.fbx");
    Model* a = resources.Load<Model>("Assets\\a.fbx");
    ASSERT_NE(resources.Load<Model>("Assets\\c.fbx"), nullptr);

    auto animated = [&](const char* name, Model* model) {
        GameObject* object = world.Make(name);
        object->AddComponent<Animation>();
        object->GetComponent<Animation>()->SetAnimationModel(model);
        return object;
    };
    animated("one", b);
    animated("two", a);
    animated("three", a);
    // An animation without a model must add no entry to the list.
    animated("none", nullptr);
    // Only an archetype plays c.fbx.
    GameObject* crate = animated("Crate", nullptr);
    crate->GetComponent<Animation>()->SetAnimationModel(std::string("c.fbx"));
    // Makes sure the name was resolved before the archetype is saved; otherwise c.fbx could be
    // absent for the wrong reason.
    ASSERT_NE(crate->GetComponent<Animation>()->GetAnimationModel(), nullptr);
    world.factory.SaveArchetype(crate);
    crate->Destroy();
    // Carries out the destruction before the export, so no live object is left to name c.fbx.
    world.factory.DestroyUpdate();
    // Held by the animations alone: the manager's own lists name none of them.
    for (const char* name : {"a.fbx", "b.fbx", "c.fbx"})
        resources.manager.GetResource<Model>(name)->ResetReferenceCount();
    resources.manager.ForEachReferenced<Mesh>([](Mesh& mesh) { mesh.ResetReferenceCount(); });

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(folder.Path() / "Levels" / "export.lvl");
    // JSON arrays compare element by element, so this one check covers the order, the duplicates
    // and any extra entry.
    EXPECT_EQ(json::parse(file).at("Resources").at("Models"), json({"a.fbx", "b.fbx", "c.fbx"}));
    // Empties the factory while the world and its resources still exist; scene is destroyed only
    // after this.
    world.factory.ClearFactory();
}
