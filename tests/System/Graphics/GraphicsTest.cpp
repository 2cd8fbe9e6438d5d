/*
 * Checks how the renderer reads and writes its settings and level section, fills its two skybox
 * slots, and keeps its culling trees, GUI list and camera list in step with events. The JSON tests
 * load a good document before a bad one, so a fallback shows as a change and not as a value left
 * alone. The other tests go through an event queue: adding a component, loading a skybox or
 * finishing a level reaches the renderer's handlers only when the event manager's Update runs, so
 * the helpers call it before anything is expected. SkyboxWorld supplies a real resource manager,
 * RendererWorld a factory wired to the renderer.
 */
#include "System/Graphics/Graphics.h"

#include "Components/Camera.h"
#include "Components/GUIObject.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Core/SettingsEntry.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/Skybox.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/GraphicsInternals.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvaneEngine;
using namespace OrvaneTest;

// The four keys stand or fall together: one missing or unreadable key discards the good ones
// beside it. The fallback gamma 1.35 differs from the 2.2 of a fresh object, so the expectations
// can tell a reset from an object that was never touched.
TEST(GraphicsSettings, AllFourKeysOrAllFourFallBack)
{
    Graphics graphics;
    EXPECT_EQ(graphics.GetGamma(), 2.2f) << "before any settings file";
    graphics.DeserializeSystem(
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}});
    EXPECT_EQ(graphics.GetGamma(), 2.0f);
    EXPECT_FALSE(graphics.GetIfBloomEnabled());
    EXPECT_FALSE(graphics.GetIfShadowsEnabled());
    EXPECT_FALSE(graphics.GetIfVFXEnabled());
    json written;
    graphics.SerializeSystem(written);
    // 2.0 has an exact float form, so the value written from the engine's float equals the literal
    // without a tolerance.
    EXPECT_EQ(written, json({{"Gamma", 2.0f}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}}));

    // Each document fails after some keys were read: those are overwritten too, and the
    // entry is dropped with one line.
    const json broken[] = {
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}},
        json{{"Gamma", 2.0}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", "no"}},
        json{{"Gamma", 1e39}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}},
        json{{"Gamma", "2"}, {"GlobalBloom", false}, {"GlobalShadows", false}, {"GlobalVFX", false}},
        json{{"Gamma", 2.0}, {"GlobalBloom", 0}, {"GlobalShadows", false}, {"GlobalVFX", false}},
    };
    // In order: a missing key, text for a flag, a gamma of 1e39 that is beyond the largest float
    // (about 3.4e38), text for the gamma, and a number for a flag. The last shows that 0 is not
    // taken as false.
    for (const json& document : broken)
    {
        // Back to gamma 2.0 and three false flags, the opposite of the fallbacks. Without this
        // step the second document would start from 1.35 and true, and would pass even if it
        // changed nothing.
        graphics.DeserializeSystem(written);
        // The count is shared by the whole process, so only its growth across one call means
        // anything.
        const unsigned dropped = SettingsEntry::DroppedCount();
        testing::internal::CaptureStdout();
        graphics.DeserializeSystem(document);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(SettingsEntry::DroppedCount(), dropped + 1) << document;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(graphics.GetGamma(), 1.35f) << document;
        EXPECT_TRUE(graphics.GetIfBloomEnabled()) << document;
        EXPECT_TRUE(graphics.GetIfShadowsEnabled()) << document;
        EXPECT_TRUE(graphics.GetIfVFXEnabled()) << document;
    }
    // A file without the renderer's keys is usual: the fallbacks, without a line.
    graphics.DeserializeSystem(written);
    // The good document was read just before, so 1.35 and true below come from the document
    // without the keys and not from the last broken one.
    const unsigned dropped = SettingsEntry::DroppedCount();
    graphics.DeserializeSystem(json{{"Tags", json::object()}});
    EXPECT_EQ(SettingsEntry::DroppedCount(), dropped);
    EXPECT_EQ(graphics.GetGamma(), 1.35f);
    EXPECT_TRUE(graphics.GetIfVFXEnabled());
}

namespace
{
// Gives the renderer's level state as a document, which lets the tests compare the fog and skybox
// values without a getter for each.
json Section(const Graphics& graphics)
{
    json section;
    graphics.LevelSerialize(section);
    return section;
}

// Weight, tint and the four fog values all differ from kDefaults, so a key that fell back can be
// told from one that kept its level value.
const json kLevel = {{"Skybox_Weight", 0.25},
                     {"Skybox_Name1", ""},
                     {"Skybox_Name2", ""},
                     {"Skybox_Tint", {{"x", 0.5}, {"y", 0.75}, {"z", 1.0}}},
                     {"mFogRangedBased", false},
                     {"mFogOperator", 2},
                     {"mFogDensity", 0.125},
                     {"mFogColour", {{"x", 0.1}, {"y", 0.2}, {"z", 0.3}, {"w", 0.4}}}};

const json kDefaults = {{"Skybox_Weight", 0.0},
                        {"Skybox_Name1", ""},
                        {"Skybox_Name2", ""},
                        {"Skybox_Tint", {{"x", 1.0}, {"y", 1.0}, {"z", 1.0}}},
                        {"mFogRangedBased", true},
                        {"mFogOperator", 1},
                        {"mFogDensity", 0.0},
                        {"mFogColour", {{"x", 0.5}, {"y", 0.5}, {"z", 0.5}, {"w", 0.5}}}};

// Both documents compared as the engine's floats.
void ExpectSection(const json& actual, const json& expected)
{
    // Equal sizes together with the presence of each expected key mean the two key sets are the
    // same, so an extra key fails as well. A failed ASSERT leaves only this helper; the calling
    // test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << actual;
    for (const auto& [key, value] : expected.items())
    {
        ASSERT_TRUE(actual.contains(key)) << key;
        // A double 0.1 and a float 0.1 widened to double are different numbers, so comparing the
        // raw JSON would fail on the fog colour. Converting both sides to float makes them equal.
        // Integers, flags and names take the last branch and are compared as they are.
        if (value.is_object())
            for (const auto& [axis, number] : value.items())
                EXPECT_EQ(actual[key].at(axis).get<float>(), number.get<float>()) << key << "." << axis;
        else if (value.is_number_float())
            EXPECT_EQ(actual[key].get<float>(), value.get<float>()) << key;
        else
            EXPECT_EQ(actual[key], value) << key;
    }
}
}

TEST(GraphicsLevelSection, KeysFallBackOneByOneAndTheFogAsOne)
{
    Graphics graphics;
    ExpectSection(Section(graphics), kDefaults);
    graphics.LevelDeserialize(kLevel);
    ExpectSection(Section(graphics), kLevel);
    json saved;
    graphics.LevelSerialize(saved);
    // Compared as text and not through ExpectSection, so even a drift that disappears in the
    // conversion to float would show.
    const std::string again = saved.dump();
    graphics.LevelDeserialize(saved);
    EXPECT_EQ(Section(graphics).dump(), again) << "serialise, read, serialise: the same";

    struct Case
    {
        const char* name;
        json change;       // merged over the level
        const char* erase; // a key taken out
        // The keys expected to hold their kDefaults value afterwards; the others must keep what
        // the level gave.
        std::vector<const char*> fallen;
        // Whether the read prints exactly one line. A missing weight falls back silently, while a
        // fog group with one key gone is reported.
        bool line;
    };
    // The fog keys are one group: a single bad member puts all four back, even when the other
    // three can be read.
    const std::vector<const char*> fog = {"mFogRangedBased", "mFogOperator", "mFogDensity", "mFogColour"};
    const Case cases[] = {
        {"missing weight", json::object(), "Skybox_Weight", {"Skybox_Weight"}, false},
        {"weight is text", {{"Skybox_Weight", "heavy"}}, nullptr, {"Skybox_Weight"}, true},
        {"weight beyond a float", {{"Skybox_Weight", 1e300}}, nullptr, {"Skybox_Weight"}, true},
        {"tint without z", {{"Skybox_Tint", {{"x", 0.5}, {"y", 0.75}}}}, nullptr, {"Skybox_Tint"}, true},
        {"tint is a number", {{"Skybox_Tint", 3}}, nullptr, {"Skybox_Tint"}, true},
        {"name is a number", {{"Skybox_Name2", 4}}, nullptr, {}, true},
        {"unreadable fog colour resets all four", {{"mFogColour", {{"x", 1}}}}, nullptr, fog, true},
        {"missing density resets all four", json::object(), "mFogDensity", fog, true},
        {"operator is text", {{"mFogOperator", "linear"}}, nullptr, fog, true},
        {"ranged is a number", {{"mFogRangedBased", 1}}, nullptr, fog, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        json level = kLevel;
        // update replaces whole top-level values and does not merge inside them, so the colour
        // case ends with x alone and the tint case really has no z. An empty object changes
        // nothing, which leaves those cases to the erase below.
        level.update(c.change);
        if (c.erase)
            level.erase(c.erase);
        // Every case starts from the full level. A key left at its default by the case before
        // would otherwise hide a fallback that did not happen.
        graphics.LevelDeserialize(kLevel);
        testing::internal::CaptureStdout();
        graphics.LevelDeserialize(level);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), c.line ? 1 : 0) << printed;
        json expected = kLevel;
        for (const char* key : c.fallen)
            expected[key] = kDefaults[key];
        ExpectSection(Section(graphics), expected);
    }

    // A section that is not an object, or none: every default, nothing thrown.
    for (const json& section : {json(), json(3), json::array({1, 2}), json::object()})
    {
        // The level's values are put back first, so finding the defaults afterwards proves that
        // the odd section reset them.
        graphics.LevelDeserialize(kLevel);
        EXPECT_NO_THROW(graphics.LevelDeserialize(section)) << section;
        ExpectSection(Section(graphics), kDefaults);
    }
    // The level loader refuses a section that is there and not an object.
    EXPECT_THROW(Graphics::CheckLevelSection(json(3)), std::invalid_argument);
    // A null document stands for a section that is not there, so it passes like an empty object.
    // LevelDeserialize itself puts up with the number refused above; refusing it is left to this
    // check.
    EXPECT_NO_THROW(Graphics::CheckLevelSection(json()));
    EXPECT_NO_THROW(Graphics::CheckLevelSection(json::object()));
}

namespace
{
// Small skybox faces on disk, loaded through a real resource manager whose sync events the
// test delivers, with the renderer listening on the same manager.
struct SkyboxWorld
{
    TempDirectory work{true};
    ResourceHarness harness;

    // The event manager is handed over before InitializeSystem; keep that order, as the tests rely
    // on the renderer hearing the events sent through this manager.
    SkyboxWorld()
    {
        harness.graphics.SetSystemEventManager(&harness.events);
        harness.graphics.InitializeSystem();
    }
    // A 4 by 4 picture is a single DXT1 block, the smallest whole unit of that format, so each
    // face file holds one level of one solid colour.
    void WriteSkybox(const std::string& name)
    {
        for (int face = 0; face < Skybox::kFaces; ++face)
            WriteBytes(Skybox::FacePath(name, face),
                       MakeDds("DXT1", 4, 4, 1, static_cast<unsigned>(DxtLevelBytes("DXT1", 4, 4)),
                               SolidDxt("DXT1", 4, 4, 1, Rgba{10, 20, 30, 255})));
    }
    // Loads it and delivers the ready event.
    Skybox* Load(const std::string& name)
    {
        // The faces must be on disk before the load is asked for. SyncAll then finishes the load,
        // and the event manager's Update hands the ready event to the renderer, so a waiting slot
        // is already filled when this returns.
        WriteSkybox(name);
        harness.manager.LoadAsync<Skybox>("Assets\\skybox\\" + name + "\\");
        EXPECT_TRUE(harness.SyncAll());
        harness.events.Update();
        Skybox* skybox = harness.manager.GetResource<Skybox>(name);
        // The reference taken by the lookup is given back at once, so the counts a test reads are
        // not raised by this helper. The returned pointer therefore owns nothing. It is null when
        // the lookup finds no skybox, and callers that use it check for that.
        if (skybox)
            skybox->DecrementReferenceCount();
        return skybox;
    }
    Graphics& graphics() { return harness.graphics; }
};
}

TEST(GraphicsSkyboxes, SlotsTakeLoadedSkyboxesAndWaitForTheOthers)
{
    ASSERT_GL_CONTEXT();
    SkyboxWorld world;
    Graphics& graphics = world.graphics();
    Skybox* day = world.Load("Day");
    ASSERT_NE(day, nullptr);

    json level = kLevel;
    level["Skybox_Name1"] = "Day";
    level["Skybox_Name2"] = "Night";
    // Read before the level is, because the expectation is about the one reference that filling
    // slot 0 adds.
    const int references = day->GetReferenceCount();
    graphics.LevelDeserialize(level);
    EXPECT_EQ(graphics.GetSkybox(0), "Day");
    EXPECT_EQ(day->GetReferenceCount(), references + 1) << "the slot holds a reference";
    EXPECT_EQ(graphics.GetSkybox(1), "") << "not loaded yet: no skybox";
    EXPECT_EQ(Internals::PendingSkybox(graphics, 1), "Night");

    // The level's skybox arrives: its slot fills.
    Skybox* night = world.Load("Night");
    ASSERT_NE(night, nullptr);
    EXPECT_EQ(graphics.GetSkybox(1), "Night");
    EXPECT_EQ(Internals::PendingSkybox(graphics, 1), "");

    // "" empties a slot that held a skybox.
    level["Skybox_Name1"] = "";
    graphics.LevelDeserialize(level);
    EXPECT_EQ(graphics.GetSkybox(0), "");
    // The same level names Night again, and by now it is loaded, so slot 1 is filled during the
    // read without waiting for an event.
    EXPECT_EQ(graphics.GetSkybox(1), "Night");

    // A later level leaves the slot empty: the earlier level's skybox that arrives late
    // fills nothing.
    level["Skybox_Name1"] = "Dusk";
    graphics.LevelDeserialize(level);
    EXPECT_EQ(Internals::PendingSkybox(graphics, 0), "Dusk");
    level["Skybox_Name1"] = "";
    graphics.LevelDeserialize(level);
    world.Load("Dusk");
    EXPECT_EQ(graphics.GetSkybox(0), "") << "the waiting name went with the slot's new value";
    // Setting a slot directly forgets its waiting name too.
    graphics.SetSkybox("Dawn", 1);
    // Dawn is not loaded, so naming it takes Night out of the slot and leaves Dawn waiting. The
    // direct set that follows must drop that waiting name, or loading Dawn would push Night out
    // again.
    EXPECT_EQ(graphics.GetSkybox(1), "");
    graphics.SetSkybox(night, 1);
    world.Load("Dawn");
    EXPECT_EQ(graphics.GetSkybox(1), "Night");

    // Only slots 0 and 1 exist.
    graphics.SetSkybox(day, 2);
    graphics.SetSkybox("Day", 7);
    // Reading a slot that does not exist gives an empty name, and the writes to 2 and 7 must not
    // spill into the two real slots.
    EXPECT_EQ(graphics.GetSkybox(2), "");
    EXPECT_EQ(graphics.GetSkybox(0), "");
    EXPECT_EQ(graphics.GetSkybox(1), "Night");

    // A skybox without a name, or none, empties the slot.
    Skybox nameless;
    graphics.SetSkybox(&nameless, 1);
    EXPECT_EQ(graphics.GetSkybox(1), "");
    // Filled again first, so that the null pointer has something to empty.
    graphics.SetSkybox(night, 1);
    graphics.SetSkybox(static_cast<const Skybox*>(nullptr), 1);
    EXPECT_EQ(graphics.GetSkybox(1), "");

    // An unloaded skybox leaves the slots that hold it.
    graphics.SetSkybox(night, 0);
    graphics.SetSkybox(day, 1);
    // The event is queued by hand and night stays in memory. Only slot 0 holds it, so Day in slot
    // 1 shows that the handler compares the skybox and does not clear both slots.
    world.harness.events.QueueEvent<ResourceUnloadEvent<Skybox>>(night);
    world.harness.events.Update();
    EXPECT_EQ(graphics.GetSkybox(0), "");
    EXPECT_EQ(graphics.GetSkybox(1), "Day");
}

namespace
{
// A factory wired to a renderer as the root wires them, without a GL context: what the
// renderer's handlers and culling trees do needs none.
struct RendererWorld : World
{
    Graphics graphics;
    ParticleSystem particles;
    Model model;
    // Centre (4, 0, -8) and half extents (40, 20, 10), which the 1/40 model scale turns into (0.1,
    // 0, -0.2) and (1, 0.5, 0.25). The expected boxes below follow from these. Built from model,
    // so it has to be declared after it.
    Mesh mesh{model, "Crate", {}, {}, {}, {}, {}, {}, Mat4x4(), AABB(Vec3(4, 0, -8), Vec3(40, 20, 10))};

    RendererWorld()
    {
        graphics.SetGameObjectFactory(&factory);
        graphics.SetSystemEventManager(&systemEvents);
        factory.SetGraphicsSystem(&graphics);
        factory.SetParticleSystem(&particles);
        graphics.InitializeSystem();
    }
    // The objects are cleared here, while the renderer, the particle system and the mesh still
    // exist. The factory belongs to the base class and would otherwise outlive these members with
    // objects that still refer to them.
    ~RendererWorld() { factory.ClearFactory(); }

    // Adds the component and delivers its creation event at once, so the renderer has already
    // handled it when the pointer comes back. Anything set on the component afterwards, such as a
    // mesh, was not there for the handler to see.
    template <typename T>
    T* Add(GameObject* object)
    {
        object->AddComponent<T>();
        systemEvents.Update();
        return object->GetComponent<T>();
    }
    MeshRenderer* Renderer(const Vec3& position, bool withMesh = true)
    {
        GameObject* object = Create();
        TransformOf(object).SetLocalPosition(position);
        // Brings the transform up to date before the component is added, since the renderer files
        // its box from the owner during that call.
        TransformOf(object).ForceUpdate();
        MeshRenderer* renderer = Add<MeshRenderer>(object);
        // The creation event has been delivered by now, so the proxy holds the unit box until
        // something refreshes it: a second event, a change of tree, a level load or an update.
        if (withMesh)
            renderer->SetMesh(&mesh);
        return renderer;
    }
    void LevelLoaded()
    {
        systemEvents.QueueEvent<LevelLoadedEvent>();
        systemEvents.Update();
    }
    std::vector<unsigned> Leaves(bool inStatic) { return Internals::Leaves(graphics, inStatic); }
};

// The box is given as centre and half extents, not as corners. A tolerance of 0 asks for exact
// equality.
void ExpectBox(const AABB& actual, const Vec3& centre, const Vec3& half, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.center.x, centre.x, tolerance);
    EXPECT_NEAR(actual.center.y, centre.y, tolerance);
    EXPECT_NEAR(actual.center.z, centre.z, tolerance);
    EXPECT_NEAR(actual.halfExtents.x, half.x, tolerance);
    EXPECT_NEAR(actual.halfExtents.y, half.y, tolerance);
    EXPECT_NEAR(actual.halfExtents.z, half.z, tolerance);
}
}

TEST(GraphicsCulling, BoxesFollowTheOwnerAtModelScaleWithoutTheLocalTranslation)
{
    RendererWorld world;
    GameObject* object = world.Create();
    Transform& transform = TransformOf(object);
    transform.SetLocalPosition(Vec3(1, 2, 3));
    transform.SetLocalRotation(Vec3(0, 90, 0));
    transform.SetLocalScale(Vec3(2, 2, 2));
    transform.ForceUpdate();
    MeshRenderer* renderer = world.Add<MeshRenderer>(object);
    renderer->SetMesh(&world.mesh);
    Mat4x4 local;
    // With the translation in elements 3, 7 and 11, element 5 is the scale along y. The 100s are
    // large enough that any share of them in the result would break the tolerance.
    local.m[5] = 3.0f;                                   // stretched along y
    local.m[3] = local.m[7] = local.m[11] = 100.0f;      // a translation the box ignores
    renderer->SetLocalMatrix(local);

    // Mesh box (4, 0, -8) +- (40, 20, 10) at 1/40, stretched 3 on y, turned 90 degrees
    // about y (x -> -z, z -> x), scaled 2, moved to (1, 2, 3).
    const float s = 0.025f * 2.0f;
    // With s = 0.05 the centre is (1 - 0.4, 2, 3 - 0.2) = (0.6, 2, 2.8) and the half extents are
    // (0.5, 3, 2). The quarter turn swaps the x and z extents, and the stretch acts on y alone.
    const Vec3 centre(1 + s * -8, 2 + 0, 3 - s * 4);
    const Vec3 half(s * 10, s * 3 * 20, s * 40);
    ExpectBox(Internals::CullingBox(*renderer), centre, half);

    // Without a mesh: the unit box at the world's origin, wherever the owner is.
    renderer->SetMesh(static_cast<const Mesh*>(nullptr));
    ExpectBox(Internals::CullingBox(*renderer), Vec3(0, 0, 0), Vec3(1, 1, 1), 0.0f);
}

// Follows one renderer through creation, a repeated event, both changes of tree and removal. At
// each step its id must be in exactly one tree, or in none once it is gone.
TEST(GraphicsCulling, RenderersAreFiledOnceInTheTreeTheirStaticFlagNames)
{
    RendererWorld world;
    MeshRenderer* renderer = world.Renderer(Vec3(0, 0, 0));
    const unsigned id = renderer->GetComponentID();
    EXPECT_EQ(world.Leaves(false), std::vector<unsigned>{id});
    EXPECT_TRUE(world.Leaves(true).empty());
    // Filed before it had its mesh: the unit box, fattened by the tree.
    ExpectBox(Internals::Proxy(world.graphics, id, false)->mAabb, Vec3(0, 0, 0), Vec3(1.1f, 1.1f, 1.1f));

    // A second creation event for the same renderer updates its proxy.
    world.systemEvents.QueueEvent<ComponentCreatedEvent<MeshRenderer>>(OERef<MeshRenderer>(id),
                                                                        renderer->GetOwner()->GetID());
    world.systemEvents.Update();
    EXPECT_EQ(world.Leaves(false), std::vector<unsigned>{id});
    EXPECT_EQ(Internals::ProxyCount(world.graphics, false), 1u);
    // The owner is at the origin with no scale of its own, so the centre is the mesh's 4 / 40 =
    // 0.1.
    EXPECT_NEAR(Internals::Proxy(world.graphics, id, false)->mAabb.center.x, 0.1f, 1e-5f) << "now with its mesh";

    // An event naming an owner that has no renderer files nothing.
    GameObject* bare = world.Create();
    // The event carries the id of a filed renderer but another owner, so a handler that trusted
    // the id alone would not notice the mismatch.
    world.systemEvents.QueueEvent<ComponentCreatedEvent<MeshRenderer>>(OERef<MeshRenderer>(id), bare->GetID());
    world.systemEvents.Update();
    EXPECT_EQ(Internals::ProxyCount(world.graphics, false), 1u);

    // Static moves it across; static again only refreshes the box.
    renderer->SetStatic(true);
    EXPECT_TRUE(world.Leaves(false).empty());
    EXPECT_EQ(world.Leaves(true), std::vector<unsigned>{id});
    TransformOf(renderer->GetOwner()).SetLocalPosition(Vec3(50, 0, 0));
    TransformOf(renderer->GetOwner()).ForceUpdate();
    // Called on the renderer directly, because the flag is already set and only the box is out of
    // date: the owner has moved from 0 to 50, so the centre goes to 50 + 0.1.
    world.graphics.SetStatic(renderer);
    EXPECT_EQ(world.Leaves(true), std::vector<unsigned>{id});
    EXPECT_NEAR(Internals::Proxy(world.graphics, id, true)->mAabb.center.x, 50 + 0.025f * 4, 1e-4f);
    renderer->SetStatic(false);
    EXPECT_EQ(world.Leaves(false), std::vector<unsigned>{id});
    EXPECT_TRUE(world.Leaves(true).empty());

    // A renderer that is not active keeps the unit box when it moves across.
    renderer->SetIfEnabled(false);
    // The owner is still at x = 50, so a box computed from its mesh would be centred at 50.1. The
    // unit box at the origin shows that the mesh was left out.
    renderer->SetStatic(true);
    ExpectBox(Internals::Proxy(world.graphics, id, true)->mAabb, Vec3(0, 0, 0), Vec3(1.1f, 1.1f, 1.1f));
    renderer->SetIfEnabled(true);

    // Destroyed, from whichever tree holds it.
    renderer->GetOwner()->RemoveComponent<MeshRenderer>();
    world.systemEvents.Update();
    EXPECT_TRUE(world.Leaves(true).empty());
    EXPECT_EQ(Internals::ProxyCount(world.graphics, true), 0u);
}

TEST(GraphicsCulling, TheUpdateRefreshesMovedBoxesAndTheStaticOnesOnceAfterALevelLoad)
{
    RendererWorld world;
    MeshRenderer* moving = world.Renderer(Vec3(0, 0, 0));
    MeshRenderer* fixed = world.Renderer(Vec3(0, 0, 0));
    fixed->SetStatic(true);
    // Company far away in both trees, so that neither renderer is a tree's only leaf.
    world.Renderer(Vec3(-500, 0, 0));
    world.Renderer(Vec3(-500, 0, 0))->SetStatic(true);
    world.LevelLoaded();
    const unsigned movingId = moving->GetComponentID(), fixedId = fixed->GetComponentID();
    // The node's address is kept so that the test can tell a proxy left in place from one removed
    // and filed again.
    DynamicAabbTree::Node* proxy = Internals::Proxy(world.graphics, movingId, false);
    const AABB box = Internals::CullingBox(*moving);
    // The tree enlarges the half extents by a tenth, from (1, 0.5, 0.25) to (1.1, 0.55, 0.275),
    // and leaves the centre alone.
    ExpectBox(proxy->mAabb, box.center, box.halfExtents * 1.1f, 1e-6f);
    EXPECT_TRUE(Internals::StaticRefreshPending(world.graphics));
    // The first update after the load spends the pending refresh of the static tree. Moving the
    // owners before this call would let the static box follow too, and the check below would fail.
    world.graphics.Update(0.016f);
    EXPECT_FALSE(Internals::StaticRefreshPending(world.graphics));
    // A freshly filed box is the one the refresh computes: the proxy is left as it was.
    EXPECT_EQ(Internals::Proxy(world.graphics, movingId, false), proxy);
    ExpectBox(proxy->mAabb, box.center, box.halfExtents * 1.1f, 0.0f);

    for (MeshRenderer* renderer : {moving, fixed})
    {
        TransformOf(renderer->GetOwner()).SetLocalPosition(Vec3(30, 0, 0));
        TransformOf(renderer->GetOwner()).ForceUpdate();
    }
    world.graphics.Update(0.016f);
    // 30 for the owner and 0.1 for the mesh centre. The static renderer made the same move but
    // keeps 0.1, as its one refresh is used up.
    EXPECT_NEAR(Internals::Proxy(world.graphics, movingId, false)->mAabb.center.x, 30.1f, 1e-4f);
    EXPECT_NEAR(Internals::Proxy(world.graphics, fixedId, true)->mAabb.center.x, 0.1f, 1e-4f)
        << "static boxes wait for the next level";
    // A renderer that is not active keeps its box.
    moving->SetIfEnabled(false);
    TransformOf(moving->GetOwner()).SetLocalPosition(Vec3(-30, 0, 0));
    TransformOf(moving->GetOwner()).ForceUpdate();
    // Had the disabled renderer been refreshed, its centre would now be -30 + 0.1 = -29.9.
    world.graphics.Update(0.016f);
    EXPECT_NEAR(Internals::Proxy(world.graphics, movingId, false)->mAabb.center.x, 30.1f, 1e-4f);
    // The editor refreshes both every tick.
    world.graphics.EditorUpdate(0.016f);
    EXPECT_NEAR(Internals::Proxy(world.graphics, fixedId, true)->mAabb.center.x, 30.1f, 1e-4f);
}

TEST(GraphicsHandlers, ALoadedLevelRebuildsTheTreesTheGuiListAndTheCameras)
{
    RendererWorld world;
    // Set before the level is loaded, because that is when the cameras take their buffer size and
    // aspect ratio from it.
    world.graphics.SetResolution(Vec2(1280, 720));
    MeshRenderer* dynamic = world.Renderer(Vec3(0, 0, 0));
    MeshRenderer* fixed = world.Renderer(Vec3(5, 0, 0));
    fixed->SetStatic(true);
    GameObject* cameraOwner = world.Create();
    Camera* camera = world.Add<Camera>(cameraOwner);
    GameObject* secondOwner = world.Create();
    Camera* second = world.Add<Camera>(secondOwner);
    std::vector<GUIObject*> gui;
    for (float z : {1.0f, 5.0f, 3.0f})
    {
        GameObject* owner = world.Create();
        // The depth is set before the component is added, so the creation handler already sorts by
        // the final value.
        TransformOf(owner).SetLocalPosition(Vec3(0, 0, z));
        gui.push_back(world.Add<GUIObject>(owner));
    }
    // Both counts are taken after the components were created and just before the load, so the one
    // step expected of each belongs to the load alone.
    const unsigned clears = world.particles.GetClearCount();
    const unsigned setups = camera->GetFrameBufferSetupCount();

    world.LevelLoaded();
    EXPECT_EQ(world.particles.GetClearCount(), clears + 1);
    // Each renderer was filed once when it was created. A rebuild that did not empty the trees
    // first would list its id twice.
    EXPECT_EQ(world.Leaves(false), std::vector<unsigned>{dynamic->GetComponentID()});
    EXPECT_EQ(world.Leaves(true), std::vector<unsigned>{fixed->GetComponentID()});
    EXPECT_EQ(Internals::GuiObjects(world.graphics), (std::vector<GUIObject*>{gui[1], gui[2], gui[0]}))
        << "greater z first: smaller z is drawn last, on top";
    EXPECT_TRUE(Internals::GuiSorted(world.graphics));
    EXPECT_EQ(Internals::Cameras(world.graphics),
              (std::vector<unsigned>{camera->GetComponentID(), second->GetComponentID()}));
    EXPECT_EQ(camera->GetFrameBufferSetupCount(), setups + 1);
    EXPECT_EQ(camera->GetMainBufferSize().x, 1280.0f) << "sized to the resolution";
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), 1280.0f / 720.0f);
}

TEST(GraphicsHandlers, CameraAndGuiListsFollowCreationAndDestruction)
{
    RendererWorld world;
    std::vector<Camera*> cameras;
    for (int i = 0; i < 3; ++i)
        cameras.push_back(world.Add<Camera>(world.Create()));
    const unsigned first = cameras[0]->GetComponentID();
    // A second creation event for a listed camera changes nothing.
    world.systemEvents.QueueEvent<ComponentCreatedEvent<Camera>>(OERef<Camera>(first), cameras[0]->GetOwner()->GetID());
    world.systemEvents.Update();
    EXPECT_EQ(Internals::Cameras(world.graphics),
              (std::vector<unsigned>{first, cameras[1]->GetComponentID(), cameras[2]->GetComponentID()}));
    // The middle camera is removed, so the result also shows that the last one moves up without
    // changing places with the first.
    cameras[1]->GetOwner()->RemoveComponent<Camera>();
    world.systemEvents.Update();
    EXPECT_EQ(Internals::Cameras(world.graphics), (std::vector<unsigned>{first, cameras[2]->GetComponentID()}));

    std::vector<GUIObject*> gui;
    for (float z : {2.0f, 4.0f, 1.0f})
    {
        GameObject* owner = world.Create();
        TransformOf(owner).SetLocalPosition(Vec3(0, 0, z));
        gui.push_back(world.Add<GUIObject>(owner));
    }
    // The depths 2, 4 and 1 give the order 4, 2, 1. No level was loaded here, so creation alone
    // keeps the list sorted.
    EXPECT_EQ(Internals::GuiObjects(world.graphics), (std::vector<GUIObject*>{gui[1], gui[0], gui[2]}));
    // One that is no longer alive sorts behind every alive one.
    gui[1]->SetIfAlive(false);
    // Clearing the alive flag raises no event that the test delivers; it is this new object's
    // creation that brings the new order. The object of depth 4 then goes behind 2, 1 and 0.5.
    GameObject* owner = world.Create();
    TransformOf(owner).SetLocalPosition(Vec3(0, 0, 0.5f));
    gui.push_back(world.Add<GUIObject>(owner));
    EXPECT_EQ(Internals::GuiObjects(world.graphics), (std::vector<GUIObject*>{gui[0], gui[2], gui[3], gui[1]}));
    gui[1]->SetIfAlive(true);
    // Depth 4 is alive again, and a new sort would put it first. It stays last, so removal only
    // takes the entry out and does not sort.
    gui[2]->GetOwner()->RemoveComponent<GUIObject>();
    world.systemEvents.Update();
    EXPECT_EQ(Internals::GuiObjects(world.graphics), (std::vector<GUIObject*>{gui[0], gui[3], gui[1]}))
        << "the others keep their order";
}
