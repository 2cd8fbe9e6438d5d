/*
 * Builds small worlds of spheres, boxes, capsules and meshes and asks the collision system what a
 * ray hits, what a capsule touches and which objects a box overlaps. A test places its objects and
 * sets their triggers, layers and enabled state, then calls File or runs a Step so that pending
 * events are delivered before it asks. The answers are mostly reduced to lists of object IDs by
 * the Ids overloads and compared with the IDs of the placed objects. Hit positions and normals are
 * compared with a tolerance, against values worked out by hand or by glm.
 */
#include "System/General/CollisionSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/intersect.hpp>
#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// With every bit set, no layer is filtered out of a ray cast.
constexpr unsigned kAll = 0xFFFFFFFF;

// Keeps the order of the hits, so one comparison checks both which objects were hit and in what
// order.
std::vector<unsigned> Ids(const std::vector<RayCastHit>& hits)
{
    std::vector<unsigned> ids;
    for (const RayCastHit& hit : hits)
        ids.push_back(hit.GetHitObject().GetID());
    return ids;
}

std::vector<unsigned> Ids(const std::vector<OEGORef>& objects)
{
    std::vector<unsigned> ids;
    for (const OEGORef& o : objects)
        ids.push_back(o.GetID());
    return ids;
}

// A world with its proxies filed.
struct Scene : CollisionWorld
{
    Scene() : CollisionWorld(1) {}
    GameObject* Ball(Vec3 at, float radius = 1)
    {
        GameObject* o = Place("ball", at);
        AddSphere(o, radius);
        return o;
    }
    // Delivers the events pending since the objects were placed. A test that adds a ball later
    // calls this again before it casts the next ray.
    void File() { systemEvents.Update(); }
};
}

TEST(Ray, ConstructorsGiveAUnitDirectionAndTheLength)
{
    // From two points the length follows by itself: 8 - 3 = 5 along z.
    const Ray between(Vec3(1, 2, 3), Vec3(1, 2, 8), 7);
    ExpectNear(between.GetLine().direction, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(between.GetLine().length, 5);
    EXPECT_EQ(between.GetLayerMask(), 7);
    // The direction (0, 0, 2) is normalised before the distance is applied, so the end lies at z =
    // 3 + 5 = 8 and not at 3 + 2 * 5 = 13. The RayCast overload that takes a direction measures
    // differently, see the next test.
    const Ray along(Vec3(1, 2, 3), Vec3(0, 0, 2), 5, 3);
    ExpectNear(along.GetLine().end, Vec3(1, 2, 8));
    ExpectNear(along.GetLine().direction, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(along.GetLine().length, 5);
}

TEST(RayCast, NearestFirstUpToTheEnd)
{
    Scene s;
    // The far ball is made first, so hits returned in order of creation would fail the comparison.
    GameObject* far = s.Ball(Vec3(0, 0, 6));
    GameObject* near = s.Ball(Vec3(0, 0, 3));
    s.File();
    const auto both = s.collision.RayCast(Vec3(0, 0, 0), Vec3(0, 0, 10), kAll);
    EXPECT_EQ(Ids(both), (std::vector<unsigned>{near->GetID(), far->GetID()}));
    // The position is where the ray enters the surface: centre 3 minus radius 1 gives z = 2, and 6
    // - 1 gives 5 for the far ball.
    ExpectNear(both[0].GetCollidedPosition(), Vec3(0, 0, 2));
    ExpectNear(both[1].GetCollidedPosition(), Vec3(0, 0, 5));
    // The segment ends at z = 4, before the far ball's surface at 5.
    EXPECT_EQ(Ids(s.collision.RayCast(Vec3(0, 0, 0), Vec3(0, 0, 4), kAll)), (std::vector<unsigned>{near->GetID()}));
    // From start along a direction that is not normalised: to start + direction * distance.
    GameObject* beyond = s.Ball(Vec3(1, 2, 12), 0.5f);
    s.File();
    // The ball's surface begins at z = 11.5. Distance 5 reaches 3 + 2 * 5 = 13 and hits it, while
    // distance 4 stops at 3 + 2 * 4 = 11 and falls short.
    EXPECT_EQ(Ids(s.collision.RayCast(Vec3(1, 2, 3), Vec3(0, 0, 2), 5, kAll)), (std::vector<unsigned>{beyond->GetID()}));
    EXPECT_TRUE(s.collision.RayCast(Vec3(1, 2, 3), Vec3(0, 0, 2), 4, kAll).empty());
}

TEST(RayCast, TriggersMaskedLayersDisabledObjectsAndStartsInsideAreNotHit)
{
    Scene s;
    GameObject* trigger = s.Ball(Vec3(0, 0, 2), 0.5f);
    trigger->GetComponent<SphereCollider>()->SetTrigger(true);
    GameObject* layered = s.Ball(Vec3(0, 0, 4), 0.5f);
    layered->GetComponent<SphereCollider>()->SetLayer(3);
    GameObject* off = s.Ball(Vec3(0, 0, 6), 0.5f);
    off->SetIfEnabled(false);
    GameObject* wrapped = s.Ball(Vec3(0, 0, 8), 0.5f);
    wrapped->GetComponent<SphereCollider>()->SetLayer(33);
    // This box spans -1 to 1 on each axis, so the rays cast from the origin start inside it.
    GameObject* crate = s.Place("crate", Vec3(0, 0, 0));
    s.AddBox(crate, Vec3(2, 2, 2));
    GameObject* pill = s.Place("pill", Vec3(0, 0, 10));
    s.AddCapsule(pill, 0.5f, 1);
    s.File();
    const Vec3 from(0, 0, 0), to(0, 0, 20);
    EXPECT_EQ(Ids(s.collision.RayCast(from, to, kAll)),
              (std::vector<unsigned>{layered->GetID(), wrapped->GetID(), pill->GetID()}))
        << "no trigger, no disabled object, no box the ray starts in";
    // Layer 33 counts as layer 1.
    EXPECT_EQ(Ids(s.collision.RayCast(from, to, 1u << 3)), (std::vector<unsigned>{layered->GetID()}));
    EXPECT_EQ(Ids(s.collision.RayCast(from, to, 1u << 1)), (std::vector<unsigned>{wrapped->GetID()}));
    // The box from outside, through it.
    const auto across = s.collision.RayCast(Vec3(-5, 0, 0), Vec3(5, 0, 0), kAll);
    EXPECT_EQ(Ids(across), (std::vector<unsigned>{crate->GetID()}));
    // A box of size 2 has half extent 1, so the ray coming from x = -5 enters at x = -1.
    ExpectNear(across.at(0).GetCollidedPosition(), Vec3(-1, 0, 0));
}

// Rays meet a mesh's triangles from their front only, the plane nearest the start first,
// and mesh hits come before every other.
TEST(RayCast, MeshFloorsFromAboveAndBelow)
{
    Scene s;
    // Two floors in one mesh, at heights 0 and -1, give a downward ray two candidate triangles
    // planes apart.
    std::vector<PhysicalTriangleMesh> floors = Floor(2, 0);
    for (const PhysicalTriangleMesh& lower : Floor(2, -1))
        floors.push_back(lower);
    auto mesh = MakeMesh("StackCol", floors);
    GameObject* ground = s.Place("ground", Vec3(0, 0, 0));
    s.AddMesh(ground, *mesh);
    GameObject* ball = s.Ball(Vec3(0.5f, 2, 0.7f), 0.5f);
    s.File();
    const auto down = s.collision.RayCast(Vec3(0.5f, 5, 0.7f), Vec3(0.5f, -5, 0.7f), kAll);
    // The ball's top at y = 2.5 is nearer to the start at y = 5 than the floor is, yet the mesh
    // comes first. The ground is listed once, with its upper floor at y = 0.
    EXPECT_EQ(Ids(down), (std::vector<unsigned>{ground->GetID(), ball->GetID()}));
    ExpectNear(down[0].GetCollidedPosition(), Vec3(0.5f, 0, 0.7f));
    // The ray passes both floors from behind and stops at y = 1, below the ball's lowest point at
    // 1.5.
    EXPECT_EQ(Ids(s.collision.RayCast(Vec3(0.5f, -5, 0.7f), Vec3(0.5f, 1, 0.7f), kAll)), (std::vector<unsigned>{}));
    // A triangle counts only when the segment reaches it.
    EXPECT_EQ(Ids(s.collision.RayCast(Vec3(0.5f, 5, 0.7f), Vec3(0.5f, 0.1f, 0.7f), kAll)),
              (std::vector<unsigned>{ball->GetID()}));
}

// A turned mesh scaled (2, 1, 3) is hit where glm's ray-triangle test finds its triangle.
TEST(RayCast, APlacedMeshIsHitWhereGlmFindsItsTriangle)
{
    // The winding matters: (b - a) x (c - a) points along +y, so the upper side is the front
    // before the mesh is turned.
    const Vec3 a(-1, 0, -1), b(-1, 0, 1), c(1, 0, 1);
    auto mesh = MakeMesh("SlabCol", {Record(a, b, c)});
    const Vec3 position(2, 1, -1), degrees(20, 35, -15), scale(2, 1, 3);
    // The product is translation * Rz * Ry * Rx * scale, so a vertex is scaled first, then turned
    // about x, y and z, and moved last. Another order would put the reference triangle elsewhere
    // than the engine's.
    glm::mat4 place = glm::translate(glm::mat4(1), ToGlm(position));
    place = glm::rotate(place, glm::radians(degrees.z), glm::vec3(0, 0, 1));
    place = glm::rotate(place, glm::radians(degrees.y), glm::vec3(0, 1, 0));
    place = glm::rotate(place, glm::radians(degrees.x), glm::vec3(1, 0, 0));
    place = glm::scale(place, ToGlm(scale));
    glm::vec3 v[3];
    int k = 0;
    for (const Vec3& p : {a, b, c})
        v[k++] = glm::vec3(place * glm::vec4(ToGlm(p), 1));
    // Taken from the vertices after placing, so the uneven scale needs no separate correction of
    // the normal.
    const glm::vec3 normal = glm::normalize(glm::cross(v[1] - v[0], v[2] - v[0]));

    Scene s;
    GameObject* slab = s.Place("slab", position, scale, degrees);
    s.AddMesh(slab, *mesh);
    s.File();
    // The weights of each pair add up to less than 1 (0.5, 0.7 and 0.95), which keeps the target
    // inside the triangle, the last one close to an edge.
    for (const glm::vec2 bary : {glm::vec2(0.2f, 0.3f), glm::vec2(0.6f, 0.1f), glm::vec2(0.05f, 0.9f)})
    {
        const glm::vec3 target = v[0] + bary.x * (v[1] - v[0]) + bary.y * (v[2] - v[0]);
        // Four units out on the front side, then shifted by about 0.37 so that the ray meets the
        // plane at a slant. The shift is too small to bring the start behind the triangle.
        const glm::vec3 origin = target + 4.0f * normal + glm::vec3(0.3f, 0.2f, -0.1f);
        const glm::vec3 dir = glm::normalize(target - origin);
        glm::vec2 found;
        float distance = 0;
        ASSERT_TRUE(glm::intersectRayTriangle(origin, dir, v[0], v[1], v[2], found, distance));
        const glm::vec3 expected = origin + dir * distance;
        const Vec3 from(origin.x, origin.y, origin.z);
        // The target is at most about 4.4 away, so a length of 10 carries the ray well through the
        // triangle, and its end can serve as the start of the reversed ray.
        const Vec3 to = from + Vec3(dir.x, dir.y, dir.z) * 10.0f;
        const auto hits = s.collision.RayCast(from, to, kAll);
        ASSERT_EQ(Ids(hits), (std::vector<unsigned>{slab->GetID()}));
        ExpectNear(hits[0].GetCollidedPosition(), Vec3(expected.x, expected.y, expected.z), 1e-4f);
        EXPECT_TRUE(s.collision.RayCast(to, from, kAll).empty()) << "met from behind";
    }
}

// A mesh whose owner is scaled to nothing meets nothing, and a ray without length or
// direction nothing at all.
TEST(RayCast, VanishingScalesAndRaysOfNoLengthMeetNothing)
{
    Scene s;
    auto mesh = MakeMesh("FloorCol", Floor(2, 0));
    // Scale 0 on z flattens the floor to a line, leaving its triangles without area.
    GameObject* flat = s.Place("flat", Vec3(0, 0, 0), Vec3(1, 1, 0));
    s.AddMesh(flat, *mesh);
    GameObject* ball = s.Ball(Vec3(0, 0, 0), 0.5f);
    ContactLog atBall(ball);
    // The step stands in for File here and also shows that the ball, centred on the flattened
    // floor, gets no contact from it.
    ASSERT_TRUE(s.Step());
    EXPECT_TRUE(atBall.lines.empty());
    // The ray passes about 0.28 from the ball's axis, inside its radius of 0.5, so the empty
    // answer of the mesh is not due to a cast that failed as a whole.
    EXPECT_EQ(Ids(s.collision.RayCast(Vec3(0.2f, 5, 0.2f), Vec3(0.2f, -5, 0.2f), kAll)),
              (std::vector<unsigned>{ball->GetID()}));
    // The ball is named as the object to leave out, so only the flattened mesh could answer this
    // query and the next.
    EXPECT_TRUE(s.collision.GetCollision(MakeCapsule(0.5f, 0.5f, Vec3(0.5f, 0, 0.5f), Vec3(0, 1, 0)), ball->GetID(), 0)
                    .empty());
    EXPECT_TRUE(
        s.collision.GetCollisionWithGameObjects(AABB(Vec3(0.5f, 0, 0.5f), Vec3(0.2f, 0.2f, 0.2f)), ball->GetID()).empty());

    EXPECT_TRUE(s.collision.RayCast(Vec3(0, 0, 0), Vec3(0, 0, 0), kAll).empty());
    EXPECT_TRUE(s.collision.RayCast(Vec3(0, -2, 0), Vec3(0, -2, 5e-7f), kAll).empty());
    EXPECT_TRUE(s.collision.RayCast(Ray(Vec3(0, 2, 0), Vec3(0, 0, 0), 10, 255), kAll).empty());
    // With a zero direction the distance of 10 adds nothing: the end is the start again.
    EXPECT_TRUE(s.collision.RayCast(Vec3(0, 2, 0), Vec3(0, 0, 0), 10, kAll).empty());
}

TEST(CapsuleQuery, ContactsOfTheLayersItDetectsButItsOwn)
{
    Scene s;
    auto mesh = MakeMesh("FloorCol", Floor(3, 0));
    GameObject* self = s.Place("self", Vec3(0.5f, 0.9f, -0.5f));
    s.AddCapsule(self, 0.5f, 0.5f);
    s.AddSphere(self, 0.6f);
    GameObject* ground = s.Place("ground", Vec3(0, 0, 0));
    s.AddMesh(ground, *mesh);
    GameObject* both = s.Place("sphere and box", Vec3(1.2f, 1, -0.5f));
    s.AddSphere(both, 0.5f);
    s.AddBox(both, Vec3(0.8f, 0.8f, 0.8f));
    // It stands 0.8 away with radii adding up to 1, so it overlaps the query and yet adds nothing
    // to the counts below: capsules are not tested against capsules.
    GameObject* other = s.Place("other capsule", Vec3(-0.3f, 1, -0.5f));
    s.AddCapsule(other, 0.5f, 0.5f);
    // The ghost and the hidden ball are both 0.9 away with radii adding up to 1. They overlap the
    // query too, and are kept out by the trigger flag and the layer mask.
    GameObject* ghost = s.Ball(Vec3(0.5f, 1, 0.4f), 0.5f);
    ghost->GetComponent<SphereCollider>()->SetTrigger(true);
    GameObject* hidden = s.Ball(Vec3(0.5f, 1, -1.4f), 0.5f);
    hidden->GetComponent<SphereCollider>()->SetLayer(2);
    // Layer 0 detects layers 0 and 1 only.
    s.collision.SetLayerMask(0, 0b011);
    s.File();
    const Capsule query = self->GetComponent<CapsuleCollider>()->GetCapsule();

    // The floor once, and the object of two proxies twice over: sphere and box per proxy.
    const std::vector<Collision> contacts = s.collision.GetCollision(query, self->GetID(), 0);
    ASSERT_EQ(contacts.size(), 1u + 2 * 2);
    // Off the floor, the normal pushes the capsule up.
    unsigned up = 0;
    for (const Collision& c : contacts)
        up += (c.collisionNormal - Vec3(0, 1, 0)).Length() < 1e-4f;
    EXPECT_EQ(up, 1u);
    // A layer whose mask also admits layer 2; layers past 31 are layer 0.
    s.collision.SetLayerMask(1, 0b101);
    // Mask 0b101 admits layers 0 and 2, so the hidden ball joins the five contacts found before.
    EXPECT_EQ(s.collision.GetCollision(query, self->GetID(), 1).size(), 1u + 2 * 2 + 1);
    EXPECT_EQ(s.collision.GetCollision(query, self->GetID(), 40).size(), 5u);
    s.collision.SetLayerMask(1, 0);
    EXPECT_TRUE(s.collision.GetCollision(query, self->GetID(), 1).empty());
    // Without the self filter its own sphere comes in, its capsule never.
    EXPECT_EQ(s.collision.GetCollision(query, 0xFFFFFFFF, 0).size(), 5u + 2);
}

TEST(BoxQuery, ObjectsOverlappingTheBoxWhateverTheirLayers)
{
    Scene s;
    auto mesh = MakeMesh("FloorCol", Floor(3, 0));
    GameObject* ground = s.Place("ground", Vec3(0, 0, 0));
    s.AddMesh(ground, *mesh).SetLayer(9);
    GameObject* ball = s.Ball(Vec3(1, 0.5f, 0), 0.5f);
    ball->GetComponent<SphereCollider>()->SetLayer(31);
    GameObject* crate = s.Place("crate", Vec3(-1, 0.5f, 0), Vec3(1, 1, 1), Vec3(0, 45, 0));
    s.AddBox(crate, Vec3(1, 1, 1));
    GameObject* ghost = s.Ball(Vec3(0, 0.5f, 1), 0.5f);
    ghost->GetComponent<SphereCollider>()->SetTrigger(true);
    GameObject* pill = s.Place("pill", Vec3(0, 0.5f, -1));
    s.AddCapsule(pill, 0.5f, 0.5f);
    // Layer 0 now detects nothing, which would empty a capsule query made from it. The box query
    // must find its objects all the same.
    s.collision.SetLayerMask(0, 0);
    s.File();
    // The second vector holds half extents: the box reaches from y = -0.1 to 1.1 and so cuts the
    // floor at 0.
    const AABB area(Vec3(0, 0.5f, 0), Vec3(1.5f, 0.6f, 1.5f));
    std::vector<unsigned> found = Ids(s.collision.GetCollisionWithGameObjects(area, 0xFFFFFFFF));
    // The order of the answer is left open, so it is sorted. The expected list relies on IDs
    // growing in the order of placing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<unsigned>{ground->GetID(), ball->GetID(), crate->GetID()}));
    found = Ids(s.collision.GetCollisionWithGameObjects(area, ground->GetID()));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<unsigned>{ball->GetID(), crate->GetID()}));
    // Beside the floor's triangles, inside its proxy: the mesh is tested exactly.
    EXPECT_TRUE(s.collision.GetCollisionWithGameObjects(AABB(Vec3(3.15f, 0, 3.15f), Vec3(0.05f, 0.05f, 0.05f)), 0xFFFFFFFF)
                    .empty());
}
