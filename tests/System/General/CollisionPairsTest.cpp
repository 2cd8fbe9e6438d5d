/*
 * Checks which collider pairs make contact and what the resulting manifolds and events contain.
 * Most tests build a small two-object world, move b into place, attach logs, step once, then
 * compare the logged events and the frame's manifolds with what is expected. Table-driven cases
 * cover touch limits, layer masks and enabled flags. The mesh tests compare against an independent
 * answer: the same triangles placed by glm, or a direct test of every triangle.
 */
#include "System/General/CollisionSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
std::string Id(const GameObject* o) { return std::to_string(o->GetID()); }

// A world with two objects a (made first) and b, built by the case, stepped once.
struct Pair
{
    // Must be declared before a and b: members are initialised in this order, and both objects are
    // placed in this world.
    CollisionWorld w;
    GameObject* a;
    GameObject* b;
    Pair() : a(w.Place("a", Vec3(0, 0, 0))), b(w.Place("b", Vec3(0, 0, 0))) {}
    void Move(GameObject* o, Vec3 position)
    {
        TransformOf(o).SetLocalPosition(position);
        // The collider task is run by hand after the transform changes, so a case can move an
        // object before its single step.
        w.collision.ColliderUpdateTask(o->GetID());
    }
    size_t Manifolds() { return w.collision.GetFrameCollisions()->size(); }
};

// The engine's Euler convention (degrees, Rz·Ry·Rx), scale first, then the position.
glm::mat4 Placement(Vec3 position, Vec3 degrees, Vec3 scale)
{
    // Each glm call multiplies on the right, so the calls stand in reverse: a point is scaled
    // first, then turned about x, y and z, and translated last.
    glm::mat4 m = glm::translate(glm::mat4(1), ToGlm(position));
    m = glm::rotate(m, glm::radians(degrees.z), glm::vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(degrees.y), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(degrees.x), glm::vec3(1, 0, 0));
    return glm::scale(m, ToGlm(scale));
}

Vec3 Apply(const glm::mat4& m, const Vec3& v)
{
    // The fourth component is 1 so that the translation part of the matrix applies to the point.
    const glm::vec4 p = m * glm::vec4(v.x, v.y, v.z, 1);
    return Vec3(p.x, p.y, p.z);
}

// A few triangles of all slopes around the origin, in the mesh's own units.
std::vector<PhysicalTriangleMesh> Bumps()
{
    std::vector<PhysicalTriangleMesh> records = Floor(1.5f, 0, 3);
    records.push_back(Record(Vec3(-0.5f, 0, -0.5f), Vec3(0, 0.6f, 0.2f), Vec3(0.5f, 0.1f, -0.4f)));
    records.push_back(Record(Vec3(0.2f, 0, 0.3f), Vec3(0.9f, 0.8f, 0.9f), Vec3(1.1f, 0.2f, 0.1f)));
    return records;
}

// Compares two sets of manifolds without regard to their order, since two worlds may list the same
// contacts differently. Each manifold is paired with the first unused one whose contact count,
// normal, depth and points agree within 2e-3.
void ExpectSameContacts(const CollisionSystem::FrameManifolds& got, const CollisionSystem::FrameManifolds& want)
{
    ASSERT_EQ(got.size(), want.size());
    // Two empty lists would compare equal and prove nothing, so at least one manifold is required.
    ASSERT_GT(want.size(), 0u);
    std::vector<bool> used(want.size(), false);
    for (const CollisionManifold& m : got)
    {
        const Collision& c = m.m_collision;
        bool matched = false;
        for (size_t j = 0; j < want.size() && !matched; ++j)
        {
            const Collision& o = want[j].m_collision;
            // Skipping entries already used keeps a manifold reported twice from matching the same
            // expected one twice.
            if (used[j] || o.contactCount != c.contactCount || (o.collisionNormal - c.collisionNormal).Length() > 2e-3f ||
                std::fabs(o.penetration - c.penetration) > 2e-3f)
                continue;
            bool points = true;
            for (unsigned k = 0; k < c.contactCount; ++k)
                points = points && (o.contacts[k].point - c.contacts[k].point).Length() < 2e-3f;
            // Points are compared index by index, so their order within a manifold does matter.
            // The entry is marked used only when all of them agree.
            matched = used[j] = points;
        }
        EXPECT_TRUE(matched) << "normal " << c.collisionNormal << " depth " << c.penetration << " point "
                             << c.contacts[0].point;
    }
}
}

// Touching is a contact for every kind but box against box, whose touch already gives 0.
TEST(CollisionPairs, ExactTouchAndJustApartPerKind)
{
    // Declared outside the loop because the cases capture it by reference and each world is given
    // the same mesh.
    auto floor = MakeMesh("FloorCol", Floor(3, 0));
    struct Case
    {
        const char* name;
        std::function<void(Pair&)> build;
        bool touches;
    };
    // The distances sit just either side of the touch limit. Two spheres of radius 1 meet at 2, so
    // 2 touches and 2.01 does not; a sphere of radius 1 and a capsule of radius 0.5 meet at 1.5,
    // hence 1.45 and 1.55. Capsule against capsule and mesh against mesh expect no contact even
    // though the shapes coincide.
    const Case cases[] = {
        {"spheres touching", [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddSphere(p.b, 1); p.Move(p.b, Vec3(2, 0, 0)); },
         true},
        {"spheres apart", [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddSphere(p.b, 1); p.Move(p.b, Vec3(2.01f, 0, 0)); },
         false},
        {"sphere touching a box",
         [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddBox(p.b, Vec3(2, 2, 2)); p.Move(p.b, Vec3(2, 0, 0)); }, true},
        {"sphere apart from a box",
         [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddBox(p.b, Vec3(2, 2, 2)); p.Move(p.b, Vec3(2.01f, 0, 0)); }, false},
        {"boxes touching", [](Pair& p) { p.w.AddBox(p.a, Vec3(2, 2, 2)); p.w.AddBox(p.b, Vec3(2, 2, 2)); p.Move(p.b, Vec3(2, 0, 0)); },
         false},
        {"boxes overlapping",
         [](Pair& p) { p.w.AddBox(p.a, Vec3(2, 2, 2)); p.w.AddBox(p.b, Vec3(2, 2, 2)); p.Move(p.b, Vec3(1.99f, 0, 0)); },
         true},
        {"sphere overlapping a capsule",
         [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddCapsule(p.b, 0.5f, 1); p.Move(p.b, Vec3(1.45f, 0, 0)); }, true},
        {"sphere apart from a capsule",
         [](Pair& p) { p.w.AddSphere(p.a, 1); p.w.AddCapsule(p.b, 0.5f, 1); p.Move(p.b, Vec3(1.55f, 0, 0)); }, false},
        {"box overlapping a capsule",
         [](Pair& p) { p.w.AddBox(p.a, Vec3(2, 2, 2)); p.w.AddCapsule(p.b, 0.5f, 1); p.Move(p.b, Vec3(1.45f, 0, 0)); },
         true},
        {"box apart from a capsule",
         [](Pair& p) { p.w.AddBox(p.a, Vec3(2, 2, 2)); p.w.AddCapsule(p.b, 0.5f, 1); p.Move(p.b, Vec3(1.6f, 0, 0)); },
         false},
        {"capsules overlapping", [](Pair& p) { p.w.AddCapsule(p.a, 1, 1); p.w.AddCapsule(p.b, 1, 1); }, false},
        {"sphere touching a mesh floor",
         [&](Pair& p) { p.w.AddMesh(p.a, *floor); p.w.AddSphere(p.b, 1); p.Move(p.b, Vec3(1, 1, -1)); }, true},
        {"sphere above a mesh floor",
         [&](Pair& p) { p.w.AddMesh(p.a, *floor); p.w.AddSphere(p.b, 1); p.Move(p.b, Vec3(1, 1.01f, -1)); }, false},
        {"meshes overlapping", [&](Pair& p) { p.w.AddMesh(p.a, *floor); p.w.AddMesh(p.b, *floor); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair p;
        c.build(p);
        // Attached before the step, because the enter event is sent during it.
        ContactLog atA(p.a);
        ASSERT_TRUE(p.w.Step());
        // Shows that the pair did reach the shape test, so a case without contact was turned down
        // there and not for want of a candidate.
        EXPECT_EQ(p.w.collision.GetCollisionPairs().mResults.size(), 1u) << "the proxies overlap either way";
        EXPECT_EQ(atA.lines, c.touches ? Lines{"enter " + Id(p.b)} : Lines{});
        EXPECT_EQ(p.Manifolds(), c.touches ? 1u : 0u);
    }
}

// The mask of the first collider's layer decides (of the mesh collider's, with a mesh);
// layers count modulo 32 on both sides.
TEST(CollisionPairs, OneLayerMaskDecidesAPair)
{
    struct Case
    {
        const char* name;
        unsigned layerA, layerB;
        unsigned maskA, maskB; // of layerA & 31 and layerB & 31
        bool mesh;             // a holds a mesh floor, b a sphere
        bool touches;
    };
    // Bit n of a mask stands for layer n: 0b10 detects layer 1 and 0b100 layer 2. In the wrapping
    // case 33 & 31 is 1 and 34 & 31 is 2, which makes it the same as "only a detects b".
    const Case cases[] = {
        {"a detects its own layer", 1, 1, 0b10, 0b10, false, true},
        {"a detects another layer only", 1, 1, 0b01, 0b01, false, false},
        {"only a detects b", 1, 2, 0b100, 0, false, true},
        {"only b detects a", 1, 2, 0, 0b10, false, false},
        {"layers past 31 wrap", 33, 34, 0b100, 0, false, true},
        {"the mesh detects the sphere", 1, 2, 0b100, 0, true, true},
        {"the sphere detects the mesh", 1, 2, 0, 0b10, true, false},
    };
    auto floor = MakeMesh("FloorCol", Floor(2, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair p;
        Collider* first;
        if (c.mesh)
        {
            first = &p.w.AddMesh(p.a, *floor);
            p.w.AddSphere(p.b, 1).SetLayer(static_cast<unsigned char>(c.layerB));
            // The sphere's centre is 0.5 above the floor with a radius of 1, so the shapes overlap
            // and only the masks can prevent a contact.
            p.Move(p.b, Vec3(1, 0.5f, -1));
        }
        else
        {
            first = &p.w.AddSphere(p.a, 1);
            p.w.AddSphere(p.b, 1).SetLayer(static_cast<unsigned char>(c.layerB));
            p.Move(p.b, Vec3(1.5f, 0, 0));
        }
        first->SetLayer(static_cast<unsigned char>(c.layerA));
        p.w.collision.SetLayerMask(0, 0);
        p.w.collision.SetLayerMask(c.layerA & 31, c.maskA);
        // When both layers are the same this overwrites the mask set just before, which is why
        // those rows give equal values for maskA and maskB.
        p.w.collision.SetLayerMask(c.layerB & 31, c.maskB);
        ContactLog atB(p.b);
        ASSERT_TRUE(p.w.Step());
        EXPECT_EQ(atB.lines, c.touches ? Lines{"enter " + Id(p.a)} : Lines{});
    }
}

// Only one collider's own enabled flag counts: b's, or the mesh collider's.
TEST(CollisionPairs, TheEnabledFilterLooksAtOneSide)
{
    struct Case
    {
        const char* name;
        bool mesh;         // a: a mesh floor (else a sphere); b: a box
        bool disableFirst; // else b's collider
        bool touches;
    };
    const Case cases[] = {
        {"a disabled sphere still meets a box", false, true, true},
        {"a disabled box meets nothing", false, false, false},
        {"a disabled mesh meets nothing", true, true, false},
        {"a disabled box still meets a mesh", true, false, true},
    };
    auto floor = MakeMesh("FloorCol", Floor(2, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Pair p;
        // The cast gives both branches of the conditional a common type; pointers to two different
        // collider classes would not convert to each other.
        Collider* first = c.mesh ? static_cast<Collider*>(&p.w.AddMesh(p.a, *floor)) : &p.w.AddSphere(p.a, 1);
        Collider& second = p.w.AddBox(p.b, Vec3(1, 1, 1));
        // Both placements overlap, leaving the flag to decide. The unit box reaches 0.05 below the
        // floor in the mesh case, and at 1.2 it is inside the 1.5 where it would just touch the
        // sphere.
        p.Move(p.b, c.mesh ? Vec3(1, 0.45f, -1) : Vec3(1.2f, 0, 0));
        (c.disableFirst ? first : &second)->SetIfEnabled(false);
        ContactLog atA(p.a);
        ASSERT_TRUE(p.w.Step());
        EXPECT_EQ(atA.lines, c.touches ? Lines{"enter " + Id(p.b)} : Lines{});
    }
}

// The solver reads a manifold's normal from body A to body B: a sphere-capsule manifold
// names the sphere first, its normal running from the sphere to the capsule.
TEST(CollisionPairs, SphereCapsuleManifoldsRunFromTheSphereToTheCapsule)
{
    // The capsule goes on a, the object made first, so that naming the sphere first cannot be a
    // mere result of creation order.
    Pair p;
    p.w.AddCapsule(p.a, 0.5f, 1);
    p.w.Add<Rigidbody>(p.a);
    p.w.AddSphere(p.b, 1);
    p.w.Add<Rigidbody>(p.b);
    p.Move(p.b, Vec3(1.2f, 0.3f, 0));
    ContactLog atCapsule(p.a), atSphere(p.b);
    ASSERT_TRUE(p.w.Step());
    ASSERT_EQ(p.Manifolds(), 1u);
    const CollisionManifold& m = (*p.w.collision.GetFrameCollisions())[0];
    EXPECT_EQ(m.keyA, p.b->GetID());
    EXPECT_EQ(m.keyB, p.a->GetID());
    EXPECT_EQ(m.bodyA, p.b->GetComponent<Rigidbody>());
    EXPECT_EQ(m.bodyB, p.a->GetComponent<Rigidbody>());
    // Multiplying two vectors gives their dot product here, so a positive value means that the
    // normal points from the sphere towards the capsule.
    const Vec3 sphereToCapsule = TransformOf(p.a).GetWorldPosition() - TransformOf(p.b).GetWorldPosition();
    EXPECT_GT(m.m_collision.collisionNormal * sphereToCapsule, 0);
    // The events keep their sides: the capsule hears the normal, the sphere its negation.
    ExpectNear(atCapsule.normals.at(0), m.m_collision.collisionNormal);
    ExpectNear(atSphere.normals.at(0), m.m_collision.collisionNormal * -1.0f);
}

// A mesh turned and scaled (2, 1, 3) meets each shape exactly as the same triangles placed
// in the world by glm do.
TEST(CollisionPairs, APlacedMeshMeetsShapesAsItsTrianglesInTheWorldDo)
{
    const Vec3 position(1, 2, 3), degrees(30, 45, 60), scale(2, 1, 3);
    const glm::mat4 place = Placement(position, degrees, scale);
    const std::vector<PhysicalTriangleMesh> local = Bumps();
    std::vector<PhysicalTriangleMesh> world;
    // The reference mesh has the placement baked into its vertices, so it can sit on an object at
    // the origin with no turn or scale.
    for (const PhysicalTriangleMesh& r : local)
        world.push_back(Record(Apply(place, r.triangle.vertices[0]), Apply(place, r.triangle.vertices[1]),
                               Apply(place, r.triangle.vertices[2])));
    auto placedMesh = MakeMesh("PlacedCol", local);
    auto worldMesh = MakeMesh("WorldCol", world);
    // Each shape touches several triangles; the capsule's core stays off them, where which
    // side of a triangle it is on rests on rounding.
    struct Case
    {
        const char* name;
        Vec3 onMesh; // the shape's centre in the mesh's units
        std::function<void(CollisionWorld&, GameObject*)> add;
    };
    const Case cases[] = {
        {"sphere", Vec3(0.1f, 0.15f, -0.2f), [](CollisionWorld& w, GameObject* o) { w.AddSphere(o, 0.6f); }},
        {"box", Vec3(0.1f, 0.15f, -0.2f), [](CollisionWorld& w, GameObject* o) { w.AddBox(o, Vec3(1.2f, 0.5f, 0.8f)); }},
        {"capsule", Vec3(-0.9f, 0.45f, 0.9f), [](CollisionWorld& w, GameObject* o) { w.AddCapsule(o, 0.3f, 0.4f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The worlds differ only in how the mesh is placed; the shape is added to both in the same
        // way.
        CollisionWorld placed, inWorld;
        GameObject* mesh = placed.Place("mesh", position, scale, degrees);
        // Settles first that the engine and glm agree on the matrix, so a later mismatch must come
        // from the collision code and not from the placement.
        ExpectNearGlm(TransformOf(mesh).GetTransformMatrix(), place, 1e-5f);
        placed.AddMesh(mesh, *placedMesh);
        inWorld.AddMesh(inWorld.Place("mesh", Vec3(0, 0, 0)), *worldMesh);
        for (CollisionWorld* w : {&placed, &inWorld})
        {
            // The centre is given in mesh units and mapped into the world, which keeps it at the
            // same spot on the mesh. The shape itself is unscaled and has a rotation of its own,
            // so its axes do not line up with those of the mesh.
            c.add(*w, w->Place("shape", Apply(place, c.onMesh), Vec3(1, 1, 1), Vec3(20, 10, 35)));
            ASSERT_TRUE(w->Step());
        }
        EXPECT_GE(inWorld.collision.GetFrameCollisions()->size(), 1u);
        ExpectSameContacts(*placed.collision.GetFrameCollisions(), *inWorld.collision.GetFrameCollisions());
    }
}

TEST(CollisionPairs, ABoxOnThreeTrianglesHasThreeManifoldsAndOneEnter)
{
    // Three triangles fan out from the corner (-1.5, -1.5) and cover a 3 by 3 square. The box
    // covers -1 to 1 on both axes and so lies over all three.
    auto ground = MakeMesh("GroundCol", {Record(Vec3(-1.5f, 0, -1.5f), Vec3(-1.5f, 0, 1.5f), Vec3(1.5f, 0, 1.5f)),
                                         Record(Vec3(-1.5f, 0, -1.5f), Vec3(1.5f, 0, 1.5f), Vec3(1.5f, 0, 0)),
                                         Record(Vec3(-1.5f, 0, -1.5f), Vec3(1.5f, 0, 0), Vec3(1.5f, 0, -1.5f))});
    Pair p;
    p.w.AddMesh(p.a, *ground);
    p.w.AddBox(p.b, Vec3(2, 2, 2));
    // The box has a half height of 1, so a centre at 0.95 sinks it 0.05 into the ground, the depth
    // expected of each manifold.
    p.Move(p.b, Vec3(0, 0.95f, 0));
    ContactLog atMesh(p.a), atBox(p.b);
    ASSERT_TRUE(p.w.Step());
    EXPECT_EQ(p.Manifolds(), 3u);
    for (const CollisionManifold& m : *p.w.collision.GetFrameCollisions())
    {
        // The box comes first in the manifold although the mesh is on a, the object made first.
        EXPECT_EQ(m.keyA, p.b->GetID());
        EXPECT_EQ(m.keyB, p.a->GetID());
        EXPECT_NEAR(m.m_collision.penetration, 0.05f, 1e-4f);
    }
    EXPECT_EQ(atMesh.lines, (Lines{"enter " + Id(p.b)}));
    EXPECT_EQ(atBox.lines, (Lines{"enter " + Id(p.a)}));
    // Contacts are kept per object pair and not per triangle: the three manifolds still leave just
    // two entries.
    EXPECT_EQ(p.w.collision.GetContacts().Size(), 2u);
}

// A sphere of radius 2 on a floor of unit cells reaches every triangle within its reach.
TEST(CollisionPairs, AMeshSphereTestVisitsEveryTriangleInReach)
{
    const std::vector<PhysicalTriangleMesh> cells = Floor(4, 0, 8);
    auto floor = MakeMesh("FloorCol", cells);
    // The centre is 1.5 above the floor, so the ball cuts it in a circle of radius sqrt(4 - 2.25),
    // about 1.32, which spreads over several unit cells.
    const Sphere ball(Vec3(0.3f, 1.5f, 0.2f), 2);
    unsigned inReach = 0;
    for (const PhysicalTriangleMesh& r : cells)
        inReach += r.triangle.GetCollision(ball).penetration >= 0;
    // Makes sure the ball really covers many triangles, so a search that stops at the nearest few
    // cannot pass.
    ASSERT_GT(inReach, 8u);
    Pair p;
    p.w.AddMesh(p.a, *floor);
    p.w.AddSphere(p.b, 2);
    p.Move(p.b, ball.center);
    ASSERT_TRUE(p.w.Step());
    EXPECT_EQ(p.Manifolds(), inReach);
}
