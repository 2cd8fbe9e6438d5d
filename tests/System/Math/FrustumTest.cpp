/*
 * Tests how a frustum built from eight corner points classifies points, spheres and boxes: -1 is
 * inside, 1 is outside, and 0 is undecided or crossing. Plane normals point outwards, so a
 * positive distance means outside that plane. Results are compared with the View helper's margin
 * or with a corner-by-corner box test. The box check also takes a hint that is read as the
 * starting plane and advanced to the rejecting one, and the tests follow it through unsigned
 * wrap-around.
 */
#include "System/Math/Frustum.h"

#include "System/Math/AABB.h"
#include "Support/MathSupport.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include <climits>

using OrvaneEngine::AABB;
using OrvaneEngine::OBB;
using OrvaneEngine::Sphere;
using OrvaneEngine::Vec3;
using namespace OrvaneTest;

namespace
{
// An oblique view away from the origin, so that a swapped axis or a wrong sign in a plane cannot
// hide behind zeros. Right and up are columns of one rotation, which keeps them perpendicular.
View TiltedView()
{
    View v;
    v.eye = Vec3(3, -2, 5);
    const OrvaneEngine::Mat3x3 r = OrvaneEngine::Mat3x3::Rotation(Vec3(0.4f, -1.1f, 0.3f));
    v.right = r.GetCol3(0);
    v.up = r.GetCol3(1);
    v.nearDist = 0.5f;
    v.farDist = 40;
    v.tanX = 0.9f;
    v.tanY = 0.6f;
    return v;
}

Frustum FromView(const View& v)
{
    Vec3 c[8];
    v.Corners(c);
    return Frustum(c);
}

// Reference box test: a plane rejects when all eight corners are in front of it.
int BruteForceBox(const Frustum& f, const AABB& b)
{
    // A corner exactly on a plane counts as neither in front nor behind, so a box touching a plane
    // from inside yields 0, not -1.
    int behindAll = 0;
    for (const Plane& p : f.planes)
    {
        int front = 0, behind = 0;
        for (const Vec3& q : b.GetEdgePoints())
        {
            const float s = p.normal * q - p.d;
            front += s > 0;
            behind += s < 0;
        }
        if (front == 8)
            return 1;
        behindAll += behind == 8;
    }
    return behindAll == 6 ? -1 : 0;
}
}

TEST(Frustum, PlanesFromCornersPointOutwards)
{
    const View v = TiltedView();
    const Frustum f = FromView(v);
    const Vec3 midway = v.eye + v.Forward() * ((v.nearDist + v.farDist) / 2);
    EXPECT_EQ(f.CheckCollision(midway), -1);
    for (const Plane& p : f.planes)
        EXPECT_LT(p.normal * midway - p.d, 0);
    // Plane order: near, far, +right, -right, top, bottom.
    const Vec3 outward[6] = {-v.Forward(), v.Forward(), v.right, -v.right, v.up, -v.up};
    // The side planes lean with the opening of the view, so their normals do not equal right or
    // up; the test asks only for a clear component in the expected direction.
    for (int i = 0; i < 6; ++i)
        EXPECT_GT(f.planes[i].normal * outward[i], 0.3f) << "plane " << i;
}

TEST(Frustum, PointsAgreeWithTheViewVolume)
{
    const View v = TiltedView();
    const Frustum f = FromView(v);
    Rng rng(21);
    for (int i = 0; i < 3000; ++i)
    {
        const Vec3 p = v.eye + rng.InBox(-45, 45);
        const float margin = v.InsideMargin(p);
        // The skipped band is wider than the 0.001 tolerance of the point test, so a point that is
        // kept as inside cannot come back as 0.
        if (std::fabs(margin) < 0.01f)
            continue;
        const int r = f.CheckCollision(p);
        if (margin > 0)
            EXPECT_EQ(r, -1);
        else
            EXPECT_NE(r, -1); // 0 only when within 0.001 of a later plane's extension
    }
}

TEST(Frustum, PointToleranceAndDefaultPlanes)
{
    const Frustum def;
    struct Case { float x; int expected; };
    // The default planes all act like x = 0 here, so y and z have no influence. The tolerance is
    // inclusive: 0.001 still gives 0, while 0.0011 gives 1.
    const Case cases[] = {{-0.0011f, -1}, {-0.0009f, 0}, {0, 0}, {0.001f, 0}, {0.0011f, 1}, {5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(def.CheckCollision(Vec3(c.x, 3, -2)), c.expected) << "x = " << c.x;
}

TEST(Frustum, SpheresStopAtTheFirstStraddledPlane)
{
    const View v; // looks along +z from the origin, near 1, far 10
    const Frustum f = FromView(v);
    // In the last sphere check the centre is 10 beyond the far plane, yet the result is 0: the
    // walk meets the straddled top plane before the far plane gets its turn. A 0 therefore does
    // not prove that the sphere is visible.
    EXPECT_EQ(f.CheckCollision(Sphere(Vec3(0, 0, 5), 1)), -1);
    EXPECT_EQ(f.CheckCollision(Sphere(Vec3(0, 0, 10), 1)), 0);
    EXPECT_EQ(f.CheckCollision(Sphere(Vec3(0, 0, 20), 1)), 1);
    // Outside, but crossing the extension of the top plane: possibly visible.
    EXPECT_EQ(f.CheckCollision(Sphere(Vec3(0, 10, 20), 1)), 0);
}

TEST(Frustum, BoxesAgreeWithTheirCornersForAnyHint)
{
    const View v = TiltedView();
    const Frustum f = FromView(v);
    Rng rng(4);
    // The values cover starts below 6, larger ones that need the modulo, and ones so near UINT_MAX
    // that adding steps wraps. The classification must not depend on the start.
    const unsigned int hints[] = {0, 1, 5, 6, 1000, UINT_MAX - 6, UINT_MAX - 4, UINT_MAX - 1, UINT_MAX};
    for (int i = 0; i < 2000; ++i)
    {
        const AABB box(v.eye + rng.InBox(-45, 45), rng.InBox(0.1f, 6));
        const int expected = BruteForceBox(f, box);
        for (const unsigned int start : hints)
        {
            unsigned int hint = start;
            const int r = f.CheckCollision(box, hint);
            ASSERT_EQ(r, expected) << "hint " << start;
            if (r == 1)
            {
                const unsigned int k = hint - start; // wraps like the walk
                EXPECT_LT(k, 6u);
                // The plane is found from start and k, not from hint % 6, because 2^32 is not a
                // multiple of 6. Starting at UINT_MAX, four steps leave hint = 3, but the plane
                // reached is (3 + 4) % 6 = 1.
                EXPECT_EQ(f.planes[(start % 6 + k) % 6].CheckCollision(box, nullptr), 1);
            }
            else
                EXPECT_EQ(hint, start);
        }
    }
}

TEST(Frustum, HintRemembersTheRejectingPlane)
{
    const View v;
    const Frustum f = FromView(v);
    // Beyond the far plane (plane 1) only.
    const AABB far(Vec3(0, 0, 15), Vec3(0.5f, 0.5f, 0.5f));
    // The walk visits planes 4, 5, 0 and 1, so three steps make the hint 7, and 7 % 6 = 1 starts
    // the next call at the rejecting plane.
    unsigned int hint = 4;
    EXPECT_EQ(f.CheckCollision(far, hint), 1);
    EXPECT_EQ(hint, 7u);
    EXPECT_EQ(f.CheckCollision(far, hint), 1); // starts at plane 1: rejected at once
    EXPECT_EQ(hint, 7u);
    // Where hint + 6 wraps, the walk still reaches plane 1.
    hint = UINT_MAX; // mod 6 = 3: planes 3, 4, 5, 0, then 1 rejects
    EXPECT_EQ(f.CheckCollision(far, hint), 1);
    EXPECT_EQ(hint, 3u); // UINT_MAX + 4, wrapped
}

TEST(Frustum, OrientedBoxes)
{
    const View v;
    const Frustum f = FromView(v);
    OBB inside;
    inside.SetPosition(Vec3(0, 0, 5));
    inside.SetRotation(Vec3(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(f.CheckCollision(inside), -1);
    OBB crossing = inside;
    crossing.SetPosition(Vec3(0, 0, 10));
    EXPECT_EQ(f.CheckCollision(crossing), 0);
    OBB outside = inside;
    outside.SetPosition(Vec3(0, 0, -5));
    EXPECT_EQ(f.CheckCollision(outside), 1);
}

TEST(Frustum, AssignmentBuildsPlanesOnly)
{
    View a;
    Vec3 ca[8];
    a.Corners(ca);
    Frustum f(ca);
    View b = TiltedView();
    Vec3 cb[8];
    b.Corners(cb);
    // Assigning a corner array replaces the planes but keeps the stored corners, so afterwards
    // f.corners still describes the first view while f.planes describes the second. The zero
    // tolerances demand exact copies.
    f = cb;
    const Frustum expected(cb);
    for (int i = 0; i < 6; ++i)
    {
        ExpectNear(f.planes[i].normal, expected.planes[i].normal, 0);
        EXPECT_EQ(f.planes[i].d, expected.planes[i].d);
    }
    for (int i = 0; i < 8; ++i)
        ExpectNear(f.corners[i], ca[i], 0);
    const Frustum copied(cb, f.planes[0], f.planes[1], f.planes[2], f.planes[3], f.planes[4], f.planes[5]);
    for (int i = 0; i < 8; ++i)
        ExpectNear(copied.corners[i], cb[i], 0);
}
