// Trails without a GL context: the cadence of points, the roll, the vertices a draw would
// upload, the settings' loading and the system's frame report.
#include "Components/TrailRenderer.h"

#include "Components/Transform.h"
#include "System/Event/FrameEvents.h"
#include "System/Graphics/TrailSystem.h"
#include "System/Math/Mat3x3.h"

#include "Support/FactoryFixture.h"
#include "Support/Thrown.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Tests add trails through TrailOn, place their objects with MoveTo and call UpdateTrail
// themselves, so the time step and the distance moved are exact in each case.
class Trails : public FactoryFixture
{
protected:
    // A trail begins at the place its object has when the component is added, so a test that
    // measures distance from the start must move the object before calling this.
    TrailRenderer* TrailOn(GameObject* object)
    {
        object->AddComponent<TrailRenderer>();
        return object->GetComponent<TrailRenderer>();
    }
    static void MoveTo(GameObject* object, const Vec3& position)
    {
        // The setter alone leaves the world pose as it was until an update. Without ForceUpdate
        // the next UpdateTrail would sample the old place.
        TransformOf(object).SetLocalPosition(position);
        TransformOf(object).ForceUpdate();
    }
    // A complete record as a trail writes it.
    static json Record()
    {
        // The fractions are sums of powers of two, so they pass through float and back without
        // change and whole records can be compared with ==. A width of 0.1 would come back as
        // about 0.100000001 and fail. Width, rotation, step, lifetime and repeats also differ from
        // those of a fresh trail, so a setting that was not loaded shows up.
        return json{{"TRWidth", 0.5},
                    {"TRRotation", 90},
                    {"TRStep", 0.125},
                    {"TRLifetime", 2.0},
                    {"TRColor", {{"x", 0.5}, {"y", 0.25}, {"z", 1.0}, {"w", 0.75}}},
                    {"TRRepeats", 3},
                    {"TRTexture", "Nothing"}};
    }
};

void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// One row drives a trail along x by movePerUpdate units for the given number of updates. Points
// and oldestLife describe the trail after the last of them; oldestLife is not looked at when no
// point is expected.
struct CadenceCase
{
    const char* name;
    float step;
    float movePerUpdate;
    float dt;
    int updates;
    std::size_t points;
    float oldestLife;
};

TEST_F(Trails, PointsFollowTheStepAndExpireAfterTheirLifetime)
{
    // A point has its full life in the update that adds it and loses dt in each later one. With
    // lifetime 1 and dt 0.1, three updates leave the oldest at 1 - 2 x 0.1 = 0.8. With dt 0.25 the
    // fifth update brings the first point to exactly 0, which removes it.
    const CadenceCase cases[] = {
        {"step 0 adds a point at every update, at rest too", 0.0f, 0.0f, 0.1f, 3, 3, 0.8f},
        {"step 2 at 1 unit an update: after one update", 2.0f, 1.0f, 0.01f, 1, 0, 0.0f},
        {"step 2 at 1 unit an update: the second adds", 2.0f, 1.0f, 0.01f, 2, 1, 1.0f},
        {"step 2 at 1 unit an update: the third does not", 2.0f, 1.0f, 0.01f, 3, 1, 0.99f},
        {"step 2 at 1 unit an update: the fourth adds", 2.0f, 1.0f, 0.01f, 4, 2, 0.98f},
        {"step 2 at rest adds nothing", 2.0f, 0.0f, 0.01f, 5, 0, 0.0f},
        // Lifetime 1 at dt 0.25: the first point lives through three further updates...
        {"dt 0.25: four updates keep the first point", 0.0f, 0.0f, 0.25f, 4, 4, 0.25f},
        // ...and the fourth removes it, so the oldest is then the second point.
        {"dt 0.25: the fifth update removes it", 0.0f, 0.0f, 0.25f, 5, 4, 0.25f},
        {"dt 0.25: a steady four", 0.0f, 0.0f, 0.25f, 9, 4, 0.25f},
    };
    for (const CadenceCase& c : cases)
    {
        GameObject* object = Create();
        TrailRenderer* trail = TrailOn(object);
        trail->SetStep(c.step);
        for (int i = 1; i <= c.updates; ++i)
        {
            // Counting from 1 means the object has already moved when the first update runs. At
            // step 2 the distances from the start are 1, then 2, and reaching the step exactly is
            // enough to add a point.
            MoveTo(object, Vec3(c.movePerUpdate * static_cast<float>(i), 0, 0));
            trail->UpdateTrail(c.dt);
        }
        EXPECT_EQ(trail->GetPoints().size(), c.points) << c.name;
        // The size check above does not stop the test, and front() on an empty vector is
        // undefined.
        if (!trail->GetPoints().empty())
        {
            EXPECT_NEAR(trail->GetPoints().front().life, c.oldestLife, 1e-5f) << c.name;
        }
        object->Destroy();
    }
}

TEST_F(Trails, AMovingTrailSamplesFromWhereItLastAddedAndStartsWhereItsObjectIs)
{
    GameObject* object = Create();
    MoveTo(object, Vec3(10, 0, 0));
    TrailRenderer* trail = TrailOn(object); // starts at (10, 0, 0)
    // The places 11 and 12 are 1 unit apart, less than the step, but 12 is 2 units from the start
    // at 10. A trail that measured from its previous update instead of its last point would add
    // nothing here.
    trail->SetStep(1.5f);
    MoveTo(object, Vec3(11, 0, 0));
    trail->UpdateTrail(0.01f);
    EXPECT_TRUE(trail->GetPoints().empty()) << "1 unit from where the trail began";
    MoveTo(object, Vec3(12, 0, 0));
    trail->UpdateTrail(0.01f);
    ASSERT_EQ(trail->GetPoints().size(), 1u);
    // A point stores its two edges and no centre, so the centre is their mean.
    ExpectNear((trail->GetPoints()[0].edgeA + trail->GetPoints()[0].edgeB) * 0.5f, Vec3(12, 0, 0), "centred");
    EXPECT_FLOAT_EQ(trail->GetPoints()[0].life, 1.0f);

    // Removal empties it, and a fresh start begins where the object is now.
    trail->Destroy();
    EXPECT_TRUE(trail->GetPoints().empty());
    MoveTo(object, Vec3(20, 0, 0));
    trail->Initialize();
    // A new trail has step 0, which adds a point at each update even at rest, so the step is set
    // again. Had the trail kept its last point at x = 12, the move to 21 would be 9 units and
    // would add one; from 20 it is 1 unit.
    trail->SetStep(1.5f);
    MoveTo(object, Vec3(21, 0, 0));
    trail->UpdateTrail(0.01f);
    EXPECT_TRUE(trail->GetPoints().empty());
}

TEST_F(Trails, TheRollTurnsTheRibbonAboutTheForwardAxisAndHalfTurnsDoNothing)
{
    GameObject* object = Create();
    // A turned object: the ribbon lies along its own axes, not the world's.
    TransformOf(object).SetLocalRotation(Vec3(20, 35, 10));
    MoveTo(object, Vec3(1, 2, 3));
    const Mat3x3 axes = TransformOf(object).GetRotationMatrix3();
    // The columns of the rotation matrix are the object's own x and y axes in world space, which
    // gives the expected edges without repeating the trail's roll arithmetic.
    const Vec3 x = axes.GetCol3(0), y = axes.GetCol3(1);
    const Vec3 centre(1, 2, 3);
    struct Case
    {
        // Degrees, including negative values and more than one turn. Multiples of 180 leave edge A
        // at -x, although a true half turn would swap the edges. Other angles turn fully, so 90
        // and 270 end on opposite sides: 270 is the same as -90 and gives +y.
        int rotation;
        Vec3 side; // edge A's direction from the centre
    } cases[] = {
        {0, -x}, {180, -x}, {360, -x}, {-180, -x}, {540, -x},
        // A quarter turn of -x about the forward axis gives -y; the other way, +y.
        {90, -y}, {-90, y}, {270, y}, {-270, -y},
    };
    for (const Case& c : cases)
    {
        TrailRenderer* trail = TrailOn(Create());
        // The trail was added to another object and then attached to the turned one, so the pose
        // it samples must come from the object it is attached to now.
        trail->SetAttached(object);
        // Half of a width of 2 is 1, so each edge lies exactly one unit axis away from the centre.
        trail->SetWidth(2.0f);
        trail->SetRotation(c.rotation);
        // A fresh trail has step 0, so one update adds a point even with no time passed and no
        // movement.
        trail->UpdateTrail(0.0f);
        ASSERT_EQ(trail->GetPoints().size(), 1u);
        const std::string name = "rotation " + std::to_string(c.rotation);
        ExpectNear(trail->GetPoints()[0].edgeA, centre + c.side, name + ", edge A");
        ExpectNear(trail->GetPoints()[0].edgeB, centre - c.side, name + ", edge B");
    }
}

TEST_F(Trails, VerticesFadeWithLifeAndSpreadTheRepeatsAlongTheTrail)
{
    GameObject* object = Create();
    TrailRenderer* trail = TrailOn(object);
    trail->SetLifetime(2.0f);
    trail->SetColor(0.5f, 0.25f, 1.0f, 0.8f);
    trail->SetRepeats(2);
    // Three updates of 0.5 s against a lifetime of 2 leave lives of 1.0, 1.5 and 2.0, because the
    // newest point has not aged yet.
    for (int i = 0; i < 3; ++i)
    {
        MoveTo(object, Vec3(0, 0, static_cast<float>(i)));
        trail->UpdateTrail(0.5f);
    }
    // Two vertices for each of the three points.
    ASSERT_EQ(trail->BuildVertices(), 6u);
    const float lives[] = {1.0f, 1.5f, 2.0f}; // oldest first
    for (std::size_t i = 0; i < 3; ++i)
    {
        // The coordinate along the trail is repeats x i / n, here 0, 2/3 and 4/3. The newest point
        // stops short of 2 because the division is by the number of points, not by the number of
        // gaps.
        const float v = 2.0f * static_cast<float>(i) / 3.0f;
        for (std::size_t side = 0; side < 2; ++side)
        {
            // Vertices alternate between the edges: even indices are edge A with x coordinate 0,
            // odd ones edge B with 1.
            const std::size_t k = 2 * i + side;
            EXPECT_FLOAT_EQ(trail->GetTexCoords()[k].x, static_cast<float>(side)) << k;
            EXPECT_FLOAT_EQ(trail->GetTexCoords()[k].y, v) << k;
            EXPECT_FLOAT_EQ(trail->GetColours()[k].x, 0.5f);
            EXPECT_FLOAT_EQ(trail->GetColours()[k].z, 1.0f);
            // Only alpha fades. The share of life left times the colour's own 0.8 gives 0.4, 0.6
            // and 0.8 from oldest to newest, while the colour channels checked above stay as set.
            EXPECT_FLOAT_EQ(trail->GetColours()[k].w, lives[i] / 2.0f * 0.8f) << k;
        }
        ExpectNear(trail->GetPositions()[2 * i], trail->GetPoints()[i].edgeA, "edge A first");
        ExpectNear(trail->GetPositions()[2 * i + 1], trail->GetPoints()[i].edgeB, "edge B second");
    }
    // The newest point reads repeats x (n - 1) / n, worked out in float: an integer
    // product overflows with large repeats.
    trail->SetRepeats(INT_MAX);
    // The arrays hold the result of the last build, so a changed setting needs a new one.
    trail->BuildVertices();
    EXPECT_FLOAT_EQ(trail->GetTexCoords()[4].y, static_cast<float>(INT_MAX) * 2.0f / 3.0f);
    // A 32-bit product of INT_MAX and 2 would wrap to -2 and give about -0.67, where the float
    // result is about 1.43e9.
    EXPECT_GT(trail->GetTexCoords()[4].y, 0.0f);
}

TEST_F(Trails, SettingsRoundTripAndAPlaceholderRecordLoadsAFreshTrail)
{
    TrailRenderer* trail = TrailOn(Create());
    trail->Deserialize(Record());
    EXPECT_EQ(trail->Serialize(), Record());
    EXPECT_EQ(trail->GetRotation(), 90);
    EXPECT_EQ(trail->GetTexture(), nullptr);
    // The JSON library treats 90 and 90.0 as equal, so the comparison of whole records would not
    // notice an integer setting saved as a float.
    EXPECT_TRUE(trail->Serialize()["TRRotation"].is_number_integer());
    EXPECT_TRUE(trail->Serialize()["TRRepeats"].is_number_integer());

    // What the placeholder component saved: the pool's keys alone.
    TrailRenderer* placeholder = TrailOn(Create());
    // A record with none of the trail's keys is accepted and gives the defaults. One that has some
    // of them but lacks a required key is an error, as the load table shows.
    placeholder->Deserialize(json{{"AttachedID", 0}, {"ID", 0}, {"Enabled", true}});
    const json fresh = TrailOn(Create())->Serialize();
    EXPECT_EQ(placeholder->Serialize(), fresh);
    EXPECT_EQ(fresh, (json{{"TRWidth", 0.25},
                           {"TRRotation", 0},
                           {"TRStep", 0.0},
                           {"TRLifetime", 1.0},
                           {"TRColor", {{"x", 1.0}, {"y", 1.0}, {"z", 1.0}, {"w", 1.0}}},
                           {"TRRepeats", 1},
                           {"TRTexture", "Nothing"}}));

    // A slot handed out again starts as a new trail, not as the one removed from it.
    GameObject* reused = Create();
    reused->AddComponent<TrailRenderer>();
    reused->GetComponent<TrailRenderer>()->Deserialize(Record());
    reused->RemoveComponent<TrailRenderer>();
    EXPECT_EQ(TrailOn(reused)->Serialize(), fresh);
}

// TRRepeats and TRTexture are forgiving: bad repeats become 1 and a bad texture name leaves the
// old one. The other settings are required, and a missing, mistyped or out-of-range one throws and
// leaves the trail exactly as it was.
TEST_F(Trails, TheLoadTable)
{
    struct Case
    {
        const char* name;
        std::function<void(json&)> edit;
        // An empty string is found in every text, so the row for a record that is no object asks
        // just for some error.
        const char* error; // part of the error's text, or null for a load
        // For the row with 3000000000, above the largest int 2147483647, the expected value is 1:
        // such a number is replaced by the default, not clamped.
        int repeats;
        const char* textureName;
    } cases[] = {
        {"complete", [](json&) {}, nullptr, 3, "Nothing"},
        {"no TRRepeats", [](json& r) { r.erase("TRRepeats"); }, nullptr, 1, "Nothing"},
        {"TRRepeats a string", [](json& r) { r["TRRepeats"] = "3"; }, nullptr, 1, "Nothing"},
        {"TRRepeats beyond int", [](json& r) { r["TRRepeats"] = 3000000000u; }, nullptr, 1, "Nothing"},
        {"a texture not loaded", [](json& r) { r["TRTexture"] = "Smoke.png"; }, nullptr, 3, "Smoke.png"},
        {"no TRTexture keeps the name", [](json& r) { r.erase("TRTexture"); }, nullptr, 3, "Old.png"},
        {"TRTexture a number keeps the name", [](json& r) { r["TRTexture"] = 4; }, nullptr, 3, "Old.png"},
        {"no TRWidth", [](json& r) { r.erase("TRWidth"); }, "key 'TRWidth' not found", 0, nullptr},
        {"no TRRotation", [](json& r) { r.erase("TRRotation"); }, "key 'TRRotation' not found", 0, nullptr},
        {"no TRStep", [](json& r) { r.erase("TRStep"); }, "key 'TRStep' not found", 0, nullptr},
        {"no TRLifetime", [](json& r) { r.erase("TRLifetime"); }, "key 'TRLifetime' not found", 0, nullptr},
        {"no TRColor", [](json& r) { r.erase("TRColor"); }, "key 'TRColor' not found", 0, nullptr},
        {"TRColor without w", [](json& r) { r["TRColor"].erase("w"); }, "key 'w' not found", 0, nullptr},
        {"TRRotation beyond int", [](json& r) { r["TRRotation"] = 2147483648.0; }, "TRRotation", 0, nullptr},
        {"TRRotation below int", [](json& r) { r["TRRotation"] = -3000000000LL; }, "out of the range", 0, nullptr},
        {"TRWidth a string", [](json& r) { r["TRWidth"] = "wide"; }, "type must be number", 0, nullptr},
        {"TRWidth beyond float", [](json& r) { r["TRWidth"] = 1e300; }, "TRWidth", 0, nullptr},
        {"not an object", [](json& r) { r = json::array({1, 2}); }, "", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        TrailRenderer* trail = TrailOn(Create());
        json old = Record();
        // The old name and width differ from those in the record. A name that should be kept can
        // then be told from a loaded one, and a load that wrote the width before failing on a
        // later key would be caught.
        old["TRTexture"] = "Old.png";
        old["TRWidth"] = 7.0;
        trail->Deserialize(old);
        json record = Record();
        c.edit(record);
        const std::string error = MessageOf<json::exception>([&] { trail->Deserialize(record); });
        if (c.error)
        {
            EXPECT_NE(error, "") << c.name;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(trail->Serialize(), old) << c.name << ": unchanged";
            // The error rows have a null textureName, which must not reach the string comparison
            // below.
            continue;
        }
        EXPECT_EQ(error, "") << c.name;
        EXPECT_EQ(trail->GetRepeats(), c.repeats) << c.name;
        EXPECT_EQ(trail->GetTextureName(), c.textureName) << c.name;
        // A name that is not loaded, such as Smoke.png, is still remembered, but no texture stands
        // behind it.
        EXPECT_EQ(trail->GetTexture(), nullptr) << c.name;
        EXPECT_FLOAT_EQ(trail->GetWidth(), 0.5f) << c.name;
        // The loader's thread may read it: no GL object is made here.
        EXPECT_EQ(trail->GetVertexArray(), 0u) << c.name;
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(trail->GetBuffer(i), 0u) << c.name;
    }
}

TEST_F(Trails, ABadEntryInALevelLoadsAFreshTrailWithOneLineAndTheLevelGoesOn)
{
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    TrailOn(a)->Deserialize(Record());
    TrailOn(b)->Deserialize(Record());
    json section;
    // The section is saved from living trails and then damaged, so apart from the two edits it has
    // the exact form the factory writes.
    factory.Serialize(section);
    json& pool = section["Factory"]["TrailRenderer"];
    pool["Data_1"].erase("TRLifetime");
    pool["Data_2"]["TRRepeats"] = -1e12; // guarded: falls back to 1

    testing::internal::CaptureStdout();
    factory.Deserialize(section, "Levels\\trail.lvl");
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so this also shows that the replaced TRRepeats of the second
    // trail prints nothing.
    EXPECT_EQ(out, "Here got problem: Levels\\trail.lvl: Factory.TrailRenderer.Data_1 of object " +
                       std::to_string(pool["Data_1"]["AttachedID"].get<unsigned>()) +
                       ": [json.exception.out_of_range.403] key 'TRLifetime' not found\n");
    // The objects are found by name because a and b were taken before the level was loaded.
    const TrailRenderer* first = factory.GetGameObjectByName("a")->GetComponent<TrailRenderer>();
    const TrailRenderer* second = factory.GetGameObjectByName("b")->GetComponent<TrailRenderer>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The record held 0.5, so 0.25 shows that nothing of the bad entry was kept, not even its
    // readable width.
    EXPECT_FLOAT_EQ(first->GetWidth(), 0.25f) << "as freshly added";
    EXPECT_FLOAT_EQ(second->GetWidth(), 0.5f);
    EXPECT_EQ(second->GetRepeats(), 1);
}

// Counts the frame reports the system posts.
struct SyncCounter
{
    int count = 0;
    void On(GameSyncEvent*) { ++count; }
};

TEST_F(Trails, TheSystemReportsOnceAFrameWithAnyNumberOfTrailsAndAFailingOne)
{
    // The system runs without an engine here, so the factory and the event manager are handed to
    // it before its first update.
    TrailSystem system;
    system.SetGameObjectFactory(&factory);
    system.SetSystemEventManager(&systemEvents);
    SyncCounter counter;
    EventListener listener;
    listener.Register(&systemEvents, &counter, &SyncCounter::On);

    system.Update(0.1f);
    // Each system.Update is followed by one systemEvents.Update before the counter is read, so the
    // listener has had its chance to be called.
    systemEvents.Update();
    EXPECT_EQ(counter.count, 1) << "no trail";

    std::vector<TrailRenderer*> trails;
    for (int i = 0; i < 5; ++i)
        trails.push_back(TrailOn(Create()));
    // Two separate switches stop a trail: its own and that of its object. Each gets one trail, and
    // both must stay empty.
    trails[1]->SetIfEnabled(false);
    trails[2]->GetOwner()->SetIfEnabled(false);
    system.Update(0.1f);
    systemEvents.Update();
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(trails[0]->GetPoints().size(), 1u);
    EXPECT_TRUE(trails[1]->GetPoints().empty()) << "disabled";
    EXPECT_TRUE(trails[2]->GetPoints().empty()) << "its object disabled";

    // A trail whose update throws: one line names its object; the others still move on
    // and the frame still gets its report.
    GameObject orphan;
    orphan.SetName("Orphan");
    orphan.SetID(77);
    // An object that is switched off would have its trail skipped, as above, and the missing
    // Transform would never be reached.
    orphan.SetIfEnabled(true);
    trails[3]->SetAttached(&orphan);
    testing::internal::CaptureStdout();
    system.Update(0.1f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "TrailSystem : the trail of \"Orphan\" (object 77) failed: the owner has no Transform\n");
    systemEvents.Update();
    EXPECT_EQ(counter.count, 3);
    // This trail comes after the failing one in the list and has a point from each of its two
    // updates, so the failure did not end the loop.
    EXPECT_EQ(trails[4]->GetPoints().size(), 2u);
    EXPECT_EQ(system.GetUpdateCount(), 3u);
    // The orphan is a local of this test and dies before the fixture does. The trail must not keep
    // pointing at it during teardown.
    trails[3]->SetAttached(trails[4]->GetOwner());
}
}
