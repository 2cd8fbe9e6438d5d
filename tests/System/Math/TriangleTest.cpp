/*
 * Checks contacts, line hits and point tests of a triangle in two ways. Small cases on one right
 * triangle have answers that can be worked out by hand, while seeded random cases are compared
 * with slower independent calculations: dense sampling for spheres and a separating-axis test for
 * boxes. The random loops drop slivers and near-touching pairs, where rounding could tip either
 * side of the comparison. A miss is expected as zero contacts with a penetration of -FLT_MAX.
 */
#include "System/Math/Triangle.h"

#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Line.h"
#include "System/Math/Sphere.h"

#include "Support/MathSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The order of the corners matters: the face normal points along (b - a) ^ (c - a), so swapping
// two corners flips it.
Triangle Make(Vec3 a, Vec3 b, Vec3 c)
{
    Triangle t;
    t.ConstructTriangle(a, b, c);
    return t;
}

// Shared by the hand-worked tests. It lies in z = 0 with its normal along +z, legs of length 1 on
// the x and y axes, and the line x + y = 1 as its long side, so a point with z = 0 is inside when
// x >= 0, y >= 0 and x + y <= 1.
const Triangle Unit = Make({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
}

TEST(Triangle, Planes)
{
    ExpectNear(Unit.facePlane.normal, {0, 0, 1});
    EXPECT_NEAR(Unit.facePlane.d, 0, 1e-6f);
    // Edge i runs from vertex i to the next one, and its plane faces out of the triangle: edge
    // direction ^ face normal. For edge 1 that is (-1, 1, 0) ^ (0, 0, 1) = (1, 1, 0) before
    // scaling, and d is the normal times a point on the edge, 1 / sqrt(2) = 0.7071 for (1, 0, 0).
    ExpectNear(Unit.edgePlanes[0].normal, {0, -1, 0});
    EXPECT_NEAR(Unit.edgePlanes[0].d, 0, 1e-6f);
    ExpectNear(Unit.edgePlanes[1].normal, Vec3(1, 1, 0).Unit());
    EXPECT_NEAR(Unit.edgePlanes[1].d, 0.7071068f, 1e-5f);
    ExpectNear(Unit.edgePlanes[2].normal, {-1, 0, 0});
    EXPECT_NEAR(Unit.edgePlanes[2].d, 0, 1e-6f);
    EXPECT_EQ(Unit.CheckCollision(Unit), 1);
}

TEST(Triangle, PointOnTriangle)
{
    struct Case
    {
        Vec3 p;
        float eps;
        bool on;
    };
    // The tolerance counts both off the plane and past the edges. A height of 0.0005 passes with
    // 0.001 and 0.002 does not; (0.6, 0.6, 0) lies 0.2 / sqrt(2) = 0.141 beyond the long side, so
    // it fails with 0.001 but passes with 0.25. A corner itself counts as on the triangle.
    const Case cases[] = {
        {{0.25f, 0.25f, 0.0005f}, 0.001f, true}, {{0.25f, 0.25f, 0.002f}, 0.001f, false},
        {{0.6f, 0.6f, 0}, 0.001f, false},        {{0.6f, 0.6f, 0}, 0.25f, true},
        {{1, 0, 0}, 0.001f, true},               {{-0.1f, 0.5f, 0}, 0.001f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unit.CheckCollision(c.p, c.eps), c.on) << c.p;
    // Two equal corners leave no area and no usable normal. The answer must be false even though
    // the point lies on the segment that remains.
    EXPECT_FALSE(Make({0, 0, 0}, {0, 0, 0}, {0, 1, 0}).CheckCollision(Vec3(0, 0.5f, 0), 0.1f));
    // Triangles in the planes x = 0 and y = 0 use the other projections.
    const Triangle yz = Make({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_TRUE(yz.CheckCollision(Vec3(0, 0.25f, 0.25f), 0.001f));
    EXPECT_FALSE(yz.CheckCollision(Vec3(0, 0.75f, 0.75f), 0.001f));
    const Triangle xz = Make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_TRUE(xz.CheckCollision(Vec3(0.25f, 0, 0.25f), 0.001f));
    EXPECT_FALSE(xz.CheckCollision(Vec3(0.75f, 0, 0.75f), 0.001f));
}

TEST(Triangle, SphereContacts)
{
    struct Case
    {
        Vec3 centre;
        Vec3 point, normal;
        float penetration;
    };
    // The spheres have radius 1, so the penetration is 1 minus the distance to the nearest point,
    // and the normal runs from the centre towards that point. The rows reach the face from both
    // sides, a corner, a leg and the long side: from (1, 1, 0) the nearest point is (0.5, 0.5, 0)
    // at 0.7071, leaving 0.2929.
    const Case cases[] = {
        {{0.25f, 0.25f, 0.5f}, {0.25f, 0.25f, 0}, {0, 0, -1}, 0.5f},
        {{0.25f, 0.25f, -0.5f}, {0.25f, 0.25f, 0}, {0, 0, 1}, 0.5f},
        {{-0.5f, -0.5f, 0}, {0, 0, 0}, Vec3(0.5f, 0.5f, 0).Unit(), 1 - 0.7071068f},
        {{0.5f, -0.5f, 0}, {0.5f, 0, 0}, {0, 1, 0}, 0.5f},
        {{1, 1, 0}, {0.5f, 0.5f, 0}, Vec3(-1, -1, 0).Unit(), 1 - 0.7071068f},
    };
    for (const Case& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.centre);
        const Collision c = Unit.GetCollision(Sphere(t.centre, 1));
        // Stops the test here on a miss, because the lines below read contacts[0].
        ASSERT_EQ(c.contactCount, 1u);
        ExpectNear(c.contacts[0].point, t.point);
        ExpectNear(c.collisionNormal, t.normal);
        EXPECT_NEAR(c.penetration, t.penetration, 1e-5f);
        EXPECT_NEAR(c.contacts[0].penetration, t.penetration, 1e-5f);
    }
    const Collision none = Unit.GetCollision(Sphere({0.25f, 0.25f, 1.5f}, 1));
    EXPECT_EQ(none.contactCount, 0u);
    EXPECT_EQ(none.penetration, -FLT_MAX);
}

// Beyond both edges at a corner wider than a right angle, an edge can be nearer
// than any vertex.
TEST(Triangle, SphereBeyondAnObtuseCornerFindsTheNearerEdge)
{
    // The corner at the origin is about 162 degrees wide, and the centre is outside both edges
    // that meet there. That corner is sqrt(1.25) = 1.118 away, out of reach of the radius 0.8, so
    // settling for the nearest vertex would report a miss. The first edge is 0.5 away, which gives
    // 0.8 - 0.5 = 0.3.
    const Triangle obtuse = Make({0, 0, 0}, {4, 0, 0}, {-3, 1, 0});
    const Collision c = obtuse.GetCollision(Sphere({1, -0.5f, 0}, 0.8f));
    ASSERT_EQ(c.contactCount, 1u);
    ExpectNear(c.contacts[0].point, {1, 0, 0});
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.3f, 1e-5f);
}

// Sphere contacts against the distance found by sampling the triangle densely.
TEST(Triangle, SphereContactsMatchSampledDistance)
{
    Rng rng(8);
    for (int iter = 0; iter < 150; ++iter)
    {
        const Vec3 a = rng.InBox(-1, 1), b = rng.InBox(-1, 1), c = rng.InBox(-1, 1);
        // The length of the cross product is twice the area, so this drops triangles too thin for
        // a dependable normal.
        if (((b - a) ^ (c - a)).Length() < 0.1f)
            continue;
        const Triangle tri = Make(a, b, c);
        const Sphere s(rng.InBox(-1.5f, 1.5f), rng.Uniform(0.2f, 1));
        float best = FLT_MAX;
        Vec3 nearest;
        // Walks a grid of 301 * 302 / 2 = 45451 points; i + j <= N keeps both weights inside the
        // triangle. With corners between -1 and 1 an edge is at most 3.47 long, so neighbours are
        // under 0.012 apart and the sampled distance stays within the tolerance of 0.02 used
        // below.
        constexpr int N = 300;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; i + j <= N; ++j)
            {
                const Vec3 p = a + (b - a) * (float(i) / N) + (c - a) * (float(j) / N);
                const float d = (p - s.center).Length();
                if (d < best)
                {
                    best = d;
                    nearest = p;
                }
            }
        const float tol = 0.02f;
        // Sampling can only overestimate the distance, so close to touching it could call a miss
        // where the exact test finds a hit.
        if (std::fabs(best - s.radius) < tol)
            continue;
        const Collision col = tri.GetCollision(s);
        ASSERT_EQ(col.contactCount == 1, best < s.radius) << "iter " << iter << " dist " << best;
        if (col.contactCount == 0)
            continue;
        EXPECT_NEAR(col.penetration, s.radius - best, tol);
        ExpectNear(col.contacts[0].point, nearest, tol);
        EXPECT_NEAR(col.collisionNormal.Length(), 1, 1e-4f);
    }
}

TEST(Triangle, CapsuleContacts)
{
    // The segment pierces the interior: sphere contact at the piercing point.
    Capsule c = MakeCapsule(0.5f, 1, {0.25f, 0.25f, 0.5f}, {0, 0, 1});
    // The segment reaches from z = -0.5 to z = 1.5. The penetration is the whole radius, 0.5,
    // because the contact sphere is centred on the plane.
    Collision col = Unit.GetCollision(c);
    ASSERT_EQ(col.contactCount, 1u);
    ExpectNear(col.contacts[0].point, {0.25f, 0.25f, 0});
    EXPECT_NEAR(col.penetration, 0.5f, 1e-5f);
    // The start end (below) is nearer the plane than the other: the normal flips.
    ExpectNear(col.collisionNormal, {0, 0, -1});
    // Now the segment reaches from -1.5 to 0.5, so the other end is the nearer one and the normal
    // turns to +z.
    c.center = {0.25f, 0.25f, -0.5f};
    col = Unit.GetCollision(c);
    ExpectNear(col.collisionNormal, {0, 0, 1});

    // Lying above the triangle: the lower end's sphere.
    const Capsule lying = MakeCapsule(0.5f, 0.1f, {0.3f, 0.3f, 0.2f}, Vec3(1, -1, 1).Unit());
    col = Unit.GetCollision(lying);
    ASSERT_EQ(col.contactCount, 1u);
    ExpectNear(col.collisionNormal, {0, 0, -1});
    // The axis climbs in z, so the start end is the lower one: z = 0.2 - 0.1 / sqrt(3) = 0.142,
    // giving a penetration of about 0.358. That end is still above the inside of the triangle, so
    // the face normal applies.
    const Vec3 lower = lying.center - lying.axis * lying.halfLength;
    EXPECT_NEAR(col.penetration, 0.5f - lower.z, 1e-5f);

    // Beside the triangle, out of reach and within reach.
    Capsule beside = MakeCapsule(0.3f, 1, {-0.5f, 0.5f, 0}, {0, 0, 1});
    // The left edge is at x = 0, so the gaps are 0.5 and then 0.2 against a radius of 0.3: a miss,
    // then a penetration of 0.1.
    EXPECT_EQ(Unit.GetCollision(beside).contactCount, 0u);
    beside.center = {-0.2f, 0.5f, 0};
    col = Unit.GetCollision(beside);
    ASSERT_EQ(col.contactCount, 1u);
    EXPECT_NEAR(col.penetration, 0.1f, 1e-5f);
}

TEST(Triangle, LineHits)
{
    LineHit h = Unit.GetLineHit(Line({0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}));
    ASSERT_EQ(h.hits.size(), 1u);
    // The plane is crossed halfway along a line of length 2, yet t is 1, so t is not a fraction of
    // the line. Coming from behind the face gives -1.
    EXPECT_NEAR(h.hits[0].t, 1, 1e-6f);
    ExpectNear(h.hits[0].point, {0.25f, 0.25f, 0});
    EXPECT_EQ(h.distance, 0);
    h = Unit.GetLineHit(Line({0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}));
    ASSERT_EQ(h.hits.size(), 1u);
    EXPECT_NEAR(h.hits[0].t, -1, 1e-6f);
    // A line that ends exactly on the plane does not count as a hit; the next one crosses the
    // plane at (2, 2, 0), outside the triangle.
    EXPECT_TRUE(Unit.GetLineHit(Line({0.25f, 0.25f, 1}, {0.25f, 0.25f, 0})).hits.empty());
    EXPECT_TRUE(Unit.GetLineHit(Line({2, 2, 1}, {2, 2, -1})).hits.empty());
}

TEST(Triangle, QuickBoxTest)
{
    // The box arguments are centre and half extents, so these boxes cover z from 0 to 1, z from
    // 1.1 to 2.1, and x from 2 to 4.
    EXPECT_TRUE(Unit.CollidesWith(AABB({0, 0, 0.5f}, {1, 1, 0.5f})));  // touches the plane
    EXPECT_FALSE(Unit.CollidesWith(AABB({0, 0, 1.6f}, {1, 1, 0.5f}))); // above it
    EXPECT_FALSE(Unit.CollidesWith(AABB({3, 0, 0}, {1, 1, 1})));       // apart in bounds
}

TEST(TriangleBox, AxisContactOnTheTopFace)
{
    const Triangle t = Make({-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f});
    ExpectNear(t.facePlane.normal, {0, 1, 0});
    // The default box reaches from -1 to 1 on each axis. The triangle lies at y = 0.5 inside it,
    // so the shortest way out is 1 - 0.5 through the top, and its three corners survive the
    // clipping unchanged.
    const Collision c = t.GetCollision(AABB());
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.5f, 1e-6f);
    ASSERT_EQ(c.contactCount, 3u);
    // In clipping order: each pass emits an edge's end first.
    for (unsigned i = 0; i < 3; ++i)
    {
        ExpectNear(c.contacts[i].point, t.vertices[(i + 1) % 3]);
        EXPECT_NEAR(c.contacts[i].penetration, 0.5f, 1e-6f);
    }
}

TEST(TriangleBox, TiltedFaceContactKeepsOnlyPointsThroughThePlane)
{
    // A large triangle tilted from the plane y = 0.9, its normal facing down: the
    // box's top face is clipped and only the corners above the plane are contacts.
    const float s = std::sin(0.2f), co = std::cos(0.2f);
    // Points made here satisfy x * s + y * co = 0.9. A top corner at x = 1 gives s + co = 1.179,
    // past the plane by 0.279, while one at x = -1 gives 0.781 and stays short of it. That leaves
    // two contacts.
    auto on = [&](float x, float z) { return Vec3(x, (0.9f - x * s) / co, z); };
    const Triangle t = Make(on(-6, -6), on(6, -6), on(0, 6));
    ExpectNear(t.facePlane.normal, {-s, -co, 0});
    Collision c = t.GetCollision(AABB());
    ExpectNear(c.collisionNormal, {s, co, 0});
    EXPECT_NEAR(c.penetration, s + co - 0.9f, 1e-5f);
    ASSERT_EQ(c.contactCount, 2u);
    for (unsigned i = 0; i < c.contactCount; ++i)
    {
        EXPECT_NEAR(c.contacts[i].point.x, 1, 1e-5f);
        EXPECT_NEAR(c.contacts[i].point.y, 1, 1e-5f);
        EXPECT_NEAR(c.contacts[i].penetration, s + co - 0.9f, 1e-5f);
    }
    // The opposite winding flips the normal and the side the contacts are taken from.
    const Triangle flipped = Make(on(-6, -6), on(0, 6), on(6, -6));
    // The collision normal keeps its direction from the box towards the triangle, whichever way
    // the triangle is wound.
    c = flipped.GetCollision(AABB());
    ExpectNear(c.collisionNormal, {s, co, 0});
    ExpectNear(flipped.facePlane.normal, {s, co, 0});
    for (unsigned i = 0; i < c.contactCount; ++i)
        EXPECT_GE(c.contacts[i].penetration, 0);
}

TEST(TriangleBox, EmptyResults)
{
    EXPECT_EQ(Make({-1, 1.2f, -1}, {-1, 1.5f, 1}, {1, 1.2f, -1}).GetCollision(AABB()).penetration, -FLT_MAX);
    // Near a corner region: bounds and plane accept, an edge-cross axis separates.
    const Triangle corner = Make({0.9f, 1.5f, 0.2f}, {1.1f, 1, -0.2f}, {1.5f, 1, -0.3f});
    EXPECT_TRUE(corner.CollidesWith(AABB()));
    // The first edge crossed with the z axis gives the direction (0.5, 0.2, 0). The triangle spans
    // 0.75 to 0.95 along it and the box reaches only 0.7, so the two are apart although the quick
    // test accepts them.
    const Collision c = corner.GetCollision(AABB());
    EXPECT_EQ(c.contactCount, 0u);
    EXPECT_EQ(c.penetration, -FLT_MAX);
}

namespace
{
// Reference: the 13-axis separating-axis test of a triangle against a box at the
// origin. Returns the smallest overlap (negative when separated).
float SatOverlap(const Vec3 (&v)[3], const Vec3& h)
{
    // Three box axes and the face normal, followed by nine cross products of triangle edges with
    // box axes.
    std::vector<Vec3> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, (v[1] - v[0]) ^ (v[2] - v[0])};
    const Vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    for (int i = 0; i < 3; ++i)
        for (const Vec3& e : edges)
            axes.push_back(e ^ axes[i]);
    float best = FLT_MAX;
    for (Vec3 L : axes)
    {
        // An edge parallel to a box axis gives a zero cross product. Kept, it would project
        // everything to 0 and report a false overlap of 0.
        if (L.LengthSqr() < 1e-8f)
            continue;
        // Unit length makes the overlaps real distances, so the smallest can be picked across
        // axes.
        L = L.Unit();
        const float p0 = L * v[0], p1 = L * v[1], p2 = L * v[2];
        const float radius = h.x * std::fabs(L.x) + h.y * std::fabs(L.y) + h.z * std::fabs(L.z);
        // The box covers -radius to radius. With radius 1 and corners from 0.5 to 2, the two ways
        // out are 0.5 and 3, so 0.5 counts; corners from 1.2 to 2 give -0.2, a gap.
        best = std::min({best, radius - std::min({p0, p1, p2}), std::max({p0, p1, p2}) + radius});
    }
    return best;
}
}

TEST(TriangleBox, RandomTrianglesAgreeWithSeparatingAxes)
{
    Rng rng(31);
    int overlaps = 0, separations = 0;
    for (int iter = 0; iter < 4000; ++iter)
    {
        const Vec3 h = rng.InBox(0.3f, 1.5f);
        const Vec3 centre = rng.InBox(-2, 2);
        const Vec3 v[3] = {centre + rng.InBox(-1, 1), centre + rng.InBox(-1, 1),
                           centre + rng.InBox(-1, 1)};
        if (((v[1] - v[0]) ^ (v[2] - v[0])).Length() < 0.05f)
            continue;
        const float sat = SatOverlap(v, h);
        if (std::fabs(sat) < 1e-3f)
            continue;
        const Triangle t = Make(v[0], v[1], v[2]);
        // The box stays at the origin because SatOverlap assumes it; the random centre moves the
        // triangle instead.
        const Collision c = t.GetCollision(AABB(Vec3(0, 0, 0), h));
        ASSERT_EQ(c.penetration >= 0, sat > 0) << "iter " << iter << " sat " << sat;
        if (sat < 0)
        {
            ++separations;
            EXPECT_EQ(c.contactCount, 0u);
            continue;
        }
        ++overlaps;
        EXPECT_LT(c.penetration, FLT_MAX);
        EXPECT_NEAR(c.collisionNormal.Length(), 1, 1e-4f);
        EXPECT_LE(c.contactCount, 8u);
        for (unsigned i = 0; i < c.contactCount; ++i)
        {
            const Contact& k = c.contacts[i];
            EXPECT_GE(k.penetration, 0);
            EXPECT_LT(k.penetration, FLT_MAX);
            // Every contact lies on the box or on the triangle, within both shapes' reach.
            EXPECT_TRUE(AABB(Vec3(0, 0, 0), h).Contains(k.point, 1e-3f) ||
                        t.CheckCollision(k.point, 1e-3f))
                << k.point;
        }
    }
    // Guards against a run that passes because the skips or one-sided sampling left hardly any
    // cases of one kind.
    EXPECT_GT(overlaps, 300);
    EXPECT_GT(separations, 300);
}
