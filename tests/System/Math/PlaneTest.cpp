/*
 * Pins down how Plane stores its normal and offset and how it sorts points, boxes and spheres into
 * behind (-1), touching (0) and in front (1). The signed distance underneath is normal * q - d.
 * Hand-worked cases fix the boundaries, then random boxes are checked against ClassifyCorners,
 * which derives the answer from the corner points alone.
 */
#include "System/Math/Plane.h"

#include "System/Math/AABB.h"
#include "Support/MathSupport.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include <cmath>

using OrvaneEngine::AABB;
using OrvaneEngine::OBB;
using OrvaneEngine::Sphere;
using OrvaneEngine::Vec3;
using namespace OrvaneTest;

TEST(Plane, ConstructorsNormaliseTheNormalOnly)
{
    const Plane a(Vec3(0, 2, 0), 3.0f);
    ExpectNear(a.normal, Vec3(0, 1, 0), 0);
    EXPECT_EQ(a.d, 3); // not rescaled to 1.5
    // The point comes first and the normal second: d is (0, 3, 0) · (0, 1, 0) = 3, while the
    // unnormalised normal would give 6.
    const Plane b(Vec3(0, 3, 0), Vec3(0, 2, 0));
    ExpectNear(b.normal, Vec3(0, 1, 0), 0);
    EXPECT_EQ(b.d, 3);
    const Plane def;
    ExpectNear(def.normal, Vec3(1, 0, 0), 0);
    EXPECT_EQ(def.d, 0);
}

TEST(Plane, ZeroNormalPutsEveryPointBehind)
{
    const Plane p(Vec3(0, 0, 0), 1.0f);
    ExpectNear(p.normal, Vec3(0, 0, 0), 0);
    // With a zero normal the distance is 0 - d = -1 wherever q lies, so only a tolerance of at
    // least 1 reports contact; the tolerance bound is inclusive.
    for (const Vec3& q : {Vec3(0, 0, 0), Vec3(100, -5, 3), Vec3(-1e6f, 0, 0)})
    {
        EXPECT_EQ(p.CheckCollision(q, 0.0f), -1);
        EXPECT_EQ(p.CheckCollision(q, 0.999f), -1);
        EXPECT_EQ(p.CheckCollision(q, 1.0f), 0);
    }
}

TEST(Plane, ProjectAndClassifyPoints)
{
    const Plane p(Vec3(0, 1, 0), 3.0f);
    ExpectNear(p.ProjectPoint(Vec3(1, 5, 1)), Vec3(1, 3, 1), 0);
    struct Case { float y; float eps; int expected; };
    const Case cases[] = {
        {3.0f, 0.0f, 0},   {3.5f, 0.0f, 1},   {2.5f, 0.0f, -1},
        {3.4f, 0.5f, 0},   {2.6f, 0.5f, 0},   {3.6f, 0.5f, 1}, {2.4f, 0.5f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.CheckCollision(Vec3(7, c.y, -2), c.eps), c.expected) << "y = " << c.y;
}

TEST(Plane, BoxAgainstPlaneAndNearestDistance)
{
    // Plane y = 0; the box's extent along y decides lo and hi.
    const Plane p(Vec3(0, 1, 0), 0.0f);
    struct Case { float centreY; float halfY; int expected; float nearest; };
    const Case cases[] = {
        {1, 1, 0, 0},      // face on the plane: lo = 0
        {3, 1, 1, 2},      // lo 2, hi 4
        {0, 3, 0, 3},      // lo -3, hi 3: ties go to hi
        {-3, 1, -1, -2},   // lo -4, hi -2
        {0.5f, 1, 0, -0.5f},
    };
    for (const Case& c : cases)
    {
        // Starts at a value no case expects, so a call that leaves it unwritten fails.
        float nearest = 99;
        const AABB box(Vec3(5, c.centreY, -7), Vec3(2, c.halfY, 4));
        EXPECT_EQ(p.CheckCollision(box, &nearest), c.expected) << "centre y " << c.centreY;
        EXPECT_EQ(nearest, c.nearest) << "centre y " << c.centreY;
        EXPECT_EQ(p.CheckCollision(box, nullptr), c.expected);
    }
    // Comparisons with NaN are false, so neither "behind" nor "touching" can be established and
    // the result is 1.
    const AABB nan(Vec3(std::nanf(""), 0, 0), Vec3(1, 1, 1));
    EXPECT_EQ(Plane(Vec3(1, 0, 0), 0.0f).CheckCollision(nan, nullptr), 1);
}

TEST(Plane, SphereAgainstPlane)
{
    const Plane p(Vec3(0, 0, 1), 2.0f);
    EXPECT_EQ(p.CheckCollision(Sphere(Vec3(0, 0, 4), 1)), 1);
    EXPECT_EQ(p.CheckCollision(Sphere(Vec3(0, 0, 3), 1)), 0); // touching
    EXPECT_EQ(p.CheckCollision(Sphere(Vec3(0, 0, 1), 1)), 0);
    EXPECT_EQ(p.CheckCollision(Sphere(Vec3(0, 0, 0.5f), 1)), -1);
}

namespace
{
// Classification of a set of points by their extreme signed distances.
int ClassifyCorners(const Plane& p, const std::vector<Vec3>& pts, float& lo, float& hi)
{
    // The infinities give way to the first point; an empty set would keep them and classify as 0.
    lo = INFINITY;
    hi = -INFINITY;
    for (const Vec3& q : pts)
    {
        lo = std::min(lo, p.normal * q - p.d);
        hi = std::max(hi, p.normal * q - p.d);
    }
    // Equal signs give a positive product: -4 and -2 make 8, and hi < 0 then selects -1. Opposite
    // signs or a zero mean the plane is reached.
    return lo * hi <= 0 ? 0 : (hi < 0 ? -1 : 1);
}
}

TEST(Plane, BoxesAgreeWithTheirCorners)
{
    Rng rng(3);
    int checked = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const Plane p(rng.UnitVector(), rng.Uniform(-3, 3));
        const OBB obb = rng.Box(3.2f, 0.1f, 2, 4);
        float lo, hi;
        const int expected = ClassifyCorners(p, obb.GetEdgePoints(), lo, hi);
        // Near-touching boxes are skipped, since rounding could flip the sign of lo or hi and
        // change the class.
        if (std::fabs(lo) > 1e-3f && std::fabs(hi) > 1e-3f)
        {
            EXPECT_EQ(p.CheckCollision(obb), expected);
            ++checked;
        }
        const AABB box(rng.InBox(-4, 4), rng.InBox(0.1f, 2));
        const int boxExpected = ClassifyCorners(p, box.GetEdgePoints(), lo, hi);
        float nearest;
        if (std::fabs(lo) > 1e-4f && std::fabs(hi) > 1e-4f)
        {
            EXPECT_EQ(p.CheckCollision(box, &nearest), boxExpected);
            EXPECT_NEAR(nearest, std::fabs(lo) < std::fabs(hi) ? lo : hi, 1e-4f);
        }
    }
    // Keeps the filter from hollowing out the test: more than 1900 of the 2000 oriented boxes must
    // really have been compared.
    EXPECT_GT(checked, 1900);
}
