/*
 * Checks Quaternion against hand-worked values, against the project's own matrices and against glm
 * as an independent reference. Components are given in the order w, x, y, z, and the angles passed
 * to Quaternion are in degrees. Comparisons go through ExpectQuat, with ExpectQuatGlm and ToGlm
 * bridging the two libraries. Further tests cover JSON, assimp's quaternion and the operations
 * that modify their object.
 */
#include "System/Math/Quaternion.h"

#include "Support/MathSupport.h"

#include <assimp/quaternion.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr float kTol = 1e-5f;

// Compares component by component, so q and -q count as different although they describe the same
// rotation; callers must settle the sign first. A tolerance of 0 demands equal values.
void ExpectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

void ExpectQuatGlm(const Quaternion& q, const glm::quat& g, float tol = kTol)
{
    ExpectQuat(q, g.w, g.x, g.y, g.z, tol);
}

glm::quat ToGlm(const Quaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

// Half of an angle within ±180 degrees stays within ±90, so w = cos(half) is not negative here.
Quaternion RandomUnit(Rng& rng)
{
    return Quaternion(rng.Uniform(-180, 180), rng.UnitVector());
}
}

TEST(Quaternion, DefaultIsZeroAndItsMatrixIsTheIdentity)
{
    Quaternion q;
    ExpectQuat(q, 0, 0, 0, 0, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(q.GetRotatationMatrix().m[i], Mat4x4().m[i]);
    // Normalising a zero quaternion must leave it zero; dividing by its length would produce NaN.
    q.Normalize();
    ExpectQuat(q, 0, 0, 0, 0, 0);
}

TEST(Quaternion, AxisAngleInDegreesKeepsTheAxisLength)
{
    const Quaternion q(90.0f, Vec3(0, 0, 1));
    ExpectQuat(q, 0.70710677f, 0, 0, 0.70710677f);
    ExpectNear(q.GetRotationMatrix3() * Vec3(1, 0, 0), Vec3(0, 1, 0), kTol);
    ExpectNear(q * Vec3(1, 0, 0), Vec3(0, 1, 0), kTol);
    // The axis is not normalised: sin 45° * 2 = 1.4142135, so a caller who wants a unit quaternion
    // must pass a unit axis.
    ExpectQuat(Quaternion(90.0f, Vec3(0, 0, 2)), 0.70710677f, 0, 0, 1.4142135f);
}

TEST(Quaternion, EulerDegreesMatchAxisAngleAndTheEulerMatrix)
{
    ExpectQuat(Quaternion(0.0, 0.0, 90.0), 0.70710677f, 0, 0, 0.70710677f);
    const Quaternion fromVec(Vec3(0, 0, 90));
    ExpectQuat(fromVec, 0.70710677f, 0, 0, 0.70710677f);

    Rng rng(11);
    for (int i = 0; i < 200; ++i)
    {
        const Vec3 deg = rng.InBox(-360, 360);
        const Quaternion q(double(deg.x), double(deg.y), double(deg.z));
        // Same rotation as Rz·Ry·Rx in radians.
        const Mat3x3 r = Mat3x3::Rotation(deg * (3.1415927f / 180.0f));
        const Mat3x3 qm = q.GetRotationMatrix3();
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(qm.m[k], r.m[k], 1e-5f);
        // glm builds the same qz·qy·qx product from radians.
        ExpectQuatGlm(q, glm::quat(glm::radians(ToGlm(deg))));
        // ConstructFromEuler leaves its object alone.
        Quaternion probe(1, 2, 3, 4);
        ExpectQuatGlm(probe.ConstructFromEuler(deg.x, deg.y, deg.z), ToGlm(q), 0);
        ExpectQuat(probe, 1, 2, 3, 4, 0);
    }
}

TEST(Quaternion, AgreesWithGlmOnRandomRotations)
{
    Rng rng(5);
    for (int i = 0; i < 200; ++i)
    {
        // Half angles reach ±360 degrees, so w takes both signs and the sign has to match glm's as
        // well.
        const float angle = rng.Uniform(-720, 720);
        const Vec3 axis = rng.UnitVector();
        const Quaternion a(angle, axis);
        ExpectQuatGlm(a, glm::angleAxis(glm::radians(angle), ToGlm(axis)));

        const Quaternion b = RandomUnit(rng);
        ExpectQuatGlm(a * b, ToGlm(a) * ToGlm(b));

        ExpectNearGlm(a.GetRotationMatrix3(), glm::mat3_cast(ToGlm(a)), kTol);
        ExpectNearGlm(a.GetRotatationMatrix(), glm::mat4_cast(ToGlm(a)), kTol);

        const Vec3 v = rng.InBox(-10, 10);
        const glm::vec3 gv = ToGlm(a) * ToGlm(v);
        ExpectNear(a * v, Vec3(gv.x, gv.y, gv.z), 1e-4f);
        ExpectNear(a.Rotate(v), a * v, 0);
        ExpectNear(a.GetRotationMatrix3() * v, a * v, 1e-4f);
        // The fourth component passes through the rotation unchanged.
        const Vec4 v4 = a * Vec4(v.x, v.y, v.z, 7);
        ExpectNear(v4.ConvertToVec3(), a * v, 0);
        EXPECT_EQ(v4.w, 7);
    }
}

TEST(Quaternion, HamiltonProductOfUnitAxes)
{
    // i * j = k but j * i = -k, which catches swapped operands.
    ExpectQuat(Quaternion(0, 1, 0, 0) * Quaternion(0, 0, 1, 0), 0, 0, 0, 1, 0);
    ExpectQuat(Quaternion(0, 0, 1, 0) * Quaternion(0, 1, 0, 0), 0, 0, 0, -1, 0);
}

TEST(Quaternion, MatrixRoundTripGivesTheQuaternionOrItsNegation)
{
    Rng rng(7);
    // Angles near 180 degrees drive the trace negative and exercise the other branches.
    const Vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<Quaternion> cases;
    for (const Vec3& axis : axes)
        cases.emplace_back(179.0f, axis);
    for (int i = 0; i < 300; ++i)
        cases.push_back(RandomUnit(rng));
    for (const Quaternion& q : cases)
    {
        Quaternion back;
        back = q.GetRotationMatrix3();
        // q and -q give the same matrix, so the conversion may return either. The sign of the dot
        // product picks the one to compare with.
        const float sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0 ? -1.0f : 1.0f;
        ExpectQuat(back, sign * q.w, sign * q.x, sign * q.y, sign * q.z, 1e-4f);
        // Construction and assignment from a matrix must give identical components, hence the zero
        // tolerance.
        const Quaternion constructed(q.GetRotationMatrix3());
        ExpectQuat(constructed, back.w, back.x, back.y, back.z, 0);
    }
}

TEST(Quaternion, SlerpTable)
{
    const Quaternion a(1, 0, 0, 0);
    const Quaternion b(0.70710677f, 0, 0, 0.70710677f);
    // Halfway to 90 degrees is 45 degrees about z: cos 22.5° = 0.9238795 and sin 22.5° =
    // 0.3826834.
    ExpectQuat(Quaternion::Slerp(a, b, 0.5f), 0.9238795f, 0, 0, 0.3826834f);
    // b flipped: equal rotations, linear weights.
    const Quaternion c(0.5f, 0.5f, 0.5f, 0.5f);
    ExpectQuat(Quaternion::Slerp(c, Quaternion(-0.5f, -0.5f, -0.5f, -0.5f), 0.5f), 0.5f, 0.5f, 0.5f, 0.5f);
    // Not clamped: t = 2 goes on to 180 degrees about z.
    ExpectQuat(Quaternion::Slerp(a, b, 2), 0, 0, 0, 1);
}

TEST(Quaternion, SlerpAgreesWithGlm)
{
    Rng rng(9);
    for (int i = 0; i < 300; ++i)
    {
        const Quaternion a = RandomUnit(rng);
        const Quaternion b = RandomUnit(rng);
        const float t = rng.Uniform(0, 1);
        // The signs must agree too: where the dot product is negative, glm negates the second
        // quaternion to take the shorter way.
        ExpectQuatGlm(Quaternion::Slerp(a, b, t), glm::slerp(ToGlm(a), ToGlm(b), t), 1e-4f);
    }
}

TEST(Quaternion, ScalingByAFloatChangesTheQuaternionItself)
{
    Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    // The product yields a matrix and also scales q in place. The matrix comes from the
    // unnormalised (1, 1, 1, 1), so its diagonal holds 1 - 2(1 + 1) = -3 and it is not a pure
    // rotation.
    const Mat4x4 m = q * 2.0f;
    ExpectQuat(q, 1, 1, 1, 1, 0);
    ExpectNearGlm(m, glm::mat4_cast(glm::quat(1, 1, 1, 1)), 0);
    q.Normalize();
    ExpectQuat(q, 0.5f, 0.5f, 0.5f, 0.5f, 1e-7f);
    q.Conjugate();
    ExpectQuat(q, 0.5f, -0.5f, -0.5f, -0.5f, 1e-7f);
}

TEST(Quaternion, JsonRoundTripAndMissingKey)
{
    const Quaternion q(0.1f, -0.2f, 0.3f, 0.9f);
    const json j = q;
    EXPECT_EQ(j, (json{{"x", -0.2f}, {"y", 0.3f}, {"z", 0.9f}, {"w", 0.1f}}));
    const Quaternion back = j.get<Quaternion>();
    ExpectQuat(back, q.w, q.x, q.y, q.z, 0);

    // The exception does not roll anything back: x, y and z are already overwritten while w keeps
    // its 5, so whoever catches it holds a mixed value.
    Quaternion partial(5, 5, 5, 5);
    EXPECT_THROW(from_json(json{{"x", 1}, {"y", 2}, {"z", 3}}, partial), json::out_of_range);
    ExpectQuat(partial, 5, 1, 2, 3, 0); // read up to the missing key
}

TEST(Quaternion, CopiesTheImportersQuaternion)
{
    const aiQuaternion ai(0.5f, -0.5f, 0.25f, 0.75f); // w, x, y, z
    ExpectQuat(Quaternion(ai), 0.5f, -0.5f, 0.25f, 0.75f, 0);
    Quaternion q;
    q = ai;
    ExpectQuat(q, 0.5f, -0.5f, 0.25f, 0.75f, 0);
}
