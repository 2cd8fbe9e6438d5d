/*
 * Covers the collision shapes and the records that hold contact results: default values, box
 * transforms, containment, corner order, point tests and closest points on segments. Most cases
 * are small enough to work out by hand and sit just inside or outside a boundary. The last test
 * instead compares Line::ClosestPoint with a brute-force search over random segments.
 */
#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Collision.h"
#include "System/Math/CollisionManifold.h"
#include "System/Math/Line.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include "Support/MathSupport.h"

#include <cfloat>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(Shapes, Defaults)
{
    AABB box;
    ExpectNear(box.center, {0, 0, 0});
    ExpectNear(box.halfExtents, {1, 1, 1});
    Sphere s;
    EXPECT_EQ(s.radius, 1.0f);
    ExpectNear(s.center, {0, 0, 0});
    OBB o;
    EXPECT_EQ(o.rotation, Mat3x3());
    ExpectNear(o.scale, {1, 1, 1});
    ExpectNear(o.position, {0, 0, 0});
    Capsule c(0.5f, {1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(c.halfLength, 0.0f);
    EXPECT_EQ(c.radius, 0.5f);
    ExpectNear(c.center, {1, 2, 3});
    ExpectNear(c.axis, {0, 1, 0});

    Collision col;
    EXPECT_EQ(col.penetration, -FLT_MAX);
    EXPECT_EQ(col.contactCount, 0u);
    // Non-default values show that the manifold carries over the collision it is given.
    col.contactCount = 2;
    col.contacts[1].point = {1, 2, 3};
    col.penetration = 0.5f;
    CollisionManifold m(7, 3, col);
    EXPECT_EQ(m.keyA, 7u);
    EXPECT_EQ(m.keyB, 3u);
    EXPECT_EQ(m.friction, 1.0f);
    EXPECT_EQ(m.restitution, 0.0f);
    EXPECT_EQ(m.bodyA, nullptr);
    EXPECT_EQ(m.bodyB, nullptr);
    EXPECT_EQ(m.m_collision.contactCount, 2u);
    ExpectNear(m.m_collision.contacts[1].point, {1, 2, 3});
    // All eight slots must start at zero, including those beyond the contact count of 2.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(m.bias[i], 0.0f);
        EXPECT_EQ(m.rA[i], Vec3());
        EXPECT_EQ(m.rB[i], Vec3());
    }
    EXPECT_EQ(m.tangent, Vec3());
}

TEST(Shapes, AabbSetMinMaxAndUpdate)
{
    AABB box;
    // The corners are passed in reverse, yet the half extents must come out positive.
    box.SetMinMax({2, 2, 2}, {0, 0, 0});
    ExpectNear(box.center, {1, 1, 1});
    ExpectNear(box.halfExtents, {1, 1, 1});

    const float half = 3.1415927f / 2;
    Mat4x4 m(Mat3x3::Rotation(Vec3(0, 0, half)));
    // Element 3 is the x translation, the last entry of the first row.
    m.m[3] = 5;
    AABB b({1, 0, 0}, {2, 1, 1});
    // The quarter turn takes centre (1, 0, 0) to (0, 1, 0), and the translation moves it to (5, 1,
    // 0). Half extents swap x and y and stay positive.
    b.Update(m);
    ExpectNear(b.center, {5, 1, 0});
    ExpectNear(b.halfExtents, {1, 2, 1});
    // Update works on the stored box, so repeating it starts from (5, 1, 0): rotated to (-1, 5,
    // 0), then shifted to (4, 5, 0).
    b.Update(m); // compounds
    ExpectNear(b.center, {4, 5, 0});
    ExpectNear(b.halfExtents, {2, 1, 1});
}

TEST(Shapes, AabbContains)
{
    AABB box;
    EXPECT_TRUE(box.Contains(Vec3(1, 0, 0), 0));
    EXPECT_FALSE(box.Contains(Vec3(1.4f, 0, 0), 0));
    // For a point, a negative second argument widens the box: 1.4 - 0.5 = 0.9 is within 1. For a
    // box, as below, a positive one does.
    EXPECT_TRUE(box.Contains(Vec3(1.4f, 0, 0), -0.5f));
    EXPECT_FALSE(box.Contains(AABB({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0)); // shares a face
    EXPECT_TRUE(box.Contains(AABB({0.4f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0));
    EXPECT_TRUE(box.Contains(AABB({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}), 0.01f));
}

TEST(Shapes, EdgePointsOrderAndFlatBoxes)
{
    AABB flat({1, 2, 3}, {1, 0, 1});
    const auto c = flat.GetEdgePoints();
    ASSERT_EQ(c.size(), 8u);
    // A zero half extent is replaced by 0.01, so a flat box still has eight distinct corners. The
    // order matters too: in the corners checked here, adding 4 to the index flips only y.
    ExpectNear(c[0], Vec3(1, 2, 3) + Vec3(1, 0.01f, 1));
    ExpectNear(c[6], Vec3(1, 2, 3) - Vec3(1, 0.01f, 1));
    ExpectNear(c[2], Vec3(1, 2, 3) + Vec3(-1, 0.01f, -1));
    ExpectNear(c[4], Vec3(1, 2, 3) + Vec3(1, -0.01f, 1));

    OBB o;
    o.SetRotation(Vec3(0, 0, 3.1415927f / 2));
    ExpectNear(o.rotation.GetCol3(0), {0, 1, 0});
    o.SetPosition({1, 0, 0});
    o.SetScale({2, 1, 1});
    const auto oc = o.GetEdgePoints();
    // Scale applies before rotation: (2, 1, 1) turns into (-1, 2, 1), then the position is added.
    ExpectNear(oc[0], Vec3(1, 0, 0) + Vec3(-1, 2, 1));
}

TEST(Shapes, ObbPointTest)
{
    OBB o;
    o.SetRotation(Vec3(0.3f, 0.7f, -0.2f));
    o.SetPosition({1, 2, 3});
    const Vec3 face = o.rotation.GetCol3(1);
    // With scale 1 the face lies at distance 1 along this axis, so the accepted overshoot is
    // between 0.0005 and 0.002.
    EXPECT_TRUE(o.CheckCollision(o.position + face * 1.0005f));
    EXPECT_FALSE(o.CheckCollision(o.position + face * 1.002f));
}

TEST(Shapes, SpherePointTest)
{
    Sphere s({1, 0, 0}, 2);
    EXPECT_TRUE(s.CheckCollision(Vec3(3, 0, 0)));
    EXPECT_FALSE(s.CheckCollision(Vec3(3.001f, 0, 0)));
}

TEST(Shapes, LineBasics)
{
    Line l({1, 1, 1}, {1, 4, 5});
    EXPECT_FLOAT_EQ(l.length, 5);
    ExpectNear(l.direction, {0, 0.6f, 0.8f});
    // A segment without length has no direction: 0 / 0 gives NaN, so check the length before using
    // it.
    Line z({1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(z.length, 0.0f);
    EXPECT_TRUE(std::isnan(z.direction.x));

    Line seg({0, 0, 0}, {10, 0, 0});
    // The x of the box centre is clamped to the segment: -3 becomes 0, 13 becomes 10 and 4 stays.
    ExpectNear(seg.GetClosestPoint(AABB({-3, 5, 0})), {0, 0, 0});
    ExpectNear(seg.GetClosestPoint(AABB({13, 5, 0})), {10, 0, 0});
    ExpectNear(seg.GetClosestPoint(AABB({4, 5, 0})), {4, 0, 0});
}

TEST(Shapes, SegmentClosestPointsCases)
{
    // Crossing segments: the crossing point twice.
    auto p = Line({-1, 0, 0}, {1, 0, 0}).ClosestPoint(Line({0, -1, 0}, {0, 1, 0}));
    ExpectNear(p.first, {0, 0, 0});
    ExpectNear(p.second, {0, 0, 0});
    // Parallel: this start and its projection.
    p = Line({1, 1, 0}, {3, 1, 0}).ClosestPoint(Line({0, 0, 0}, {4, 0, 0}));
    ExpectNear(p.first, {1, 1, 0});
    ExpectNear(p.second, {1, 0, 0});
    // A point against a segment.
    p = Line({2, 3, 0}, {2, 3, 0}).ClosestPoint(Line({0, 0, 0}, {4, 0, 0}));
    // This segment's direction is NaN, which must not leak into the result.
    ExpectNear(p.first, {2, 3, 0});
    ExpectNear(p.second, {2, 0, 0});
}

// Dense sampling of both segments as a reference for the closest distance.
TEST(Shapes, SegmentClosestPointsMatchSampling)
{
    Rng rng(1234);
    for (int iter = 0; iter < 200; ++iter)
    {
        const Line a(rng.InBox(-3, 3), rng.InBox(-3, 3));
        const Line b(rng.InBox(-3, 3), rng.InBox(-3, 3));
        const auto [pa, pb] = a.ClosestPoint(b);
        const float got = (pa - pb).Length();
        // Points lie on their segments.
        EXPECT_NEAR((pa - a.start).Length() + (a.end - pa).Length(), a.length, 1e-3f);
        // The distances to both ends add up to the length only for a point on the segment;
        // elsewhere the sum is larger.
        EXPECT_NEAR((pb - b.start).Length() + (b.end - pb).Length(), b.length, 1e-3f);
        float best = FLT_MAX;
        // A segment is at most 6√3, about 10.4, long, so samples are at most 0.035 apart and the
        // best one overshoots the true minimum by less than 0.02.
        constexpr int N = 300;
        for (int i = 0; i <= N; ++i)
        {
            const Vec3 qa = a.start + (a.end - a.start) * (float(i) / N);
            // For a fixed point the nearest point of b is the clamped projection.
            const Vec3 db = b.end - b.start;
            float t = ((qa - b.start) * db) / (db * db);
            t = t < 0 ? 0 : (t > 1 ? 1 : t);
            best = std::min(best, (qa - (b.start + db * t)).Length());
        }
        // Sampling cannot beat the true minimum, so this side allows only for rounding, while the
        // lower bound also leaves room for the gaps between samples.
        EXPECT_LE(got, best + 1e-3f);
        EXPECT_GE(got, best - 0.05f);
    }
}
