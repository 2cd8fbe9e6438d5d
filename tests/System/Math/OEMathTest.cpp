/*
 * Checks OEMath's scalar helpers with fixed values and its matrix builders against glm. The
 * storage order differs between builders: look-at and perspective matrices come out in glm's
 * column order, with the look-at translation in elements 12 to 14, while the orthographic one is
 * row by row like the engine's other matrices. Hence the first two are compared element by element
 * with glm's raw memory and the last through ExpectNearGlm.
 */
#include "System/Math/OEMath.h"

#include "Support/MathSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(OEMath, RoundToNearestTable)
{
    // The table fits a rule where a remainder of at least b / 2, in integer division, rounds up: 7
    // leaves 2 and 5 / 2 is 2, so 10, while 13 leaves 1 and 4 / 2 is 2, so 12.
    struct Case { int a, b, expected; };
    const Case cases[] = {
        {7, 5, 10}, {6, 5, 5}, {-7, 5, -5}, {-3, 5, 0}, {10, 5, 10}, {0, 5, 0},
        {12, 4, 12}, {14, 4, 16}, {13, 4, 12},
        {9, 0, 9}, {-4, 0, -4}, // nothing to round to: a unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(OEMath::roundToNearest(c.a, c.b), c.expected) << c.a << " to " << c.b;
}

TEST(OEMath, ScalarTable)
{
    EXPECT_EQ(OEMath::degToRad(180.0f), 3.1415927f);
    // The double overload still works from the float value of pi, so a full-precision pi would
    // fail here.
    EXPECT_DOUBLE_EQ(OEMath::degToRad(90.0), double(3.1415927f) / 2);
    EXPECT_EQ(OEMath::radToDeg(1.0f), 57.29578f);
    EXPECT_NEAR(OEMath::sinDeg(90), 1, 1e-7f);
    EXPECT_NEAR(OEMath::cosDeg(60), 0.5f, 1e-6f);
    EXPECT_NEAR(OEMath::tanDeg(45), 1, 1e-6f);
    EXPECT_NEAR(OEMath::sin(0.5f), std::sin(0.5f), 0);
    EXPECT_NEAR(OEMath::acos(-1), 3.1415927f, 1e-7f);
    EXPECT_NEAR(OEMath::asin(1), 3.1415927f / 2, 1e-7f);
    EXPECT_NEAR(OEMath::atan(1), 3.1415927f / 4, 1e-7f);
    EXPECT_EQ(OEMath::ceiling(-1.5f), -1);
    EXPECT_EQ(OEMath::flooring(-1.5f), -2);
    EXPECT_EQ(OEMath::square(-3), 9);
    EXPECT_EQ(OEMath::pythagoras(3, 4), 5);
}

TEST(OEMath, EulerAnglesOfTransposedRotations)
{
    // eulerAngles reads the transpose of what Mat3x3::Rotation builds and answers in degrees: 0.1
    // rad becomes 5.7296.
    const Vec3 e = OEMath::eulerAngles(Mat3x3::Rotation(Vec3(0.1f, 0.2f, 0.3f)).Transpose());
    ExpectNear(e, Vec3(5.7296f, 11.4592f, 17.1887f), 1e-3f);

    Rng rng(2);
    for (int i = 0; i < 300; ++i)
    {
        // Kept just inside pi for x and z and pi / 2 for y, since beyond them another set of
        // angles describes the same rotation.
        const Vec3 rad(rng.Uniform(-3.1f, 3.1f), rng.Uniform(-1.5f, 1.5f), rng.Uniform(-3.1f, 3.1f));
        const Vec3 deg = OEMath::eulerAngles(Mat3x3::Rotation(rad).Transpose());
        ExpectNear(deg, rad * 57.29578f, 2e-3f);
    }

    // Gimbal lock: m(0, 2) = -1 and +1.
    const Mat3x3 down(0, 0, -1, 0, 1, 0, 1, 0, 0);
    // The sign flips here: -1 in the corner element means y = +90, and +1 means -90.
    const Vec3 a = OEMath::eulerAngles(down);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 90);
    const Mat3x3 up(0, 1, 1, -1, 0, 0, 0, 0, 0);
    const Vec3 b = OEMath::eulerAngles(up);
    EXPECT_EQ(b.y, -90);
    EXPECT_NEAR(b.z, 90, 1e-4f); // atan2(1, 0)
}

TEST(OEMath, LookAtIsGlmsRightHandedViewMirroredInX)
{
    const Mat4x4 m = OEMath::GetLookAtMat(Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0));
    const float expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i] + 0.0f, expected[i]) << "element " << i;

    Rng rng(8);
    for (int i = 0; i < 300; ++i)
    {
        const Vec3 eye = rng.InBox(-20, 20), target = rng.InBox(-20, 20), up = rng.UnitVector();
        const Mat4x4 e = OEMath::GetLookAtMat(eye, target, up);
        // The engine's mirrored side axis matches no glm function, so the right-handed view is
        // used and the sign is corrected below.
        const glm::mat4 g = glm::lookAtRH(ToGlm(eye), ToGlm(target), ToGlm(up));
        const float* gp = glm::value_ptr(g);
        // The side axis (elements 0, 4, 8 and its translation 12) is negated, nothing else.
        for (int k = 0; k < 16; ++k)
        {
            const float sign = (k % 4 == 0) ? -1.0f : 1.0f;
            EXPECT_NEAR(e.m[k], sign * gp[k], 2e-4f) << "element " << k;
        }
    }
}

TEST(OEMath, PerspectiveMatchesGlmInColumnOrder)
{
    // The field of view is in degrees. With near 1 and far 3 the depth terms are -(3 + 1) / (3 -
    // 1) = -2 and -2 * 3 * 1 / (3 - 1) = -3.
    const Mat4x4 p = OEMath::GetPerspectiveProjMat(90, 1, 1, 3);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p.m[i], expected[i], 1e-6f) << "element " << i;

    Rng rng(12);
    for (int i = 0; i < 300; ++i)
    {
        const float fov = rng.Uniform(10, 150), aspect = rng.Uniform(0.3f, 3);
        const float n = rng.Uniform(0.01f, 5), f = n + rng.Uniform(1, 500);
        const Mat4x4 e = OEMath::GetPerspectiveProjMat(fov, aspect, n, f);
        const glm::mat4 g = glm::perspective(glm::radians(fov), aspect, n, f);
        const float* gp = glm::value_ptr(g);
        // The tolerance is relative above 1, as the depth term can grow large: near 5 and far 6
        // give -60.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(e.m[k], gp[k], 1e-4f * std::max(1.0f, std::fabs(gp[k]))) << "element " << k;
    }
}

TEST(OEMath, OrthoIsGlmsTransposeRowByRow)
{
    Rng rng(13);
    for (int i = 0; i < 300; ++i)
    {
        // Each upper bound exceeds its lower one by at least 1, so no extent that is divided by
        // comes near zero.
        const float l = rng.Uniform(-100, 0), r = l + rng.Uniform(1, 200);
        const float b = rng.Uniform(-100, 0), t = b + rng.Uniform(1, 200);
        const float n = rng.Uniform(-10, 10), f = n + rng.Uniform(1, 100);
        const Mat4x4 e = OEMath::GetOrthoProjMat(l, r, b, t, n, f);
        ExpectNearGlm(e, glm::ortho(l, r, b, t, n, f), 1e-5f);
        // The translation is where the engine's matrices keep it.
        const Vec3 centre((l + r) / 2, (b + t) / 2, -(n + f) / 2);
        // The view looks along -z, so the middle of the volume has a negated depth: near 2 and far
        // 4 put it at z = -3, which must map to 0.
        ExpectNear(e.Transform3(centre), Vec3(0, 0, 0), 1e-4f);
    }
}
