#include "System/Math/Plane.h"

#include "System/Math/MathTestUtil.h"

using OrvaneEngine::Vec3;
using MathTest::ExpectNear;

TEST(Plane, ConstructorsNormaliseTheNormalOnly)
{
    const Plane a(Vec3(0, 2, 0), 3.0f);
    ExpectNear(a.normal, Vec3(0, 1, 0), 0);
    EXPECT_EQ(a.d, 3); // not rescaled to 1.5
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
