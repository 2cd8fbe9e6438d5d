// The level export names the textures and fonts that GUI objects and text renderers hold.
#include "Components/GUIObject.h"
#include "Components/TextRenderer.h"
#include "Core/Level.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/LevelExportWorld.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

// Live GUI objects name their texture and font; archetypes' text renderers and GUI objects
// are found by the archetype walk. Each name once, sorted; nulls add nothing.
TEST(LevelExportOfGUI, NamesTexturesAndFontsOnceSortedWithoutNulls)
{
    ASSERT_GL_CONTEXT(); // textures and fonts finish into GL objects
    LevelExportWorld scene;
    auto& [folder, world, resources, level] = scene;
    for (const char* file : {"b.png", "a.png", "z.ttf", "m.ttf", "arch.png"})
        ASSERT_TRUE(WriteResourceFile(folder.Path() / "Assets" / file)) << file;
    for (const char* file : {"b.png", "a.png", "arch.png"})
        ASSERT_NE(resources.Load<Texture>(std::string("Assets\\") + file), nullptr);
    for (const char* file : {"z.ttf", "m.ttf"})
        ASSERT_NE(resources.Load<Font>(std::string("Assets\\") + file), nullptr);

    auto gui = [&](const char* name, const char* texture, const char* font) {
        GameObject* object = world.Make(name);
        object->AddComponent<GUIObject>();
        GUIObject* g = object->GetComponent<GUIObject>();
        if (texture)
            g->SetTexture(texture);
        if (font)
            g->SetFont(font);
        return object;
    };
    gui("one", "b.png", "z.ttf");
    gui("two", "a.png", "z.ttf");
    gui("three", "b.png", nullptr);
    gui("blank", nullptr, nullptr);
    GameObject* crate = gui("crate", "arch.png", nullptr);
    GameObject* sign = world.Make("sign", crate);
    sign->AddComponent<TextRenderer>();
    sign->GetComponent<TextRenderer>()->SetFont("m.ttf");
    world.factory.SaveArchetype(crate);
    crate->Destroy();
    world.factory.DestroyUpdate();
    // The components' references alone would list everything in the manager's own walk.
    for (const char* name : {"b.png", "a.png", "arch.png"})
        resources.manager.GetResource<Texture>(name)->ResetReferenceCount();
    for (const char* name : {"z.ttf", "m.ttf"})
        resources.manager.GetResource<Font>(name)->ResetReferenceCount();

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(folder.Path() / "Levels" / "export.lvl");
    const json lists = json::parse(file).at("Resources");
    EXPECT_EQ(lists.at("Textures"), json({"a.png", "arch.png", "b.png"}));
    EXPECT_EQ(lists.at("Fonts"), json({"m.ttf", "z.ttf"}));
    world.factory.ClearFactory();
}
