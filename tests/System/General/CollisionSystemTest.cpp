/*
 * Drives the collision system through a small world: colliders are added to placed objects, queued
 * events file them as leaves, and the tests read the resulting proxies, pairs, contacts and debug
 * drawing. Each collider has one leaf, in the static or the dynamic tree, under a key made of its
 * object's id and the bits of its kind. Order matters throughout: a collider has no leaf until the
 * system events are updated, and a leaf follows its object only at a refresh or a step. The layer
 * tests need no world and run a bare system on JSON settings.
 */
#include "System/General/CollisionSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The top two bits of a key hold the collider's kind and the others the object's id; a sphere has
// neither bit, so its key is the bare id. Object 5 would have the keys 5, 0x40000005, 0x80000005
// and 0xC0000005, which also sort in that order.
constexpr unsigned kBoxBit = 0x40000000u, kCapsuleBit = 0x80000000u, kMeshBit = 0xC0000000u;

// The object box a leaf was given: the tree keeps it 1.1 times as large.
AABB Unfattened(const DynamicAabbTree::Node* leaf)
{
    // The division gives the object's box back up to rounding, so results are compared with a
    // tolerance. The half extents hold only for a leaf stored with its margin; the centre is the
    // same with or without one.
    return AABB(leaf->mAabb.center, leaf->mAabb.halfExtents / 1.1f);
}
}

TEST(CollisionProxies, EachKindHasItsKeyAndStaticOnesTheirOwnTree)
{
    CollisionWorld w;
    auto floorMesh = MakeMesh("FloorCol", Floor(1, 0));
    GameObject* o = w.Place("all four", Vec3(0, 0, 0));
    w.AddSphere(o, 1);
    w.AddBox(o, Vec3(2, 2, 2));
    w.AddCapsule(o, 0.5f, 1);
    w.AddMesh(o, *floorMesh);
    GameObject* wall = w.Place("wall", Vec3(0.5f, 0, 0));
    // The flag has to be set before the events are updated, because the tree is chosen when the
    // leaf is made.
    w.AddBox(wall, Vec3(1, 1, 1)).SetStatic(true);
    GameObject* rock = w.Place("rock", Vec3(-0.5f, 0, 0));
    w.AddSphere(rock, 1).SetStatic(true);
    w.systemEvents.Update();

    const unsigned id = o->GetID();
    // The expected lists are in ascending key order, not in the order of creation: the rock was
    // placed after the wall, yet its sphere key comes first because it has no high bit.
    EXPECT_EQ(w.collision.GetDynamicProxies().Keys(),
              (std::vector<unsigned>{id, kBoxBit | id, kCapsuleBit | id, kMeshBit | id}));
    EXPECT_EQ(w.collision.GetStaticProxies().Keys(), (std::vector<unsigned>{rock->GetID(), kBoxBit | wall->GetID()}));
    // Each leaf is the key's and holds the shape's box.
    const DynamicAabbTree::Node* box = w.collision.GetDynamicProxies().Find(kBoxBit | id);
    // A fatal check, since the next lines read through the pointer.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->mKey, kBoxBit | id);
    // AddBox takes whole edge lengths, so 2 gives a half extent of 1. AddCapsule takes the radius
    // and half the length of the axis, so along y the box reaches 0.5 + 1 = 1.5.
    ExpectNear(Unfattened(box).halfExtents, Vec3(1, 1, 1));
    ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(kCapsuleBit | id)).halfExtents, Vec3(0.5f, 1.5f, 0.5f));

    // Every static collider overlaps every other and the moving ones: only the latter pair.
    ASSERT_TRUE(w.Step());
    // The pairs hold proxy keys, so each side can be looked up directly in the static tree.
    for (const auto& [first, second] : w.collision.GetCollisionPairs().mResults)
        EXPECT_FALSE(w.collision.GetStaticProxies().Contains(first) && w.collision.GetStaticProxies().Contains(second))
            << first << " " << second;
    // The four moving colliders make 4 * 3 / 2 = 6 pairs among themselves, although they share one
    // object, and each of the two static ones meets all four. A static pair of wall and rock would
    // make it 15.
    EXPECT_EQ(w.collision.GetCollisionPairs().mResults.size(), 6u + 2 * 4);

    // Removing the box takes its proxy only.
    o->RemoveComponent<BoxCollider>();
    // The leaf goes when the removal's event is delivered, so the keys are read only after this
    // update.
    w.systemEvents.Update();
    EXPECT_EQ(w.collision.GetDynamicProxies().Keys(), (std::vector<unsigned>{id, kCapsuleBit | id, kMeshBit | id}));
    wall->RemoveComponent<BoxCollider>();
    w.systemEvents.Update();
    EXPECT_EQ(w.collision.GetStaticProxies().Keys(), (std::vector<unsigned>{rock->GetID()}));
}

// The broad phase is rebuilt from the pools as they stand: what events missed is mended.
TEST(CollisionProxies, InitializeSystemFilesEveryAliveColliderAsItStands)
{
    CollisionWorld w;
    GameObject* off = w.Place("disabled collider", Vec3(0, 0, 0));
    // Disabled before its creation event is delivered, so the leaf is made for a collider that is
    // already off.
    w.AddSphere(off, 1).SetIfEnabled(false);
    GameObject* forced = w.Place("forced", Vec3(5, 0, 0));
    w.AddSphere(forced, 1);
    GameObject* quiet = w.Place("made without an event", Vec3(9, 0, 0));
    // ForceCreate makes the component in its pool without queueing an event, and EnterComponent
    // ties it to its owner. Only a rebuild from the pool can find it.
    auto* made = static_cast<SphereCollider*>(w.factory.GetFactory<SphereCollider>()->ForceCreate(quiet));
    quiet->EnterComponent(made);
    GameObject* moved = w.Place("static now", Vec3(-5, 0, 0));
    w.AddBox(moved, Vec3(1, 1, 1));
    w.systemEvents.Update();
    EXPECT_TRUE(w.collision.GetDynamicProxies().Contains(off->GetID())) << "disabled but alive";
    EXPECT_FALSE(w.collision.GetDynamicProxies().Contains(quiet->GetID()));

    // A forced destroy tells nobody, and the static flag is read when a leaf is made.
    w.factory.GetFactory<SphereCollider>()->ForceDestroy(forced->GetComponent<SphereCollider>()->GetID());
    // The box already has a leaf in the dynamic tree, and changing the flag does not move it.
    moved->GetComponent<BoxCollider>()->SetStatic(true);
    // This update shows that nothing was queued by either change: both outdated leaves are still
    // in the dynamic tree afterwards.
    w.systemEvents.Update();
    EXPECT_TRUE(w.collision.GetDynamicProxies().Contains(forced->GetID()));
    EXPECT_TRUE(w.collision.GetDynamicProxies().Contains(kBoxBit | moved->GetID()));

    // The level event sets off the rebuild. It drops the leaf of the destroyed sphere, adds the
    // one made without an event and files the box by its present flag.
    w.systemEvents.QueueEvent<LevelLoadedEvent>();
    w.systemEvents.Update();
    EXPECT_EQ(w.collision.GetDynamicProxies().Keys(), (std::vector<unsigned>{off->GetID(), quiet->GetID()}));
    EXPECT_EQ(w.collision.GetStaticProxies().Keys(), (std::vector<unsigned>{kBoxBit | moved->GetID()}));
    // The refresh keeps the disabled one's leaf with its collider.
    TransformOf(off).SetLocalPosition(Vec3(0, 3, 0));
    // ParallelUpdate is given a matrix that is already up to date; the tests of ColliderUpdateTask
    // below go without this call.
    TransformOf(off).UpdateMatrix();
    w.collision.ParallelUpdate();
    EXPECT_TRUE(w.collision.IfDone());
    ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(off->GetID())).center, Vec3(0, 3, 0));
}

// A mesh without collision triangles (a name without "Col", or no triangles at all) is no
// mesh: the collider holds a unit box and collides with nothing until a real one comes.
TEST(CollisionProxies, MeshCollidersWithoutTrianglesHoldAUnitBoxAndMeetNothing)
{
    const auto room = MakeMesh("Room", Floor(4, 0));
    const auto empty = MakeMesh("EmptyCol", {});
    const auto floor = MakeMesh("FloorCol", Floor(4, 0));
    // Both must lack a triangle tree, or the cases below would run on a real collision mesh. The
    // room has the same triangles as the floor, so only its name makes the difference.
    ASSERT_FALSE(room->GetTriangles().HasTree());
    ASSERT_FALSE(empty->GetTriangles().HasTree());
    struct Case
    {
        const char* name;
        const Mesh* mesh;
    };
    for (const Case& c : {Case{"no mesh", nullptr}, Case{"emptied for its name", room.get()},
                          Case{"no triangles", empty.get()}})
    {
        SCOPED_TRACE(c.name);
        CollisionWorld w;
        // The ground is moved to x = 3 and scaled by 2, so a unit box taken through its matrix can
        // be told from one left as it is at the origin.
        GameObject* ground = w.Place("ground", Vec3(3, 0, 0), Vec3(2, 2, 2));
        // The mesh is swapped before the creation event is delivered, so the leaf is made from the
        // case's mesh and never from the floor.
        w.AddMesh(ground, *floor).SetMesh(c.mesh);
        // With radius 1 and its centre at height 0.5 the ball overlaps the unit box and would also
        // cut the real floor. The silence below therefore comes from the missing triangles and not
        // from distance.
        GameObject* ball = w.Place("ball", Vec3(3, 0.5f, 0));
        w.AddSphere(ball, 1);
        w.systemEvents.Update();
        const unsigned key = kMeshBit | ground->GetID();
        // At creation the unit box goes through the owner's matrix.
        ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).center, Vec3(3, 0, 0));
        ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).halfExtents, Vec3(2, 2, 2));

        ContactLog log(ball);
        ASSERT_TRUE(w.Step());
        EXPECT_TRUE(log.Take().empty());
        EXPECT_EQ(w.collision.GetFrameCollisions()->size(), 0u);
        // The ray passes through ball and ground alike, and with every mask bit set no layer can
        // hide the ground.
        EXPECT_TRUE(w.collision.RayCast(Vec3(3, 5, 0), Vec3(3, -5, 0), 0xFFFFFFFF).size() == 1) << "the ball only";
        // The capsule lies within the ball, so the result is empty only if the id passed in leaves
        // the ball out and the ground gives no contact.
        EXPECT_TRUE(w.collision.GetCollision(MakeCapsule(0.5f, 0.5f, Vec3(3, 0, 0), Vec3(0, 1, 0)), ball->GetID(), 0)
                        .empty());
        EXPECT_TRUE(w.collision.GetCollisionWithGameObjects(AABB(Vec3(3, 0, 0), Vec3(0.5f, 0.5f, 0.5f)), ball->GetID())
                        .empty());

        // Rebuilt: the unit box as it is, not moved; the refreshes leave it.
        w.collision.InitializeSystem();
        ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).center, Vec3(0, 0, 0));
        // Both refresh routes are tried, the one over all colliders and the one for a single
        // object. Neither may move the box to the ground's x = 3.
        w.collision.ParallelUpdate();
        w.collision.ColliderUpdateTask(ground->GetID());
        ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).center, Vec3(0, 0, 0));

        // A collision mesh arrives: the refreshes give it its bounds, and the ball its contact.
        ground->GetComponent<MeshCollider>()->SetMesh(floor.get());
        w.collision.ColliderUpdateTask(ground->GetID());
        ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).center, Vec3(3, 0, 0), 1e-3f);
        ASSERT_TRUE(w.Step());
        // A single enter line and nothing else: the earlier step made no contact, so the pair
        // begins here.
        EXPECT_EQ(log.Take(), (Lines{"enter " + std::to_string(ground->GetID())}));
    }
}

// The physics step's refresh moves every collider of its object, and an edit reported from
// outside waits for the next step; leaves move only once they leave their margin.
TEST(CollisionProxies, RefreshesMoveEveryColliderOfTheObject)
{
    CollisionWorld w;
    auto floor = MakeMesh("FloorCol", Floor(1, 0));
    GameObject* o = w.Place("o", Vec3(0, 0, 0));
    w.AddSphere(o, 1);
    w.AddBox(o, Vec3(1, 1, 1));
    w.AddCapsule(o, 0.5f, 1);
    w.AddMesh(o, *floor);
    w.systemEvents.Update();
    const unsigned id = o->GetID();
    const std::vector<unsigned> keys = {id, kBoxBit | id, kCapsuleBit | id, kMeshBit | id};
    auto centres = [&](Vec3 expected) {
        for (unsigned key : keys)
            ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(key)).center, expected, 1e-4f);
    };
    TransformOf(o).SetLocalPosition(Vec3(10, 0, 0));
    // The task takes the object's id, not a proxy key, and has to reach all four leaves. No
    // UpdateMatrix call comes before it, so the new position must get to the colliders through the
    // task itself.
    w.collision.ColliderUpdateTask(id);
    centres(Vec3(10, 0, 0));
    // The collider's own world shape has to follow as well as its leaf, since the two are held
    // apart.
    ExpectNear(o->GetComponent<BoxCollider>()->GetOBB().position, Vec3(10, 0, 0));

    // The sphere's leaf has a margin of 0.1 (half extent 1.1 around radius 1), so a move of 0.01
    // must leave both the node and its stored box alone. A new node would show as a changed
    // pointer.
    const DynamicAabbTree::Node* kept = w.collision.GetDynamicProxies().Find(id);
    TransformOf(o).SetLocalPosition(Vec3(10.01f, 0, 0));
    w.collision.ColliderUpdateTask(id);
    EXPECT_EQ(w.collision.GetDynamicProxies().Find(id), kept) << "within the margin the leaf stays";
    ExpectNear(Unfattened(kept).center, Vec3(10, 0, 0));

    TransformOf(o).SetLocalPosition(Vec3(-10, 0, 0));
    TransformOf(o).UpdateMatrix();
    TransformEditEvent edit(o);
    // The handler moves the shape at once, but the leaf stays at x = 10 until the step. Until then
    // box queries still go by the old place.
    w.collision.ListenTransformEdit(&edit);
    ExpectNear(o->GetComponent<SphereCollider>()->GetSphere().center, Vec3(-10, 0, 0));
    ExpectNear(Unfattened(w.collision.GetDynamicProxies().Find(id)).center, Vec3(10, 0, 0));
    ASSERT_TRUE(w.Step());
    centres(Vec3(-10, 0, 0));
    // An id outside the pool, or a dead object, moves nothing.
    w.collision.ColliderUpdateTask(5000);
    // Only one object was placed, so the id after it belongs to nothing alive.
    w.collision.ColliderUpdateTask(id + 1);
    centres(Vec3(-10, 0, 0));
}

// The statements run in a child process, so each builds its own world there and this process
// survives. 0x99999 is the first id refused, and the check has to hold for creation and
// destruction events alike.
TEST(CollisionProxies, ObjectIdsFromTheKeyLimitOnAreABrokenInvariant)
{
    EXPECT_DEATH(
        {
            CollisionWorld w(0);
            w.systemEvents.QueueEvent<ComponentCreatedEvent<SphereCollider>>(OERef<SphereCollider>(0), 0x99999u);
            w.systemEvents.Update();
        },
        "index < 0x99999");
    EXPECT_DEATH(
        {
            CollisionWorld w(0);
            w.systemEvents.QueueEvent<ComponentDestroyedEvent<MeshCollider>>(OERef<MeshCollider>(0), 0x99999u);
            w.systemEvents.Update();
        },
        "index < 0x99999");
}

// A capsule added and removed before the events came is no broken invariant: both pass.
TEST(CollisionProxies, AColliderGoneBeforeItsCreationEventGetsNoLeaf)
{
    CollisionWorld w;
    GameObject* o = w.Place("brief", Vec3(0, 0, 0));
    w.AddCapsule(o, 1, 1);
    o->RemoveComponent<CapsuleCollider>();
    // One update delivers the creation and the destruction together. The collider is already gone,
    // so the first makes no leaf and the second must accept that there is none to remove.
    w.systemEvents.Update();
    EXPECT_EQ(w.collision.GetDynamicProxies().Size(), 0u);
}

TEST(CollisionLayers, SettingsSectionsGiveTheirLayersOrOneDefaultLayer)
{
    struct Case
    {
        const char* name;
        const char* section;
        unsigned count;
        std::vector<unsigned> masks; // layers 0, 1, 2
        std::vector<std::string> names;
        const char* line; // empty: nothing printed
    };
    // Each fault ends with one layer named "Default" that has all 32 bits set. A section without
    // "NumberOfLayers" is no fault: it gives the same layer but prints nothing.
    const Case cases[] = {
        {"two layers", R"({"NumberOfLayers": 2, "Layer0": 4294967295, "LayerName0": "All", "Layer1": 1,
                          "LayerName1": "Walls"})",
         2, {0xFFFFFFFF, 1, 0}, {"All", "Walls"}, ""},
        // The names read before the fault stay, layer 0 goes back to "Default".
        {"a missing name", R"({"NumberOfLayers": 3, "Layer0": 7, "LayerName0": "A", "Layer1": 5,
                              "LayerName1": "B", "Layer2": 9})",
         1, {0xFFFFFFFF, 5, 9}, {"Default", "B"}, "\"LayerName2\" is not a name in Data\\Systems.sysdat"},
        {"more than 32 layers", R"({"NumberOfLayers": 33})", 1, {0xFFFFFFFF, 0, 0}, {"Default", ""},
         "\"NumberOfLayers\" 33 is not 1 to 32 in Data\\Systems.sysdat"},
        {"no layers", R"({"NumberOfLayers": 0})", 1, {0xFFFFFFFF, 0, 0}, {"Default", ""},
         "\"NumberOfLayers\" 0 is not 1 to 32"},
        {"a count of text", R"({"NumberOfLayers": "2"})", 1, {0xFFFFFFFF, 0, 0}, {"Default", ""},
         "\"NumberOfLayers\" \"2\" is not 1 to 32"},
        {"a negative mask", R"({"NumberOfLayers": 1, "Layer0": -1, "LayerName0": "A"})", 1, {0xFFFFFFFF, 0, 0},
         {"Default", ""}, "\"Layer0\" is not a layer mask"},
        {"a name of a number", R"({"NumberOfLayers": 1, "Layer0": 3, "LayerName0": 3})", 1, {0xFFFFFFFF, 0, 0},
         {"Default", ""}, "\"LayerName0\" is not a name"},
        {"no section", R"({"Tags": {}})", 1, {0xFFFFFFFF, 0, 0}, {"Default", ""}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh system for each case, so no mask or name read by an earlier one can remain.
        CollisionSystem collision;
        testing::internal::CaptureStdout();
        collision.DeserializeSystem(json::parse(c.section));
        const std::string out = testing::internal::GetCapturedStdout();
        if (*c.line)
        {
            // A result of 0 means that the text starts with this prefix. With the count of line
            // ends below, it allows exactly one report for each fault.
            EXPECT_EQ(out.rfind("Settings : the collision layers dropped: ", 0), 0u) << out;
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
            EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        }
        else
            EXPECT_EQ(out, "");
        EXPECT_EQ(collision.GetLayerCount(), c.count);
        // Entries past the layer count are compared too. After the missing name the count is back
        // to 1, yet the masks 5 and 9 stay, because "Layer2" was read before its name was found
        // missing.
        for (unsigned i = 0; i < c.masks.size(); ++i)
            EXPECT_EQ(collision.GetLayers()[i], c.masks[i]) << "layer " << i;
        for (unsigned i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(collision.GetLayerNames()[i], c.names[i]) << "layer " << i;
    }
}

TEST(CollisionLayers, OnlyTheLayersInUseAreWrittenAndIndicesPast31AreRefused)
{
    CollisionSystem collision;
    for (unsigned i = 1; i < CollisionSystem::kMaxLayers; ++i)
        EXPECT_EQ(collision.GetLayers()[i], 0u) << "layer " << i << " detects nothing at first";
    collision.SetLayerCount(2);
    collision.SetLayerMask(1, 6);
    collision.SetLayerName(1, "Props");
    // Layer 2 is past the count of 2 but below the maximum, so both calls are accepted; the layer
    // is just not written out.
    collision.SetLayerMask(2, 9);
    collision.SetLayerName(2, "Unused");
    json written;
    collision.SerializeSystem(written);
    EXPECT_EQ(written, json::parse(R"({"NumberOfLayers": 2, "Layer0": 4294967295, "LayerName0": "Default",
                                       "Layer1": 6, "LayerName1": "Props"})"));
    CollisionSystem read;
    read.DeserializeSystem(written);
    EXPECT_EQ(read.GetLayers()[1], 6u);
    EXPECT_EQ(read.GetLayerNames()[1], "Props");

    // A count may be 32 but an index may not: the indices end at 31. The refused calls change
    // nothing, so the count is still 2 afterwards.
    EXPECT_THROW(collision.SetLayerCount(33), std::out_of_range);
    EXPECT_THROW(collision.SetLayerMask(32, 1), std::out_of_range);
    EXPECT_THROW(collision.SetLayerName(40, "x"), std::out_of_range);
    EXPECT_EQ(collision.GetLayerCount(), 2u);
    collision.SetLayerCount(32);
    EXPECT_EQ(collision.GetLayerCount(), 32u);
}

TEST(CollisionDebugDraw, EnabledCollidersTheirContactsAndTheQueryMarks)
{
    CollisionWorld w;
    // One triangle gives exactly three green lines. Its winding makes the normal (0, 0, 1) x (1,
    // 0, 0) = (0, 1, 0), so the yellow normal line below points up, from height 10 to 11.
    auto floor = MakeMesh("FloorCol", {Record(Vec3(0, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0))});
    GameObject* ball = w.Place("ball", Vec3(0, 0, 0));
    w.AddSphere(ball, 1);
    // The crate begins at x = 0.5 and the ball ends at x = 1, so these two touch. The other
    // objects stand too far apart, which leaves one contact in the frame.
    GameObject* crate = w.Place("crate", Vec3(1.5f, 0, 0));
    w.AddBox(crate, Vec3(2, 2, 2));
    GameObject* pill = w.Place("pill", Vec3(0, 5, 0));
    w.AddCapsule(pill, 0.5f, 1);
    GameObject* ground = w.Place("ground", Vec3(0, 10, 0));
    w.AddMesh(ground, *floor);
    GameObject* hidden = w.Place("hidden", Vec3(0, 20, 0));
    w.AddSphere(hidden, 1).SetIfEnabled(false);
    ASSERT_TRUE(w.Step());
    ASSERT_EQ(w.collision.GetFrameCollisions()->size(), 1u);
    const CollisionManifold& contact = (*w.collision.GetFrameCollisions())[0];
    const Vec3 point = contact.m_collision.contacts[0].point;

    // A capsule on the mesh leaves a marker and a normal line.
    ASSERT_EQ(w.collision.GetCollision(MakeCapsule(0.5f, 0.5f, Vec3(0.25f, 10.9f, 0.25f), Vec3(0, 1, 0)),
                                       pill->GetID(), 0)
                  .size(),
              1u);
    // The query capsule's lower end is at 10.9 - 0.5 - 0.5 = 9.9, just under the triangle at
    // height 10, so the mark lies at (0.25, 10, 0.25). It is kept from the query until this draw.
    DebugRecorder drawn;
    w.collision.DebugDraw(&drawn);
    const std::string green = " colour 0 1 0";
    const std::string all = " step 12" + green + " angle 360 planes 111";
    // The order is part of the check: lines, then the cube, then the circles. The capsule shows as
    // two circles at 5 + 1 and 5 - 1, and the disabled sphere does not appear at all.
    const Lines expected = {
        "line 0.25 10 0.25 > 0.25 11 0.25 colour 1 1 0",
        "line 0 10 0 > 0 10 1" + green,
        "line 0 10 1 > 1 10 0" + green,
        "line 1 10 0 > 0 10 0" + green,
        "line " + DebugRecorder::Text(point) + " > " + DebugRecorder::Text(point + contact.m_collision.collisionNormal) +
            " colour 0 0 1",
        "cube 8 from " + DebugRecorder::Text(crate->GetComponent<BoxCollider>()->GetOBB().GetEdgePoints()[0]) + green,
        "circle 0.25 10 0.25 r 0.1 step 12 colour 1 1 0 angle 360 planes 111",
        "circle 0 0 0 r 1" + all,
        "circle 0 6 0 r 0.5" + all,
        "circle 0 4 0 r 0.5" + all,
        "circle " + DebugRecorder::Text(point) + " r 0.06125 step 12 colour 0 0 1 angle 360 planes 111",
    };
    EXPECT_EQ(drawn.Queued(), expected);

    // Both trees' boxes: every node, or only the leaves.
    DebugRecorder trees;
    // Five colliders have leaves, the disabled one included. A tree with 5 leaves has 2 * 5 - 1 =
    // 9 nodes, and the static tree is empty and adds none.
    w.collision.DebugDrawOctree(&trees, -2);
    EXPECT_EQ(trees.Count(), 5u);
    trees.Clear();
    w.collision.DebugDrawOctree(&trees, -1);
    ASSERT_EQ(trees.Count(), 9u);
    EXPECT_NE(trees.Queued()[0].find("colour 0.75 0.75 0"), std::string::npos);
}
