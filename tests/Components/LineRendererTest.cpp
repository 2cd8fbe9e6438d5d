// Line renderers: the band a draw uploads, the settings' loading, the texture that arrives
// later, the subscription and the level export's texture list.
#include "Components/LineRenderer.h"

#include "Components/Transform.h"
#include "Core/Level.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Texture.h"

#include "Support/FactoryFixture.h"
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"
#include "Support/Thrown.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>
#include <string>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class Lines : public FactoryFixture
{
protected:
    Lines()
    {
        // As the engine wires them: a level swap drops the waits of the objects it frees.
        factory.SetGraphicsSystem(&resources.graphics);
        factory.SetResourceManager(&resources.manager);
    }
    // The factory belongs to the base class and so outlives the resources member. Clearing it
    // here, while the managers still exist, keeps the lines from being freed after the managers
    // they point to.
    ~Lines() override { factory.ClearFactory(); }

    LineRenderer* LineOn(GameObject* object)
    {
        object->AddComponent<LineRenderer>();
        LineRenderer* line = object->GetComponent<LineRenderer>();
        line->SetGraphicsInstance(&resources.graphics); // AddComponent leaves lines unwired
        return line;
    }
    static void MoveTo(GameObject* object, const Vec3& position)
    {
        TransformOf(object).SetLocalPosition(position);
        // Brings the world position up to date at once, since BuildVertices starts the band there
        // and no engine loop runs in these tests.
        TransformOf(object).ForceUpdate();
    }
    // Apart from an empty texture name, the values differ from a new line's (world mode on, width
    // 0.2, one repeat each way, end at the origin, white), so a key that was not read shows. The
    // fractions are exact as floats, which lets a saved line be compared with the record for
    // equality.
    static json Record(const std::string& texture = "")
    {
        return json{{"LRWorldMode", false},
                    {"LRWidth", 0.5},
                    {"LRXRepeats", 2},
                    {"LRYRepeats", 3},
                    {"LRPoint", {{"x", 0.0}, {"y", 5.0}, {"z", 0.0}}},
                    {"LRTexture", texture},
                    {"Tint", {{"x", 1.0}, {"y", 0.5}, {"z", 0.25}, {"w", 0.0}}}};
    }
    // A texture file under Assets, loaded and finished.
    Texture* LoadTexture(const std::string& name)
    {
        EXPECT_TRUE(WriteResourceFile(work.Path() / "Assets" / name)) << name;
        // The file is loaded by its path below Assets, but lines name it without the folder:
        // "Assets\late.png" answers a wait for "late.png".
        return resources.Load<Texture>("Assets\\" + name);
    }

    // Declared before the resources, so the directory is still there while they are torn down.
    TempDirectory work{true};
    ResourceHarness resources;
};

// A vertex holds a point on the line's axis in x, y and z and a signed half width in w. The two
// vertices of one end therefore share a position and differ in the sign of w.
void ExpectVertex(const Vec4& v, const Vec3& position, float halfWidth, const char* what)
{
    EXPECT_NEAR(v.x, position.x, 1e-6f) << what;
    EXPECT_NEAR(v.y, position.y, 1e-6f) << what;
    EXPECT_NEAR(v.z, position.z, 1e-6f) << what;
    EXPECT_FLOAT_EQ(v.w, halfWidth) << what;
}

TEST_F(Lines, TheBandRunsFromTheObjectAndFollowsItWhenTheEndIsAnOffset)
{
    GameObject* object = Create();
    MoveTo(object, Vec3(1, 2, 3));
    LineRenderer* line = LineOn(object);

    // A new line: white, 0.2 wide, to the world origin.
    LineRenderer::Vertices v = line->BuildVertices();
    // The width of 0.2 is split into +0.1 and -0.1 around the axis. Vertices 0 and 1 belong to the
    // start, 2 and 3 to the end.
    ExpectVertex(v.positions[0], Vec3(1, 2, 3), 0.1f, "start, one side");
    ExpectVertex(v.positions[1], Vec3(1, 2, 3), -0.1f, "start, other side");
    ExpectVertex(v.positions[2], Vec3(0, 0, 0), 0.1f, "end");
    ExpectVertex(v.positions[3], Vec3(0, 0, 0), -0.1f, "end");
    // End minus start, (0, 0, 0) - (1, 2, 3), at full length and not normalised.
    EXPECT_EQ(v.lineVector, Vec3(-1, -2, -3));
    EXPECT_EQ(line->GetTint(), Vec4(1, 1, 1, 1));
    EXPECT_EQ(v.texCoords[3], Vec2(1, 1));

    // An offset end moves with its object.
    line->SetWorldMode(false);
    // From here on the end point is added to the object's position: (4, 0, 0) + (0, 5, 0) gives
    // the end at (4, 5, 0) checked below.
    line->SetEndPoint(Vec3(0, 5, 0));
    line->SetXTile(2);
    line->SetYTile(3);
    MoveTo(object, Vec3(4, 0, 0));
    // The vertices are a snapshot, so they have to be built again after the move.
    v = line->BuildVertices();
    ExpectVertex(v.positions[0], Vec3(4, 0, 0), 0.1f, "moved start");
    ExpectVertex(v.positions[2], Vec3(4, 5, 0), 0.1f, "moved end");
    ExpectVertex(v.positions[3], Vec3(4, 5, 0), -0.1f, "moved end");
    EXPECT_EQ(v.lineVector, Vec3(0, 5, 0));
    // Twice across the band, three times along it.
    EXPECT_EQ(v.texCoords[0], Vec2(0, 0));
    // Vertex 1 is the other side of the start, so it carries the x repeats; vertex 2 is the first
    // side of the end and carries the y repeats.
    EXPECT_EQ(v.texCoords[1], Vec2(2, 0));
    EXPECT_EQ(v.texCoords[2], Vec2(0, 3));
    EXPECT_EQ(v.texCoords[3], Vec2(2, 3));

    // A world end at the object itself: a band of no length.
    line->SetWorldMode(true);
    line->SetEndPoint(Vec3(4, 0, 0));
    // Start and end coincide. As the vector is a plain difference, the result is exact zeros and
    // no division by the length can spoil it.
    EXPECT_EQ(line->BuildVertices().lineVector, Vec3(0, 0, 0));
}

TEST_F(Lines, TheLoadTable)
{
    // Each case edits a complete record in one place, so a failure points at one key. The range
    // cases sit just outside int: 4294967296 is 2^32 and would wrap to 0 if it were cut to 32
    // bits, and -2147483649 is one below the smallest int. Only "Tint" may be missing or
    // malformed; the other keys are required.
    struct Case
    {
        const char* name;
        std::function<void(json&)> edit;
        const char* error; // part of the error, or null for a load
        Vec4 tint;
    } cases[] = {
        {"complete: a stored alpha 0 is kept", [](json&) {}, nullptr, Vec4(1, 0.5f, 0.25f, 0)},
        {"no Tint is white", [](json& r) { r.erase("Tint"); }, nullptr, Vec4(1, 1, 1, 1)},
        {"a Tint without w is white", [](json& r) { r["Tint"].erase("w"); }, nullptr, Vec4(1, 1, 1, 1)},
        {"a Tint of text is white", [](json& r) { r["Tint"] = "red"; }, nullptr, Vec4(1, 1, 1, 1)},
        {"no LRPoint", [](json& r) { r.erase("LRPoint"); }, "key 'LRPoint' not found", {}},
        {"no LRWorldMode", [](json& r) { r.erase("LRWorldMode"); }, "key 'LRWorldMode' not found", {}},
        {"no LRWidth", [](json& r) { r.erase("LRWidth"); }, "key 'LRWidth' not found", {}},
        {"no LRXRepeats", [](json& r) { r.erase("LRXRepeats"); }, "key 'LRXRepeats' not found", {}},
        {"no LRYRepeats", [](json& r) { r.erase("LRYRepeats"); }, "key 'LRYRepeats' not found", {}},
        {"no LRTexture", [](json& r) { r.erase("LRTexture"); }, "key 'LRTexture' not found", {}},
        {"LRXRepeats beyond int", [](json& r) { r["LRXRepeats"] = 4294967296LL; }, "LRXRepeats", {}},
        {"LRYRepeats below int", [](json& r) { r["LRYRepeats"] = -2147483649.0; }, "LRYRepeats", {}},
        {"LRWorldMode a number", [](json& r) { r["LRWorldMode"] = 1; }, "LRWorldMode", {}},
        {"LRPoint a list", [](json& r) { r["LRPoint"] = json::array({0, 5, 0}); }, "LRPoint", {}},
    };
    for (const Case& c : cases)
    {
        // A new line for each case, so that nothing read by an earlier one can hide a key that was
        // skipped.
        LineRenderer* line = LineOn(Create());
        json record = Record();
        c.edit(record);
        // A load without an exception gives an empty text, which the successful cases check for.
        const std::string error = MessageOf<json::exception>([&] { line->Deserialize(record); });
        if (c.error)
        {
            // Only the part that names the key is compared, as the JSON library puts its own
            // wording around it.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            // The comparison with an untouched line shows that a failed read applies nothing, not
            // even valid keys that came before the bad one.
            EXPECT_EQ(line->Serialize(), LineOn(Create())->Serialize()) << c.name << ": nothing read";
            continue;
        }
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(line->GetTint(), c.tint) << c.name;
        EXPECT_FALSE(line->GetWorldMode()) << c.name;
        // 2 is the record's value and 1 the default, so this tells a real read from a fallback.
        EXPECT_EQ(line->GetXTile(), 2) << c.name;
        EXPECT_EQ(line->GetEndPoint(), Vec3(0, 5, 0)) << c.name;
        EXPECT_TRUE(line->GetPendingNames().IsEmpty()) << c.name << ": no texture named, none awaited";
    }

    // Saved and read again, unchanged; the repeats as integers.
    LineRenderer* line = LineOn(Create());
    line->Deserialize(Record());
    EXPECT_EQ(line->Serialize(), Record());
    // Checked apart from the equality above, because the JSON library treats 2 and 2.0 as equal
    // and would let a float through.
    EXPECT_TRUE(line->Serialize()["LRXRepeats"].is_number_integer());

    // What the placeholder component saved loads as a new line and saves in full.
    LineRenderer* placeholder = LineOn(Create());
    // Filled with other values first, so the defaults below must come from the second read. That
    // read has none of the line's keys, which counts as a new line and not as the missing-key
    // error of the table.
    placeholder->Deserialize(Record());
    placeholder->Deserialize(json{{"AttachedID", 3}, {"ID", 0}, {"Enabled", false}});
    // The width is written as 0.2f because the saved float, widened to double, is not equal to the
    // double 0.2.
    EXPECT_EQ(placeholder->Serialize(), (json{{"LRWorldMode", true},
                                              {"LRWidth", 0.2f},
                                              {"LRXRepeats", 1},
                                              {"LRYRepeats", 1},
                                              {"LRPoint", {{"x", 0.0}, {"y", 0.0}, {"z", 0.0}}},
                                              {"LRTexture", ""},
                                              {"Tint", {{"x", 1.0}, {"y", 1.0}, {"z", 1.0}, {"w", 1.0}}}}));
}

TEST_F(Lines, ALineSubscribesOncePerManagerAndLeavesOnDestroy)
{
    GameObject* object = Create();
    LineRenderer* line = LineOn(object);
    // The manager belongs to the object, which stays alive when its line is removed, so the
    // reference can still be used at the end.
    EventManager& own = *object->GetEventManager();
    EXPECT_FALSE(own.HasListeners<ResourceReadyEvent>()) << "a line added in code waits for nothing";
    // Loading is what subscribes a line, and a repeated load must not add a second entry.
    for (int i = 0; i < 3; ++i)
        line->Deserialize(Record());
    EXPECT_TRUE(own.HasListeners<ResourceReadyEvent>());
    // One removal takes one entry: after three loads a single one was listed.
    object->RemoveComponent<LineRenderer>();
    EXPECT_FALSE(own.HasListeners<ResourceReadyEvent>());
    // A handler left behind would now be called for a removed line, and with a null resource; with
    // no listener the event passes without effect.
    own.QueueEvent<ResourceReadyEvent>(static_cast<Resource*>(nullptr));
    own.Update();
}

TEST_F(Lines, ALateTextureBindsWhenItsNameIsAwaitedAndOtherNamesChangeNothing)
{
    ASSERT_GL_CONTEXT(); // textures finish into GL objects
    GameObject* object = Create();
    LineRenderer* line = LineOn(object);
    // The file is not loaded yet, so the line keeps the name as pending and has no texture.
    line->Deserialize(Record("late.png"));
    EXPECT_EQ(line->GetTexture(), nullptr);
    EXPECT_EQ(line->GetPendingNames().GetNames(), (std::list<std::string>{"late.png"}));

    // Another texture arrives, and an event that names it reaches the line: nothing changes.
    Texture* other = LoadTexture("other.png");
    ASSERT_NE(other, nullptr);
    // Sent by hand, so the line's handler does run and has to turn the texture down by its name.
    object->GetEventManager()->QueueEvent<ResourceReadyEvent>(static_cast<Resource*>(other));
    object->GetEventManager()->Update();
    EXPECT_EQ(line->GetTexture(), nullptr);
    EXPECT_EQ(line->GetPendingNames().GetCount(), 1u);

    Texture* late = LoadTexture("late.png");
    ASSERT_NE(late, nullptr);
    // No event is queued by hand this time. Finishing the load has told the waiting object's
    // manager, and the line binds when that manager delivers.
    object->GetEventManager()->Update();
    EXPECT_EQ(line->GetTexture(), late);
    EXPECT_TRUE(line->GetPendingNames().IsEmpty());
    EXPECT_EQ(line->Serialize()["LRTexture"], "late.png");

    // Loaded already: bound at once, nothing awaited.
    LineRenderer* second = LineOn(Create());
    // The texture is found during the read itself, so no event has to be delivered before it is
    // bound.
    second->Deserialize(Record("other.png"));
    EXPECT_EQ(second->GetTexture(), other);
    EXPECT_TRUE(second->GetPendingNames().IsEmpty());
    // Set from code, and cleared.
    second->SetTexture(nullptr);
    // The saved name follows the texture that is set, so clearing it also clears the "other.png"
    // that was loaded.
    EXPECT_EQ(second->Serialize()["LRTexture"], "");
    second->SetTexture(late);
    EXPECT_EQ(second->Serialize()["LRTexture"], "late.png");
}

TEST_F(Lines, TheExportListsTheTexturesOfLiveLinesAndOfArchetypeLines)
{
    ASSERT_GL_CONTEXT();
    ASSERT_NE(LoadTexture("live.png"), nullptr);
    ASSERT_NE(LoadTexture("kept.png"), nullptr);
    // Loaded but used by no line. Its absence from the result shows that the export goes by use
    // and not by what the manager holds.
    ASSERT_NE(LoadTexture("unused.png"), nullptr);
    std::filesystem::create_directories(work.Path() / "Archetypes");
    std::filesystem::create_directories(work.Path() / "Levels");
    Level level;
    // This export needs no more than the resource manager, the factory and the graphics system;
    // the other systems stay null.
    level.SetupLevel(nullptr, &resources.manager, &factory, nullptr, &resources.graphics, nullptr, nullptr, nullptr,
                     nullptr, nullptr);

    GameObject* beam = Make("Beam");
    LineOn(beam)->Deserialize(Record("kept.png"));
    factory.SaveArchetype(beam);
    // Destroy marks the object and DestroyUpdate carries it out. After that "kept.png" is held by
    // no live line and can only reach the list through the saved archetype.
    beam->Destroy();
    factory.DestroyUpdate();
    LineOn(Make("Laser"))->Deserialize(Record("live.png"));
    // A line without a texture must not add an empty name to the list.
    LineOn(Make("Bare"));

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(work.Path() / "Levels" / "export.lvl");
    const json exported = json::parse(file);
    // A list of two names, compared in order and in full.
    EXPECT_EQ(exported["Resources"]["Textures"], (json{"kept.png", "live.png"}));
}

// The level loader's thread reads the settings; the texture's look-up and the subscription
// wait for the main thread, where the swap runs them.
class LineConcurrency : public Lines
{
};

TEST_F(LineConcurrency, AnAsynchronousReadLeavesTheLookUpAndTheSubscriptionToTheMainThread)
{
    ASSERT_GL_CONTEXT();
    Texture* kept = LoadTexture("kept.png");
    ASSERT_NE(kept, nullptr);
    // One line finds its texture and the other waits, so the saved section covers both outcomes of
    // the look-up.
    LineOn(Make("kept"))->Deserialize(Record("kept.png"));
    LineOn(Make("waiting"))->Deserialize(Record("later.png"));
    json section;
    factory.Serialize(section);
    // Taken while the live line already holds the texture, so a look-up by the loader would show
    // as a higher count.
    const int references = kept->GetReferenceCount();

    std::thread loader([&] { factory.DeserializeAsync(section, "Levels\\async.lvl"); });
    // Joined at once: the test is about which thread does the work, and the count can be compared
    // without a race.
    loader.join();
    EXPECT_EQ(kept->GetReferenceCount(), references) << "no look-up on the loader thread";
    // Exchanges the loaded objects for the live ones and runs the put-off look-ups and
    // subscriptions, here on the test's own thread. The objects are therefore fetched by name
    // after this call.
    factory.SwapBuffer();
    GameObject* bound = factory.GetGameObjectByName("kept");
    GameObject* waiting = factory.GetGameObjectByName("waiting");
    ASSERT_NE(bound, nullptr);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(bound->GetComponent<LineRenderer>()->GetTexture(), kept);
    // Bound lines listen too, so a texture that was found does not cancel the subscription.
    EXPECT_TRUE(bound->GetEventManager()->HasListeners<ResourceReadyEvent>());
    LineRenderer* awaiting = waiting->GetComponent<LineRenderer>();
    EXPECT_EQ(awaiting->GetPendingNames().GetCount(), 1u);
    // Loaded after the swap, when the new line is already waiting, so its event goes to the new
    // object.
    Texture* later = LoadTexture("later.png");
    ASSERT_NE(later, nullptr);
    waiting->GetEventManager()->Update();
    EXPECT_EQ(awaiting->GetTexture(), later);
}
}
