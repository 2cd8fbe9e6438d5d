#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/CapsuleBoxRegion.h"
#include "System/Math/Line.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include "Support/MathSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{

// Distance from p to the segment a-b by dense sampling.
float SampledSegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b)
{
    float best = FLT_MAX;
    for (int i = 0; i <= 2000; ++i)
        best = std::min(best, glm::length(ToGlm(a + (b - a) * (i / 2000.0f)) - ToGlm(p)));
    return best;
}

// Distance from p to the box surface or 0 inside, by glm.
float BoxDistance(const AABB& box, const Vec3& p)
{
    const glm::vec3 c = ToGlm(box.center), h = ToGlm(box.halfExtents);
    return glm::length(glm::clamp(ToGlm(p), c - h, c + h) - ToGlm(p));
}

// Distance from the segment p1-p2 to the box by sampling the segment.
float SampledBoxDistance(const AABB& box, const Vec3& p1, const Vec3& p2)
{
    float dist = FLT_MAX;
    for (int i = 0; i <= 1000; ++i)
        dist = std::min(dist, BoxDistance(box, p1 + (p2 - p1) * (i / 1000.0f)));
    return dist;
}
}

TEST(Overlap, AabbPairs)
{
    const AABB a;
    EXPECT_TRUE(a.CheckCollision(AABB({2, 0, 0})));       // shared face
    EXPECT_TRUE(a.CheckCollision(AABB({2, 2, 0})));       // shared edge
    EXPECT_FALSE(a.CheckCollision(AABB({2.0001f, 0, 0}))); // just apart
    EXPECT_FALSE(a.CheckCollision(AABB({0, 0, -2.0001f})));
}

TEST(Overlap, SphereSphere)
{
    Collision c = Sphere({0, 0, 0}, 1).GetCollision(Sphere({2, 0, 0}, 1));
    ExpectNear(c.collisionNormal, {1, 0, 0});
    ExpectNear(c.contacts[0].point, {1, 0, 0});
    EXPECT_EQ(c.penetration, 0.0f);
    EXPECT_EQ(c.contactCount, 1u);
    c = Sphere({0, 0, 0}, 1).GetCollision(Sphere({0, 0, 0}, 1));
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_EQ(c.penetration, 2.0f);
    EXPECT_EQ(Sphere({0, 0, 0}, 1).GetCollision(Sphere({2.01f, 0, 0}, 1)).contactCount, 0u);
    EXPECT_TRUE(Sphere({0, 0, 0}, 1).CheckCollision(Sphere({2, 0, 0}, 1)));
    EXPECT_FALSE(Sphere({0, 0, 0}, 1).CheckCollision(Sphere({2.01f, 0, 0}, 1)));
}

TEST(Overlap, BoxSphereCases)
{
    struct Case
    {
        Vec3 centre;
        float radius;
        Vec3 normal, point;
        float penetration;
    };
    const Case cases[] = {
        {{1.2f, 0, 0}, 0.5f, {1, 0, 0}, {1, 0, 0}, 0.3f},
        {{1.2f, 1.2f, 0}, 0.5f, {0.7071068f, 0.7071068f, 0}, {1, 1, 0}, 0.5f - 0.2828427f},
        {{-1.3f, 0, 0}, 0.5f, {-1, 0, 0}, {-1, 0, 0}, 0.2f},
        // Centre inside: out through the nearest face, depth r plus the way to it.
        {{0.5f, 0.1f, 0}, 0.5f, {1, 0, 0}, {0.5f, 0.1f, 0}, 1.0f},
        {{0.1f, -0.8f, 0.2f}, 0.5f, {0, -1, 0}, {0.1f, -0.8f, 0.2f}, 0.7f},
        {{0, 0, 0}, 0.5f, {0, 0, 1}, {0, 0, 0}, 1.5f}, // all tied: z, sign +
        {{0, 0, 1}, 0.5f, {0, 0, 1}, {0, 0, 1}, 0.5f}, // on the surface
    };
    const AABB box;
    for (const Case& t : cases)
    {
        SCOPED_TRACE(::testing::Message() << t.centre);
        const Sphere s(t.centre, t.radius);
        const Collision c = box.GetCollision(s);
        ASSERT_EQ(c.contactCount, 1u);
        ExpectNear(c.collisionNormal, t.normal);
        ExpectNear(c.contacts[0].point, t.point);
        EXPECT_NEAR(c.penetration, t.penetration, 1e-5f);
        EXPECT_NEAR(c.contacts[0].penetration, t.penetration, 1e-5f);
        EXPECT_TRUE(box.CheckCollision(s));
    }
    EXPECT_EQ(box.GetCollision(Sphere({1.6f, 0, 0}, 0.5f)).penetration, -FLT_MAX);
    EXPECT_FALSE(box.CheckCollision(Sphere({1.6f, 0, 0}, 0.5f)));
}

TEST(Overlap, ObbSphere)
{
    OBB o;
    o.SetRotation(Vec3(0, kPi / 2, 0));
    const Collision c = o.GetCollision(Sphere({0, 0, -1.2f}, 0.5f));
    ExpectNear(c.collisionNormal, {0, 0, -1});
    ExpectNear(c.contacts[0].point, {0, 0, -1});
    EXPECT_NEAR(c.penetration, 0.3f, 1e-5f);
    EXPECT_TRUE(o.CheckCollision(Sphere({0, 0, -1.2f}, 0.5f)));
    EXPECT_FALSE(o.CheckCollision(Sphere({0, 0, -1.6f}, 0.5f)));
}

// Random spheres against rotated boxes: the verdict follows the true distance, and a
// centre inside is pushed out through the nearest face.
TEST(Overlap, ObbSphereMatchesReference)
{
    Rng rng(99);
    for (int iter = 0; iter < 2000; ++iter)
    {
        OBB o;
        o.SetRotation(rng.InBox(-kPi, kPi));
        o.SetScale(rng.InBox(0.3f, 2));
        o.SetPosition(rng.InBox(-1, 1));
        const Sphere s(rng.InBox(-3, 3), rng.Uniform(0.1f, 1));
        const Vec3 local = o.rotation.Transpose() * (s.center - o.position);
        const AABB box(Vec3(0, 0, 0), o.scale);
        const float dist = BoxDistance(box, local);
        if (std::fabs(dist - s.radius) < 1e-4f)
            continue;
        const Collision c = o.GetCollision(s);
        ASSERT_EQ(c.contactCount == 1, dist <= s.radius);
        EXPECT_EQ(o.CheckCollision(s), dist <= s.radius);
        if (c.contactCount == 0)
            continue;
        EXPECT_NEAR(c.collisionNormal.Length(), 1, 1e-4f);
        if (dist > 0)
        {
            EXPECT_NEAR(c.penetration, s.radius - dist, 1e-4f);
        }
        else
        {
            const Vec3 gap = o.scale - local.GetAbs();
            const float nearest = std::min({gap.x, gap.y, gap.z});
            EXPECT_NEAR(c.penetration, s.radius + nearest, 1e-4f);
            // Moving the centre along the normal by that gap puts it on the surface.
            const Vec3 moved = o.rotation.Transpose() * (s.center + c.collisionNormal * nearest - o.position);
            EXPECT_NEAR(BoxDistance(AABB(Vec3(0, 0, 0), o.scale * 0.9999f), moved), 0, 1e-3f);
            EXPECT_TRUE(o.CheckCollision(s.center + c.collisionNormal * nearest));
            EXPECT_FALSE(o.CheckCollision(s.center + c.collisionNormal * (nearest + 0.01f)));
        }
    }
}

TEST(Overlap, CapsuleSphereCases)
{
    const Capsule cap = MakeCapsule(0.5f, 1, {0, 0, 0}, {0, 1, 0});
    Collision c = cap.GetCollision(Sphere({0, 2.2f, 0}, 1));
    ASSERT_EQ(c.contactCount, 1u);
    ExpectNear(c.collisionNormal, {0, -1, 0});
    ExpectNear(c.contacts[0].point, {0, 1.525f, 0});
    EXPECT_NEAR(c.penetration, 0.15f, 1e-5f);
    EXPECT_EQ(cap.GetCollision(Sphere({0, 3, 0}, 1)).contactCount, 0u);
    // A capsule of no length acts as a sphere.
    c = MakeCapsule(0.5f, 0, {0, 0, 0}, {0, 1, 0}).GetCollision(Sphere({1, 0, 0}, 1));
    ExpectNear(c.collisionNormal, {-1, 0, 0});
    EXPECT_NEAR(c.penetration, 0.5f, 1e-5f);
    EXPECT_EQ(cap.GetCollision(cap).contactCount, 0u);
    EXPECT_EQ(cap.GetCollision(cap).penetration, -FLT_MAX);
}

// The verdict follows the true distance between the sphere and the core; the depth
// never exceeds the true one.
TEST(Overlap, CapsuleSphereMatchesSampledDistance)
{
    Rng rng(5);
    for (int iter = 0; iter < 300; ++iter)
    {
        const Capsule cap = MakeCapsule(rng.Uniform(0.1f, 0.8f),
                                        rng.Uniform(0.2f, 2),
                                        rng.InBox(-1, 1), rng.InBox(-1, 1).Unit());
        const Sphere s(rng.InBox(-3, 3), rng.Uniform(0.1f, 1));
        const Vec3 p1 = cap.center - cap.axis * cap.halfLength, p2 = cap.center + cap.axis * cap.halfLength;
        const float dist = SampledSegmentDistance(s.center, p1, p2);
        const float reach = cap.radius + s.radius;
        if (std::fabs(dist - reach) < 2e-3f)
            continue;
        const Collision c = cap.GetCollision(s);
        ASSERT_EQ(c.contactCount == 1, dist < reach) << dist << " " << reach;
        if (c.contactCount == 1)
        {
            EXPECT_GE(c.penetration, -1e-5f);
            EXPECT_LE(c.penetration, reach - dist + 2e-3f);
            EXPECT_NEAR(c.collisionNormal.Length(), 1, 1e-4f);
        }
    }
}

TEST(Overlap, CapsuleBoxCases)
{
    // One end within reach: the probe of 1.1·r sits at that end.
    Collision c = MakeCapsule(0.5f, 1, {0, 2.2f, 0}, {0, 1, 0}).GetCollision(AABB());
    ASSERT_EQ(c.contactCount, 1u);
    ExpectNear(c.collisionNormal, {0, 1, 0});
    ExpectNear(c.contacts[0].point, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.35f, 1e-5f);

    // Both ends within reach: the depth is measured from the core's line.
    const AABB wide({0, 0, 0}, {2, 1, 2});
    c = MakeCapsule(0.5f, 1, {0, 1.2f, 0}, {1, 0, 0}).GetCollision(wide);
    ExpectNear(c.collisionNormal, {0, 1, 0});
    ExpectNear(c.contacts[0].point, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.3f, 1e-5f);
    // The probe has the capsule's radius, whatever its length.
    c = MakeCapsule(0.5f, 1.5f, {0, 1.2f, 0}, {1, 0, 0}).GetCollision(wide);
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.3f, 1e-5f);
    c = MakeCapsule(0.4f, 0.25f, {0, 1.3f, 0}, {1, 0, 0}).GetCollision(wide);
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.1f, 1e-5f);

    // Passing from outside to outside through the reach of the box.
    c = MakeCapsule(0.5f, 3, {0, 1.3f, 0}, {1, 0, 0}).GetCollision(AABB());
    ASSERT_EQ(c.contactCount, 1u);
    ExpectNear(c.collisionNormal, {0, 1, 0});
    EXPECT_NEAR(c.penetration, 0.25f, 1e-5f);
    EXPECT_TRUE(MakeCapsule(0.5f, 3, {0, 1.3f, 0}, {1, 0, 0}).CheckCollision(AABB()));
    EXPECT_TRUE(AABB().CheckCollision(MakeCapsule(0.5f, 3, {0, 1.3f, 0}, {1, 0, 0})));

    // Out of reach.
    EXPECT_EQ(MakeCapsule(0.5f, 1, {0, 3, 0}, {0, 1, 0}).GetCollision(AABB()).penetration, -FLT_MAX);
    EXPECT_FALSE(MakeCapsule(0.5f, 3, {0, 1.6f, 0}, {1, 0, 0}).CheckCollision(AABB()));

    // Two ends in reach of the box on different sides: two contacts.
    c = MakeCapsule(0.5f, 1.1f, {0, 0, 0}, {1, 0, 0}).GetCollision(AABB({0, 0, 0}, {0.5f, 0.5f, 0.5f}));
    EXPECT_GE(c.penetration, 0);
}

TEST(Overlap, ObbCapsule)
{
    OBB o;
    o.SetRotation(Vec3(0, 0, kPi / 2));
    o.SetPosition({5, 0, 0});
    // The capsule of the first box case, rotated with the box.
    const Capsule cap = MakeCapsule(0.5f, 1, {5 - 2.2f, 0, 0}, {1, 0, 0});
    const Collision c = o.GetCollision(cap);
    ASSERT_EQ(c.contactCount, 1u);
    ExpectNear(c.collisionNormal, {-1, 0, 0});
    ExpectNear(c.contacts[0].point, {4, 0, 0});
    EXPECT_NEAR(c.penetration, 0.35f, 1e-5f);
    EXPECT_EQ(o.GetCollision(MakeCapsule(0.5f, 1, {0, 0, 0}, {1, 0, 0})).contactCount, 0u);
}

// Whatever path the contact takes, a capsule farther than 1.1·r from the box is never
// in contact, and contacts have unit normals and finite depths.
TEST(Overlap, CapsuleBoxIsSoundAgainstSampledDistance)
{
    Rng rng(17);
    int contacts = 0;
    for (int iter = 0; iter < 400; ++iter)
    {
        const AABB box(rng.InBox(-0.5f, 0.5f), rng.InBox(0.3f, 1.5f));
        const Capsule cap = MakeCapsule(rng.Uniform(0.1f, 0.6f),
                                        rng.Uniform(0.1f, 2),
                                        rng.InBox(-2.5f, 2.5f), rng.InBox(-1, 1).Unit());
        const Vec3 p1 = cap.center - cap.axis * cap.halfLength, p2 = cap.center + cap.axis * cap.halfLength;
        const float dist = SampledBoxDistance(box, p1, p2);
        const Collision c = cap.GetCollision(box);
        if (c.penetration < 0)
            continue;
        ++contacts;
        EXPECT_LE(dist, 1.1f * cap.radius + 1e-3f);
        EXPECT_LT(c.penetration, FLT_MAX);
        EXPECT_NEAR(c.collisionNormal.Length(), 1, 1e-4f);
        EXPECT_GE(c.contactCount, 1u);
    }
    EXPECT_GT(contacts, 50);
}

// A core that lies wholly within reach of the box is probed at its middle. When that probe
// misses, the capsule is clear of the box: no contact, whatever the core's line passes near.
TEST(Overlap, CapsuleBoxWholeCoreInReachButClearMisses)
{
    // Beside an edge of the unit box, on a line through the box centre.
    const Capsule beside = MakeCapsule(0.5f, 0.05f, {1.415f, 1.415f, 0}, Vec3(1, 1, 0).Unit());
    const Collision c = beside.GetCollision(AABB());
    EXPECT_EQ(c.contactCount, 0u);
    EXPECT_EQ(c.penetration, -FLT_MAX);
    EXPECT_FALSE(beside.CheckCollision(AABB()));
    EXPECT_FALSE(AABB().CheckCollision(beside));

    // The same pair, carried into a turned and moved box's frame.
    OBB o = MakeBox({3, -1, 2}, {1, 1, 1}, {0.3f, -0.7f, 1.1f});
    const Capsule turned = MakeCapsule(0.5f, 0.05f, o.position + o.rotation * beside.center,
                                       o.rotation * beside.axis);
    EXPECT_EQ(o.GetCollision(turned).contactCount, 0u);
    EXPECT_LT(o.GetCollision(turned).penetration, 0);

    // Random cores with both ends within reach beside one edge or corner of the box (where
    // they can be clear of it), against the sampled distance to the box.
    Rng rng(41);
    int clear = 0, touching = 0;
    for (int iter = 0; iter < 2000; ++iter)
    {
        const AABB box(rng.InBox(-0.5f, 0.5f), rng.InBox(0.3f, 1.5f));
        const float r = rng.Uniform(0.1f, 0.6f);
        const float sign[3] = {rng.Uniform(-1, 1) < 0 ? -1.0f : 1.0f, rng.Uniform(-1, 1) < 0 ? -1.0f : 1.0f,
                               rng.Uniform(-1, 1) < 0 ? -1.0f : 1.0f};
        const int along = iter % 4; // the axis the ends may take any place on; 3: a corner
        const auto inReach = [&] {
            float q[3];
            for (int i = 0; i < 3; ++i)
            {
                const float h = i == 0 ? box.halfExtents.x : i == 1 ? box.halfExtents.y : box.halfExtents.z;
                q[i] = i == along ? rng.Uniform(-h, h) : sign[i] * rng.Uniform(h, h + r);
            }
            return box.center + Vec3(q[0], q[1], q[2]);
        };
        const Vec3 p1 = inReach(), p2 = inReach();
        const Capsule cap = MakeCapsule(r, (p2 - p1).Length() / 2, (p1 + p2) * 0.5f, (p2 - p1).Unit());
        const float dist = SampledBoxDistance(box, p1, p2);
        const Collision hit = cap.GetCollision(box);
        if (dist > r * 1.001f)
        {
            ++clear;
            EXPECT_EQ(hit.contactCount, 0u) << "iter " << iter;
            EXPECT_LT(hit.penetration, 0) << "iter " << iter << ", " << dist << " from the box";
        }
        else if (hit.penetration >= 0)
        {
            ++touching;
            EXPECT_GE(hit.contactCount, 1u);
            EXPECT_NEAR(hit.collisionNormal.Length(), 1, 1e-4f);
        }
    }
    EXPECT_GT(clear, 100);
    EXPECT_GT(touching, 100);
}

TEST(CapsuleBoxRegion, SegmentCylinder)
{
    float t = -1;
    // Crossing the side of a cylinder along z of radius 1.
    EXPECT_TRUE(SegmentCylinder({-3, 0, 0.5f}, {3, 0, 0.5f}, {0, 0, 0}, {0, 0, 1}, 1, t));
    EXPECT_NEAR(t, 1 / 3.0f, 1e-5f);
    EXPECT_FALSE(SegmentCylinder({-3, 2, 0.5f}, {3, 2, 0.5f}, {0, 0, 0}, {0, 0, 1}, 1, t));
    // Beyond a cap.
    EXPECT_FALSE(SegmentCylinder({-3, 0, 1.5f}, {3, 0, 1.5f}, {0, 0, 0}, {0, 0, 1}, 1, t));
    // Through a cap, along the axis.
    EXPECT_TRUE(SegmentCylinder({0, 0, 3}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, 1, t));
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    ExpectNear(BoxCorner(AABB({0, 0, 0}, {1, 2, 3}), 5), {1, -2, 3});
}

// The first touch of the region's edges against dense sampling of the segment.
TEST(CapsuleBoxRegion, FirstTouchMatchesSampling)
{
    Rng rng(3);
    const int regions[][2] = {{7, 0}, {0, 7}, {1, 6}, {5, 2}, {3, 0}, {0, 6}, {1, 4}, {2, 1}};
    int hits = 0;
    for (int iter = 0; iter < 400; ++iter)
    {
        const AABB box(Vec3(0, 0, 0), rng.InBox(0.5f, 1.5f));
        const int below = regions[iter % 8][0], above = regions[iter % 8][1];
        const float r = rng.Uniform(0.1f, 0.6f);
        const Vec3 sa = rng.InBox(-3, 3), sb = rng.InBox(-3, 3);

        // The region's edges: from the corner to each neighbour it names.
        const int corner = above;
        std::vector<int> ends;
        const int region = below | above;
        if (region == 7)
            ends = {corner ^ 1, corner ^ 2, corner ^ 4};
        else
            ends = {corner | (7 & ~region)};
        float expected = -1;
        constexpr int N = 2000;
        for (int i = 0; i <= N && expected < 0; ++i)
        {
            const Vec3 p = sa + (sb - sa) * (float(i) / N);
            for (int e : ends)
                if (SegmentDistance(p, BoxCorner(box, corner), BoxCorner(box, e)) <= r)
                    expected = float(i) / N;
        }
        const float got = FirstTouchOfRegionEdges(sa, sb, r, box, below, above);
        if (expected < 0)
        {
            // Misses, or a graze too thin for the sampling.
            if (got >= 0)
            {
                const Vec3 p = sa + (sb - sa) * got;
                float d = FLT_MAX;
                for (int e : ends)
                    d = std::min(d, float(SegmentDistance(p, BoxCorner(box, corner), BoxCorner(box, e))));
                EXPECT_NEAR(d, r, 2e-3f);
            }
            continue;
        }
        ++hits;
        EXPECT_NEAR(got, expected, 2.0f / N + 1e-3f) << "iter " << iter;
    }
    EXPECT_GT(hits, 40);
}
