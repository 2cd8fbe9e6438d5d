// Decals without a frame: their settings, the texture they wait for, their listening.
#include "Components/Decal.h"

#include "Components/Drawable.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Texture.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <list>
#include <string>
#include <thread>
#include <type_traits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

static_assert(std::is_abstract_v<Drawable> && std::is_polymorphic_v<Drawable>);
static_assert(std::is_base_of_v<Component, Decal>);

namespace
{
json Full(const std::string& texture = "mark.png")
{
    return json{{"TexName", texture},
                {"cutout", true},
                {"cutoutval", 0.5},
                {"Tint", {{"x", 0.25}, {"y", 0.5}, {"z", 0.75}, {"w", 1.0}}}};
}

class DecalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GL_CONTEXT();
        WriteSolidPng(folder.Path() / "Assets" / "mark.png", 2, 2, {200, 10, 10, 255});
        WriteSolidPng(folder.Path() / "Assets" / "late.png", 2, 2, {10, 200, 10, 255});
        world.factory.SetGraphicsSystem(&resources.graphics);
        world.factory.SetResourceManager(&resources.manager);
        mark = resources.Load<Texture>("Assets\\mark.png");
        ASSERT_NE(mark, nullptr);
    }
    void TearDown() override { world.factory.ClearFactory(); }

    Decal* Added(const std::string& name = "Wall")
    {
        GameObject* object = world.Make(name);
        object->AddComponent<Decal>();
        return object->GetComponent<Decal>();
    }
    // Finishes "late.png" and delivers what the objects heard.
    const Texture* Arrive(GameObject* owner)
    {
        resources.manager.LoadAsync<Texture>("Assets\\late.png");
        EXPECT_TRUE(resources.SyncAll());
        owner->GetEventManager()->Update();
        return resources.manager.GetResource<Texture>("late.png");
    }

    TempDirectory folder{true};
    ResourceHarness resources;
    World world;
    const Texture* mark = nullptr;
};
}

TEST_F(DecalTest, ANewDecalHasNoTextureNoCutoutAndAWhiteTint)
{
    Decal* decal = Added();
    EXPECT_EQ(decal->GetGraphicsInstance(), &resources.graphics) << "wired by the object";
    EXPECT_EQ(decal->Serialize(), json::parse(R"({"TexName": "", "cutout": false, "cutoutval": 0.0,
                                                   "Tint": {"x": 1.0, "y": 1.0, "z": 1.0, "w": 1.0}})"));
    EXPECT_EQ(decal->GetTexID(), 0u);

    decal->SetTexture(mark);
    decal->SetTint(Vec4(0.5f, 0.5f, 0.5f, 0.5f));
    decal->SetTexture(nullptr);
    decal->SetGraphicsInstance(nullptr);
    EXPECT_EQ(decal->GetTexture(), mark) << "null changes nothing";
    EXPECT_EQ(decal->GetTexID(), mark->GetID());
    EXPECT_EQ(decal->GetGraphicsInstance(), &resources.graphics);
    // Initialize keeps the tint only.
    decal->Initialize();
    EXPECT_EQ(decal->GetTexture(), nullptr);
    EXPECT_EQ(decal->GetTextureName(), "");
    EXPECT_EQ(decal->GetGraphicsInstance(), nullptr);
    EXPECT_EQ(decal->GetTint(), Vec4(0.5f, 0.5f, 0.5f, 0.5f));
}

// Only the file-name part of "TexName" is kept, whichever separator the folder has; saved
// again it stays the file name.
TEST_F(DecalTest, TheTextureNameKeepsOnlyItsFileNameWithEitherSeparator)
{
    for (const char* name : {"mark.png", "Assets\\art\\mark.png", "Assets/art/mark.png", "C:\\Game\\Assets\\mark.png"})
    {
        Decal* decal = Added();
        decal->Deserialize(Full(name));
        EXPECT_EQ(decal->GetTexture(), mark) << name;
        EXPECT_EQ(decal->GetTexID(), mark->GetID()) << name;
        EXPECT_EQ(decal->Serialize().at("TexName"), "mark.png") << name;
        EXPECT_TRUE(decal->GetPendingNames().IsEmpty()) << name;
    }
    // Without a renderer to find it with, the name is dropped and saved empty.
    Decal loose;
    loose.Deserialize(Full("Assets\\mark.png"));
    EXPECT_EQ(loose.GetTexture(), nullptr);
    EXPECT_EQ(loose.Serialize().at("TexName"), "");
    EXPECT_EQ(loose.GetCutoutValue(), 0.5f) << "the second group reads on";
}

// The two groups fall back apart: the first sets a white tint, which the second overwrites
// only when it reads through to "Tint".
TEST_F(DecalTest, TheTwoGroupsFallBackApart)
{
    const Vec4 before(0.1f, 0.2f, 0.3f, 0.4f);
    const Vec4 read(0.25f, 0.5f, 0.75f, 1.0f), white(1, 1, 1, 1);
    struct Case
    {
        const char* name;
        json record;
        bool textured, cutout;
        float value;
        Vec4 tint;
    };
    const auto without = [](std::initializer_list<const char*> keys) {
        json record = Full();
        for (const char* key : keys)
            record.erase(key);
        return record;
    };
    const auto with = [](const char* key, json value) {
        json record = Full();
        record[key] = std::move(value);
        return record;
    };
    const Case cases[] = {
        {"everything", Full(), true, true, 0.5f, read},
        {"no TexName: the read tint wins", without({"TexName"}), false, true, 0.5f, read},
        {"no TexName, no Tint", without({"TexName", "Tint"}), false, false, 0.0f, white},
        {"a numeric TexName", with("TexName", 7), false, true, 0.5f, read},
        {"a text cutoutval keeps the earlier tint", with("cutoutval", "half"), true, false, 0.0f, before},
        {"a cutoutval beyond float range", with("cutoutval", 1e300), true, false, 0.0f, before},
        {"a numeric cutout", with("cutout", 1), true, false, 0.0f, before},
        {"a tint without w", with("Tint", {{"x", 1}, {"y", 1}, {"z", 1}}), true, false, 0.0f, before},
        {"no Tint", without({"Tint"}), true, false, 0.0f, before},
        {"an array", json::array({1, 2}), false, false, 0.0f, white},
        {"a string", json("decal"), false, false, 0.0f, white},
        {"null", json(), false, false, 0.0f, white},
    };
    for (const Case& c : cases)
    {
        Decal* decal = Added();
        decal->SetTint(before);
        EXPECT_NO_THROW(decal->Deserialize(c.record)) << c.name;
        EXPECT_EQ(decal->GetTexture() == mark, c.textured) << c.name;
        EXPECT_EQ(decal->GetTexID(), c.textured ? mark->GetID() : 0u) << c.name;
        EXPECT_EQ(decal->GetCutout(), c.cutout) << c.name;
        EXPECT_EQ(decal->GetCutoutValue(), c.value) << c.name;
        EXPECT_EQ(decal->GetTint(), c.tint) << c.name;
        // What it holds saves and reads back the same.
        Decal* copy = Added();
        copy->Deserialize(decal->Serialize());
        EXPECT_EQ(copy->Serialize(), decal->Serialize()) << c.name;
    }
}

// A texture that is not loaded yet is waited for; when it arrives it is taken as SetTexture
// takes it. Announcements of other names and of other resource types change nothing.
TEST_F(DecalTest, ALateTextureBindsWhenItArrives)
{
    Decal* decal = Added();
    GameObject* owner = decal->GetOwner();
    decal->Deserialize(Full("Assets\\late.png"));
    EXPECT_EQ(decal->GetTexture(), nullptr);
    EXPECT_EQ(decal->GetTexID(), 0u);
    EXPECT_EQ(decal->GetPendingNames().GetNames(), std::list<std::string>{"late.png"});
    EXPECT_EQ(decal->Serialize().at("TexName"), "late.png") << "the awaited name is saved";

    // A ready texture whose name is not awaited.
    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(const_cast<Texture*>(mark));
    owner->GetEventManager()->Update();
    EXPECT_EQ(decal->GetTexture(), nullptr);

    const Texture* late = Arrive(owner);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(decal->GetTexture(), late);
    EXPECT_EQ(decal->GetTexID(), late->GetID());
    EXPECT_NE(late->GetID(), 0u);
    EXPECT_TRUE(decal->GetPendingNames().IsEmpty());

    // An empty name waits for nothing.
    Decal* blank = Added();
    blank->Deserialize(Full(""));
    EXPECT_TRUE(blank->GetPendingNames().IsEmpty());
}

// The archetype path runs Initialize and Deserialize: the handler is listed once, so an
// announcement takes one occurrence of a name awaited twice.
TEST_F(DecalTest, EachAnnouncementIsHeardOnce)
{
    Decal* decal = Added();
    GameObject* owner = decal->GetOwner();
    decal->Initialize();
    decal->SetGraphicsInstance(&resources.graphics);
    decal->Deserialize(Full("never.png"));
    decal->Deserialize(Full("never.png"));
    ASSERT_EQ(decal->GetPendingNames().GetCount(), 2u);
    Texture never;
    never.SetName("never.png");
    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(&never);
    owner->GetEventManager()->Update();
    EXPECT_EQ(decal->GetPendingNames().GetCount(), 1u) << "one announcement, one occurrence";
    EXPECT_EQ(decal->GetTexture(), &never);
    decal->Initialize();
}

// A destroyed decal stops listening: the slot handed to another object hears nothing of its
// old owner's announcements.
TEST_F(DecalTest, ADestroyedDecalsSlotHearsNothingOfItsOldOwner)
{
    Decal* first = Added("Old");
    GameObject* old = first->GetOwner();
    first->Deserialize(Full("late.png"));
    old->RemoveComponent<Decal>();
    world.factory.DestroyUpdate();
    Decal* reused = Added("New");
    ASSERT_EQ(reused, first) << "the slot is handed out again";
    GameObject* fresh = reused->GetOwner();
    reused->Deserialize(Full("late.png"));

    const Texture* late = Arrive(old);
    EXPECT_EQ(reused->GetTexture(), nullptr) << "the old owner's announcement";
    fresh->GetEventManager()->Update();
    EXPECT_EQ(reused->GetTexture(), late);
}

// What a placeholder saved for a decal added in the engine loads as a fresh decal, and it
// is saved in full; a saved decal loads through the pool as it was.
TEST_F(DecalTest, PlaceholderEntriesLoadFreshAndFullEntriesAsSaved)
{
    Decal* kept = Added("Kept");
    kept->Deserialize(Full("Assets\\mark.png"));
    Added("Fresh");
    json section;
    world.factory.Serialize(section);
    json& entries = section.at("Factory").at("Decal");
    json& placeholder = entries.at("Data_2");
    placeholder = json{{"AttachedID", placeholder.at("AttachedID")}, {"ID", placeholder.at("ID")}, {"Enabled", true}};

    World loaded;
    loaded.factory.SetGraphicsSystem(&resources.graphics);
    loaded.factory.SetResourceManager(&resources.manager);
    loaded.factory.Deserialize(section, "Levels\\a.lvl");
    const Decal* copy = loaded.factory.GetGameObjectByName("Kept")->GetComponent<Decal>();
    const Decal* fresh = loaded.factory.GetGameObjectByName("Fresh")->GetComponent<Decal>();
    EXPECT_EQ(copy->Serialize(), Full("mark.png"));
    EXPECT_EQ(copy->GetTexture(), mark);
    EXPECT_EQ(fresh->Serialize(), Decal().Serialize());
    json saved;
    loaded.factory.Serialize(saved);
    EXPECT_EQ(saved.at("Factory").at("Decal").at("Data_2").size(), 7u) << "four own keys and the pool's three";
    loaded.factory.ClearFactory();
}

// Truncated, mistyped and oversized records: defaults, never a crash.
TEST_F(DecalTest, BadRecordsLoadWithDefaults)
{
    const std::string text = Full().dump();
    for (std::size_t cut = 0; cut < text.size(); cut += 3)
    {
        const json record = json::parse(text.substr(0, cut), nullptr, false);
        Decal* decal = Added();
        EXPECT_NO_THROW(decal->Deserialize(record)) << cut;
    }
    json huge = Full(std::string(1 << 20, 'x') + ".png");
    huge["Tint"]["x"] = 3.4e38;
    Decal* decal = Added();
    decal->Deserialize(huge);
    EXPECT_EQ(decal->GetTextureName().size(), (1u << 20) + 4);
    EXPECT_EQ(decal->GetTint().x, 3.4e38f);
    EXPECT_EQ(decal->GetPendingNames().GetCount(), 1u);
}

// The loader thread reads the settings; the look-up and the listening wait for the main
// thread, where the swap runs them.
TEST_F(DecalTest, AsynchronousReadsLeaveTheLookUpToTheMainThread)
{
    Added("Kept")->Deserialize(Full("mark.png"));
    Added("Waiting")->Deserialize(Full("late.png"));
    json section;
    world.factory.Serialize(section);
    const int references = mark->GetReferenceCount();

    std::thread loader([&] { world.factory.DeserializeAsync(section); });
    loader.join();
    EXPECT_EQ(mark->GetReferenceCount(), references) << "no look-up on the loader thread";
    world.factory.SwapBuffer();
    const Decal* kept = world.factory.GetGameObjectByName("Kept")->GetComponent<Decal>();
    GameObject* waiting = world.factory.GetGameObjectByName("Waiting");
    EXPECT_EQ(kept->GetTexture(), mark);
    EXPECT_EQ(kept->GetCutoutValue(), 0.5f);
    const Texture* late = Arrive(waiting);
    EXPECT_EQ(waiting->GetComponent<Decal>()->GetTexture(), late);
}
