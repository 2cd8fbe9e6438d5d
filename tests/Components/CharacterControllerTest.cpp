#include "Components/CharacterController.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr float kDegrees = 3.1415927f / 180.0f;

// A collision world whose characters are wired to its collision system, as the loaders
// wire them.
struct Walkers : CollisionWorld
{
    Walkers() : CollisionWorld(1) {}

    // A character whose capsule centre stands at centre: the capsule refreshed from the
    // transform and the proxies of everything placed so far filed.
    CharacterController& Character(Vec3 centre, Vec3 degrees = {})
    {
        GameObject* object = Place("walker", centre, {1, 1, 1}, degrees);
        CharacterController& c = Add<CharacterController>(object);
        c.SetCollision(&collision);
        systemEvents.Update();
        c.Update();
        return c;
    }
    // A box floor of the given full size whose top face runs through the origin, tilted by
    // degrees about z.
    GameObject* BoxFloor(float degrees, Vec3 size = {40, 2, 40})
    {
        const Vec3 up(-std::sin(degrees * kDegrees), std::cos(degrees * kDegrees), 0);
        GameObject* floor = Place("floor", up * -(size.y / 2), {1, 1, 1}, {0, 0, degrees});
        AddBox(floor, size);
        return floor;
    }
    GameObject* Wall(Vec3 at, Vec3 size)
    {
        GameObject* wall = Place("wall", at);
        AddBox(wall, size);
        return wall;
    }
    static Vec3 PositionOf(CharacterController& c) { return TransformOf(c.GetOwner()).GetWorldPosition(); }
    // Moves, then refreshes the capsule as the next physics update does.
    static void Walk(CharacterController& c, Vec3 v)
    {
        c.Move(v);
        c.Update();
    }
};

// The lowest point of an upright unit-scale capsule at centre (radius 0.5, half length 1)
// sits this far above the plane through the origin with normal n.
float Clearance(Vec3 centre, Vec3 n) { return (centre - Vec3(0, 1, 0)) * n - 0.5f; }
}

TEST(CharacterController, MovesTheWholeLengthUpToTenAndIgnoresTinyOrBrokenMoves)
{
    struct Case
    {
        const char* name;
        Vec3 move;
        Vec3 expected;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    const std::vector<Case> cases = {
        {"three steps, the last one short", {0.25f, 0, 0}, {0.25f, 0, 0}},
        {"a step shorter than one", {0, 0, -0.05f}, {0, 0, -0.05f}},
        {"a hundred steps at most", {25, 0, 0}, {10, 0, 0}},
        {"the longest move along its direction", {0, -30, 40}, {0, -6, 8}},
        {"at the threshold", {1e-5f, 0, 0}, {0, 0, 0}},
        {"below the threshold", {0, 4e-6f, 0}, {0, 0, 0}},
        {"no move", {0, 0, 0}, {0, 0, 0}},
        {"not a number", {nan, 0, 1}, {0, 0, 0}},
        {"unbounded", {inf, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Walkers w;
        CharacterController& walker = w.Character({1, 2, 3});
        walker.Move(c.move);
        ExpectNear(Walkers::PositionOf(walker), Vec3(1, 2, 3) + c.expected, 1e-4f);
        EXPECT_FALSE(walker.IsGrounded()) << "nothing was met";
    }
}

// Update's query takes the capsule grown by a twentieth: a character just touching a
// floor with its nominal radius stands on it when the contact normal is within the slope.
TEST(CharacterController, StandsOnFloorsWithinTheSlopeOnly)
{
    struct Case
    {
        const char* floor;
        float degrees;
        bool grounded;
    };
    const std::vector<Case> cases = {
        {"box", 20, true},  {"box", 40, false},  {"sphere", 20, true},
        {"sphere", 40, false}, {"mesh", 20, true}, {"mesh", 40, false},
        {"box", 0, true},   {"box", 90, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.floor) + " at " + std::to_string(c.degrees));
        Walkers w;
        const Vec3 n(-std::sin(c.degrees * kDegrees), std::cos(c.degrees * kDegrees), 0);
        const Vec3 foot = n * 0.51f; // the lower core end, just off the surface at its nominal radius
        auto mesh = MakeMesh("SlopeCol", Floor(20, 0));
        if (std::string(c.floor) == "box")
            w.BoxFloor(c.degrees);
        else if (std::string(c.floor) == "mesh")
            w.AddMesh(w.Place("slope", {}, {1, 1, 1}, {0, 0, c.degrees}), *mesh);
        else
            w.AddSphere(w.Place("hill", n * -10.0f), 10);
        CharacterController& walker = w.Character(foot + Vec3(0, 1, 0));
        walker.Update();
        EXPECT_EQ(walker.IsGrounded(), c.grounded);
        EXPECT_EQ(walker.CollidedBottom(), c.grounded);
        EXPECT_FALSE(walker.CollidedSide());
        EXPECT_FALSE(walker.CollidedTop());
    }
}

// The up axis is the character's own: tilted 40 degrees on a flat floor it does not stand.
TEST(CharacterController, TheSlopeIsMeasuredFromTheCharactersOwnUpAxis)
{
    Walkers w;
    w.BoxFloor(0);
    const Vec3 up(-std::sin(40 * kDegrees), std::cos(40 * kDegrees), 0);
    CharacterController& tilted = w.Character(up * 1.0f + Vec3(0, 0.49f, 0), {0, 0, 40});
    tilted.Update();
    EXPECT_FALSE(tilted.IsGrounded());
    tilted.SetSlopeAngle(45);
    tilted.Update();
    EXPECT_TRUE(tilted.IsGrounded()) << "a steeper slope limit admits it";
    EXPECT_FLOAT_EQ(tilted.GetSlopeAngle(), 45);
}

// Walking keeps the character on the floor it walks on, and the next update still finds
// it standing although nothing else moved it.
TEST(CharacterController, WalksUpAWalkableSlopeStayingOnIt)
{
    Walkers w;
    const float degrees = 20;
    const Vec3 n(-std::sin(degrees * kDegrees), std::cos(degrees * kDegrees), 0);
    w.BoxFloor(degrees);
    CharacterController& walker = w.Character(n * 0.49f + Vec3(0, 1, 0));
    const Vec3 start = Walkers::PositionOf(walker);
    for (int frame = 0; frame < 30; ++frame)
        Walkers::Walk(walker, {0.1f, -0.02f, 0}); // uphill, with a little gravity
    const Vec3 end = Walkers::PositionOf(walker);
    EXPECT_GT(end.x - start.x, 1.5f) << "it makes most of its way";
    EXPECT_GT(end.y - start.y, 0.5f * std::tan(degrees * kDegrees) * (end.x - start.x)) << "it climbs";
    EXPECT_GT(Clearance(end, n), -0.1f) << "not sunk into the slope";
    EXPECT_LT(Clearance(end, n), 0.1f) << "not lifted off it";
    EXPECT_TRUE(walker.IsGrounded());
}

TEST(CharacterController, StepsOverALedgeATenthOfItsRadiusHigh)
{
    Walkers w;
    w.BoxFloor(0);
    // The ledge's top at 0.05, its edge at x = 1.
    w.Wall({6, 0.025f - 1, 0}, {10, 2.05f, 10});
    CharacterController& walker = w.Character({0, 1.49f, 0});
    for (int frame = 0; frame < 40; ++frame)
        Walkers::Walk(walker, {0.1f, -0.02f, 0});
    const Vec3 end = Walkers::PositionOf(walker);
    EXPECT_GT(end.x, 3.0f) << "past the edge";
    EXPECT_GT(end.y - 1.0f - 0.5f, 0.05f - 0.1f) << "on the ledge, not in it";
    EXPECT_LT(end.y - 1.0f - 0.5f, 0.05f + 0.1f);
}

// A wall stops the character with its surface at most one step of 0.1 inside, however far
// it is pushed, in one move or in many.
TEST(CharacterController, AWallStopsItAtMostOneStepInside)
{
    for (const int frames : {1, 20})
    {
        SCOPED_TRACE(std::to_string(frames) + " moves");
        Walkers w;
        w.Wall({3, 0, 0}, {1, 10, 10}); // the face at x = 2.5
        CharacterController& walker = w.Character({0, 0, 0});
        for (int frame = 0; frame < frames; ++frame)
            Walkers::Walk(walker, Vec3(8.0f / float(frames), 0, 0));
        const Vec3 end = Walkers::PositionOf(walker);
        EXPECT_LE(end.x + 0.5f, 2.5f + 0.1f);
        EXPECT_GT(end.x + 0.5f, 2.5f - 0.15f) << "it reaches the wall";
        ExpectNear(end, Vec3(end.x, 0, 0), 0.01f);
    }
}

// Met at 45 degrees, a wall takes the part of the move that goes into it; the part along it
// is kept in full.
TEST(CharacterController, SlidesAlongAWallMetAtFortyFiveDegrees)
{
    Walkers w;
    w.Wall({3, 0, 0}, {1, 10, 40});
    CharacterController& walker = w.Character({0, 0, 0});
    for (int frame = 0; frame < 10; ++frame)
        Walkers::Walk(walker, {0.5f, 0, 0.5f});
    const Vec3 end = Walkers::PositionOf(walker);
    EXPECT_NEAR(end.z, 5.0f, 0.05f);
    EXPECT_LE(end.x + 0.5f, 2.5f + 0.1f);
    EXPECT_GT(end.x + 0.5f, 2.5f - 0.15f);
    EXPECT_NEAR(end.y, 0, 0.01f);
}

TEST(CharacterController, MovesThroughNothingOfItsOwnOrOnLayersItDoesNotSee)
{
    Walkers w;
    w.collision.DeserializeSystem(json::parse(
        R"({"NumberOfLayers": 2, "Layer0": 4294967295, "LayerName0": "All", "Layer1": 2, "LayerName1": "Own"})"));
    w.Wall({3, 0, 0}, {1, 10, 10});
    CharacterController& walker = w.Character({0, 0, 0});
    w.AddSphere(walker.GetOwner(), 0.5f); // its own collider is never met
    w.systemEvents.Update();
    json record = walker.Serialize();
    record["mLayer"] = 1;
    walker.Deserialize(record);
    Walkers::Walk(walker, {6, 0, 0});
    EXPECT_NEAR(Walkers::PositionOf(walker).x, 6, 1e-4f) << "layer 1 sees only layer 1";
    record.erase("mLayer");
    walker.Deserialize(record);
    Walkers::Walk(walker, {-6, 0, 0});
    EXPECT_GT(Walkers::PositionOf(walker).x, 3.5f + 0.5f - 0.15f) << "layer 0 again: the wall holds";
}

// MoveCapsule moves only the capsule, to the first contact; a capsule wedged between two
// boxes finds contacts it cannot leave and still comes to an end.
TEST(CharacterController, MoveCapsuleStopsAtTheFirstContactAndEndsWhenWedged)
{
    Walkers w;
    w.Wall({7.5f, 0, 0}, {10, 10, 10}); // the face at x = 2.5
    CharacterController& free = w.Character({0, 0, -20});
    free.MoveCapsule({1, 0, 2});
    ExpectNear(free.GetCapsule().center, Vec3(1, 0, -18));
    ExpectNear(Walkers::PositionOf(free), Vec3(0, 0, -20)); // the transform stays
    free.MoveCapsule({0.01f, 0.02f, 0}); // |v|^2 within 0.001: no move
    ExpectNear(free.GetCapsule().center, Vec3(1, 0, -18));

    // Its first iteration reaches the wall; the rest of the move then finds a contact at
    // t = 0 every time.
    CharacterController& blocked = w.Character({0, 0, 0});
    blocked.MoveCapsule({2.2f, 0, 0});
    ExpectNear(blocked.GetCapsule().center, Vec3(2, 0, 0), 1e-3f);

    // Both walls 0.2 inside the capsule.
    Walkers wedge;
    wedge.Wall({-0.8f, 0, 0}, {1, 10, 10});
    wedge.Wall({0.8f, 0, 0}, {1, 10, 10});
    CharacterController& stuck = wedge.Character({0, 0, 0});
    stuck.MoveCapsule({0.1f, 0, 0});
    const Vec3 c = stuck.GetCapsule().center;
    ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) << c;
    EXPECT_LT(std::fabs(c.x), 0.5f);
    // Along both walls, or nearly so, nothing is approached: the move is made in full.
    stuck.MoveCapsule({0, 0, 3});
    stuck.MoveCapsule({1e-7f, 4, 0});
    ExpectNear(stuck.GetCapsule().center, Vec3(c.x, 4, 3), 1e-4f);
}

TEST(CharacterController, TheCapsuleFollowsTheTransformAndItsParentsScale)
{
    Walkers w;
    GameObject* parent = w.Place("parent", {1, 0, 0}, {2, 3, 4});
    GameObject* child = w.Place("child", {0, 0, 0}, {1, 1, 1}, {0, 0, 90}, parent);
    CharacterController& c = w.Add<CharacterController>(child);
    c.SetCollision(&w.collision);
    c.SetOffset({1, 1, 1});
    c.SetRadius(0.25f);
    c.SetHeight(2);
    c.Update();
    const Capsule& capsule = c.GetCapsule();
    ExpectNear(capsule.center, TransformOf(child).GetWorldPosition() + Vec3(2, 3, 4));
    ExpectNear(capsule.axis, TransformOf(child).GetUpVector());
    EXPECT_FLOAT_EQ(capsule.radius, 0.25f);
    EXPECT_FLOAT_EQ(capsule.halfLength, 2);

    // A transform edit places it by the local scale and widens it by the largest.
    TransformOf(child).SetLocalScale({1, -3, 2});
    TransformOf(child).UpdateMatrix();
    c.ListenTransformEdit(nullptr);
    ExpectNear(capsule.center, TransformOf(child).GetWorldPosition() + Vec3(1, -3, 2));
    EXPECT_FLOAT_EQ(capsule.radius, 0.75f);

    DebugRecorder drawn;
    c.DebugDraw(&drawn, {0, 1, 0});
    const Vec3 reach = capsule.axis * capsule.halfLength;
    EXPECT_EQ(drawn.Queued(), (Lines{"circle " + DebugRecorder::Text(capsule.center + reach) +
                                         " r 0.75 step 12 colour 0 1 0 angle 360 planes 111",
                                     "circle " + DebugRecorder::Text(capsule.center - reach) +
                                         " r 0.75 step 12 colour 0 1 0 angle 360 planes 111"}));
}

// The engine never posts transform edits on an object's own manager; a controller still
// listens there from its creation and from every load, and stops when removed.
TEST(CharacterController, HearsTransformEditsOnItsOwnersManager)
{
    Walkers w;
    CharacterController& c = w.Character({0, 0, 0});
    GameObject* owner = c.GetOwner();
    Transform& t = TransformOf(owner);
    auto edit = [&](Vec3 to) {
        t.SetLocalPosition(to);
        t.UpdateMatrix();
        owner->GetEventManager()->QueueEvent<TransformEditEvent>(owner);
        owner->GetEventManager()->Update();
        return c.GetCapsule().center;
    };
    ExpectNear(edit({3, 0, 0}), Vec3(3, 0, 0));
    json record = c.Serialize();
    record["mOffset"] = Vec3(0, 1, 0);
    c.Deserialize(record);
    c.Deserialize(record);
    ExpectNear(edit({4, 0, 0}), Vec3(4, 1, 0));
    owner->RemoveComponent<CharacterController>();
    ExpectNear(edit({9, 0, 0}), Vec3(4, 1, 0)); // a removed controller hears nothing
}

TEST(CharacterController, TheCollisionDebugDrawingShowsEnabledCharacters)
{
    Walkers w;
    CharacterController& shown = w.Character({0, 3, 0});
    CharacterController& hidden = w.Character({5, 3, 0});
    hidden.GetOwner()->SetIfEnabled(false);
    DebugRecorder drawn;
    w.collision.DebugDraw(&drawn);
    EXPECT_EQ(drawn.Queued(), (Lines{"circle 0 4 0 r 0.5 step 12 colour 0 1 0 angle 360 planes 111",
                                     "circle 0 2 0 r 0.5 step 12 colour 0 1 0 angle 360 planes 111"}));
    EXPECT_EQ(shown.GetCollision(), &w.collision);
}

TEST(CharacterController, SettingsReadAndWriteTheirFiveKeys)
{
    Walkers w;
    CharacterController& c = w.Character({0, 0, 0});
    EXPECT_EQ(c.Serialize(), json::parse(R"({"mMaxSlopeAngle": 30.0, "mOffset": {"x": 0.0, "y": 0.0, "z": 0.0},
                                             "mRadius": 0.5, "mHeight": 1.0, "mLayer": 0})"));
    const json saved = json::parse(R"({"mMaxSlopeAngle": 45.0, "mOffset": {"x": 1.0, "y": 2.0, "z": 3.0},
                                       "mRadius": 0.25, "mHeight": 2.0, "mLayer": 7})");
    c.Deserialize(saved);
    EXPECT_EQ(c.Serialize(), saved);
    EXPECT_FLOAT_EQ(c.GetSlopeAngle(), 45);
    ExpectNear(c.GetOffset(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(c.GetRadius(), 0.25f);
    EXPECT_FLOAT_EQ(c.GetHeight(), 2);
    EXPECT_TRUE(c.IsGrounded()) << "a loaded character starts standing";
    EXPECT_FLOAT_EQ(c.GetCapsule().radius, 0.5f) << "until the next update";
    EXPECT_FLOAT_EQ(c.GetCapsule().halfLength, 1.0f);
    c.Update();
    EXPECT_FLOAT_EQ(c.GetCapsule().radius, 0.25f);
    EXPECT_FLOAT_EQ(c.GetCapsule().halfLength, 2.0f);
}

// The shape keys fall back together; the layer on its own.
TEST(CharacterController, ABadShapeKeyGivesTheDefaultShapeAndABadLayerLayerZero)
{
    const json full = json::parse(R"({"mMaxSlopeAngle": 45.0, "mOffset": {"x": 1.0, "y": 2.0, "z": 3.0},
                                      "mRadius": 0.25, "mHeight": 2.0, "mLayer": 7})");
    const json defaults = json::parse(R"({"mMaxSlopeAngle": 30.0, "mOffset": {"x": 0.0, "y": 0.0, "z": 0.0},
                                          "mRadius": 0.5, "mHeight": 1.0})");
    struct Case
    {
        const char* name;
        json patch; // a null value removes the key
        bool shapeKept;
        unsigned layer;
    };
    const std::vector<Case> cases = {
        {"no radius", {{"mRadius", nullptr}}, false, 7},
        {"no slope", {{"mMaxSlopeAngle", nullptr}}, false, 7},
        {"an offset of text", {{"mOffset", "up"}}, false, 7},
        {"an offset without z", {{"mOffset", {{"x", 1}, {"y", 2}}}}, false, 7},
        {"a height beyond a float", {{"mHeight", 1e300}}, false, 7},
        {"a radius of text", {{"mRadius", "0.5"}}, false, 7},
        {"no layer", {{"mLayer", nullptr}}, true, 0},
        {"a negative layer", {{"mLayer", -1}}, true, 0},
        {"a layer of text", {{"mLayer", "7"}}, true, 0},
        {"a fractional layer is truncated", {{"mLayer", 7.5}}, true, 7},
        {"nothing right", {{"mRadius", nullptr}, {"mLayer", false}}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Walkers w;
        CharacterController& walker = w.Character({0, 0, 0});
        walker.Deserialize(full);
        json record = full;
        for (const auto& [key, value] : c.patch.items())
            if (value.is_null())
                record.erase(key);
            else
                record[key] = value;
        ASSERT_NO_THROW(walker.Deserialize(record));
        json expected = c.shapeKept ? full : defaults;
        expected["mLayer"] = c.layer;
        EXPECT_EQ(walker.Serialize(), expected);
        EXPECT_TRUE(walker.IsGrounded());
    }
    // Not an object at all: defaults, no crash.
    Walkers w;
    CharacterController& walker = w.Character({0, 0, 0});
    walker.Deserialize(full);
    walker.Deserialize(json::array({1, 2}));
    json expected = defaults;
    expected["mLayer"] = 0;
    EXPECT_EQ(walker.Serialize(), expected);
}

// The slope read from a file sets the ground test's limit.
TEST(CharacterController, TheSavedSlopeLimitDecidesTheGround)
{
    Walkers w;
    w.BoxFloor(40);
    const Vec3 n(-std::sin(40 * kDegrees), std::cos(40 * kDegrees), 0);
    CharacterController& walker = w.Character(n * 0.5f + Vec3(0, 1, 0));
    json record = walker.Serialize();
    record["mMaxSlopeAngle"] = 50;
    walker.Deserialize(record);
    walker.Update();
    walker.Update();
    EXPECT_TRUE(walker.IsGrounded());
}

// A record a placeholder saved loads as a freshly added controller and saves in full.
TEST(CharacterController, APlaceholdersRecordLoadsAsAFreshController)
{
    Walkers w;
    CharacterController& walker = w.Character({0, 0, 0});
    walker.Deserialize(json::parse(R"({"mMaxSlopeAngle": 45.0, "mOffset": {"x": 1.0, "y": 2.0, "z": 3.0},
                                       "mRadius": 0.25, "mHeight": 2.0, "mLayer": 7})"));
    walker.Deserialize(json::parse(R"({"AttachedID": 0, "ID": 0, "Enabled": true})"));
    EXPECT_EQ(walker.Serialize(), json::parse(R"({"mMaxSlopeAngle": 30.0, "mOffset": {"x": 0.0, "y": 0.0, "z": 0.0},
                                                  "mRadius": 0.5, "mHeight": 1.0, "mLayer": 0})"));
}

TEST(CharacterController, AnAsynchronousLoadFindsItsOwnerInTheGivenPool)
{
    Walkers w;
    CharacterController& walker = w.Character({0, 0, 0});
    const json saved = json::parse(R"({"mMaxSlopeAngle": 45.0, "mOffset": {"x": 1.0, "y": 2.0, "z": 3.0},
                                       "mRadius": 0.25, "mHeight": 2.0, "mLayer": 7})");
    walker.DeserializeAsync(saved, w.factory.GetObjVector());
    EXPECT_EQ(walker.Serialize(), saved);
    const unsigned owner = walker.GetAttachedGOID();
    GFactory empty(&w.factory, 64);
    walker.SetAttached(5000u);
    EXPECT_THROW(walker.DeserializeAsync(saved, &empty), std::out_of_range);
    walker.SetAttached(owner);
}

// A slot handed out again starts as a new controller: layer 0, and its first update does
// not stand on the ground its previous controller met while moving.
TEST(CharacterController, ASlotHandedOutAgainStartsAsANewController)
{
    Walkers w;
    w.BoxFloor(0);
    CharacterController& first = w.Character({0, 1.45f, 0});
    first.Move({0, -0.05f, 0});
    ASSERT_TRUE(first.IsGrounded()) << "it met the floor while moving";
    json record = first.Serialize();
    record["mLayer"] = 3;
    first.Deserialize(record);
    first.GetOwner()->RemoveComponent<CharacterController>();
    w.factory.DestroyUpdate();

    // Created high above the floor; Character runs its first update.
    CharacterController& reused = w.Character({0, 30, 0});
    ASSERT_EQ(&reused, &first) << "the slot is handed out again";
    EXPECT_EQ(reused.Serialize()["mLayer"], 0);
    EXPECT_FALSE(reused.IsGrounded()) << "nothing under it";
}
