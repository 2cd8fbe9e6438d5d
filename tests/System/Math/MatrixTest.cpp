/*
 * Checks Mat3x3 and Mat4x4 against glm on random input, and against fixed values where a
 * convention matters. The engine's matrices are stored row by row with the translation in column
 * 3, so comparisons with glm's column-major ones go through ToGlm and ExpectNearGlm, which hide
 * the difference. The remaining tests cover the accessors, the index checks, import from Assimp
 * and the JSON form.
 */
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"

#include "Support/MathSupport.h"

#include <assimp/matrix4x4.inl>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Mat4x4 has no == of its own.
bool Same(const Mat4x4& a, const Mat4x4& b)
{
    // Exact comparison without tolerance, fit only for values that were copied or stored, not
    // recomputed another way.
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

// GoogleTest builds a new fixture for each test, so m_rng restarts from the same seed and no
// test's input depends on which others ran.
class RandomMatrices : public testing::Test
{
protected:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }
    // The braces matter: they fix the order of the three draws as x, y, z, which call parentheses
    // would leave unspecified.
    Vec3 RandomVec3(float lo = -10, float hi = 10) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    Mat4x4 RandomMat4()
    {
        Mat4x4 a;
        for (float& e : a.m)
            e = Uniform(-5, 5);
        return a;
    }
    Mat3x3 RandomMat3()
    {
        Mat3x3 a;
        for (float& e : a.m)
            e = Uniform(-5, 5);
        return a;
    }
    // Rotation, translation and a scale that is far from singular.
    Mat4x4 RandomAffine()
    {
        // The arguments are scale, rotation, translation. Scales of at least 0.5 keep the
        // determinant at 0.125 or more, so the inverses stay accurate enough for the tolerances.
        return Mat4x4::CreateTransformationMat(RandomVec3(0.5f, 3), RandomVec3(-kPi, kPi), RandomVec3());
    }

    std::mt19937 m_rng{1234};
};
}

TEST_F(RandomMatrices, ProductsMatchGlm)
{
    for (int i = 0; i < 100; ++i)
    {
        const Mat4x4 a = RandomMat4(), b = RandomMat4();
        ExpectNearGlm(a * b, ToGlm(a) * ToGlm(b), 1e-3f);
        Mat4x4 c = a;
        // The returned value is compared with c after the update, so returning the old matrix
        // would fail.
        const Mat4x4 returned = (c *= b);
        EXPECT_TRUE(Same(returned, c));
        ExpectNearGlm(c, ToGlm(a) * ToGlm(b), 1e-3f);

        const Vec4 v(Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5), Uniform(-5, 5));
        const glm::vec4 gv = ToGlm(a) * glm::vec4(v.x, v.y, v.z, v.w);
        const Vec4 av = a * v;
        EXPECT_NEAR(av.x, gv.x, 1e-3f);
        EXPECT_NEAR(av.w, gv.w, 1e-3f);

        const Mat3x3 p = RandomMat3(), q = RandomMat3();
        ExpectNearGlm(p * q, ToGlm(p) * ToGlm(q), 1e-3f);
        EXPECT_NEAR(p.GetDeterminant(), glm::determinant(ToGlm(p)), 1e-2f);
    }
}

TEST_F(RandomMatrices, RotationsMatchGlm)
{
    for (int i = 0; i < 100; ++i)
    {
        const Vec3 e = RandomVec3(-kPi, kPi);
        // The x turn is applied first, then y, then z, because the rightmost factor meets the
        // vector first.
        const glm::mat4 g = glm::rotate(glm::mat4(1), e.z, {0, 0, 1}) *
                            glm::rotate(glm::mat4(1), e.y, {0, 1, 0}) *
                            glm::rotate(glm::mat4(1), e.x, {1, 0, 0});
        ExpectNearGlm(Mat4x4::Rotate(e), g, 1e-5f);
        ExpectNearGlm(Mat3x3::Rotation(e), glm::mat3(g), 1e-5f);

        const float angle = Uniform(-kPi, kPi);
        const Vec3 axis = RandomVec3();
        // glm gets a unit axis while the engine gets the raw one, so the engine has to normalise
        // it itself.
        const glm::mat4 ga = glm::rotate(glm::mat4(1), angle, glm::normalize(glm::vec3(axis.x, axis.y, axis.z)));
        ExpectNearGlm(Mat4x4::Rotate(angle, axis), ga, 1e-5f);
        ExpectNearGlm(Mat3x3::Rotation(angle, axis), glm::mat3(ga), 1e-5f);
    }
}

TEST_F(RandomMatrices, InversesMatchGlm)
{
    for (int i = 0; i < 100; ++i)
    {
        const Mat4x4 a = RandomAffine();
        ExpectNearGlm(a.Inverse(), glm::inverse(ToGlm(a)), 1e-3f);
        ExpectNearGlm(a.Inverse() * a, glm::mat4(1), 1e-4f);

        const Mat3x3 r = a.GetMat3x3();
        // This block still contains the scale, so its transpose would not do as the inverse.
        ExpectNearGlm(r.GetInverseMatrix(), glm::inverse(ToGlm(r)), 1e-3f);
    }
}

TEST_F(RandomMatrices, EulerRoundTrip)
{
    for (int i = 0; i < 100; ++i)
    {
        // Principal ranges of atan2, away from the y = ±90° branch.
        const Vec3 e(Uniform(-3, 3), Uniform(-1.5f, 1.5f), Uniform(-3, 3));
        ExpectNear(Mat3x3::Rotation(e).GetEuler(), e, 1e-4f);
        ExpectNear(Mat4x4::Rotate(e).GetEuler(), e, 1e-4f);
    }
}

TEST(MatrixTest, TranslationScaleAndTransform)
{
    Mat4x4 t;
    t.Translate(Vec3(1, 2, 3));
    EXPECT_EQ(t.Transform3(Vec3(0, 0, 0)), Vec3(1, 2, 3));
    EXPECT_EQ(t.GetCol3(3), Vec3(1, 2, 3));

    // Scale overwrites the whole matrix rather than multiplying: the translation set above is
    // gone.
    t.Scale(Vec3(2, 3, 4));
    EXPECT_TRUE(Same(t, Mat4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1)));

    const Mat4x4 m = Mat4x4::CreateTransformationMat(Vec3(2, 2, 2), Vec3(0, 0, 0), Vec3(1, 0, 0));
    // Scale comes before translation: 1 * 2 + 1 = 3. The other order would give 4.
    EXPECT_EQ(m.Transform3(Vec3(1, 0, 0)), Vec3(3, 0, 0));
}

TEST(MatrixTest, QuarterTurnsAboutZ)
{
    ExpectNear(Mat4x4::Rotate(Vec3(0, 0, kPi / 2)).Transform3(Vec3(1, 0, 0)), Vec3(0, 1, 0), 1e-5f);
    ExpectNear(Mat3x3::Rotation(kPi / 2, Vec3(0, 0, 5)) * Vec3(1, 0, 0), Vec3(0, 1, 0), 1e-5f);
    // A zero axis leaves cos(angle) on the diagonal and nothing else.
    EXPECT_EQ(Mat3x3::Rotation(0.5f, Vec3(0, 0, 0)),
              Mat3x3(std::cos(0.5f), 0, 0, 0, std::cos(0.5f), 0, 0, 0, std::cos(0.5f)));
}

TEST(MatrixTest, EulerNearNinetyDegreesTakesTheSecondBranch)
{
    // With y at 90 degrees the x and z turns share an axis and cannot be told apart, so z is set
    // to 0 and x takes the whole angle.
    const Vec3 e = Mat3x3::Rotation(Vec3(0.3f, kPi / 2, 0)).GetEuler();
    EXPECT_EQ(e.z, 0);
    EXPECT_NEAR(e.y, kPi / 2, 1e-3f);
    EXPECT_NEAR(e.x, 0.3f, 1e-3f);
}

TEST(MatrixTest, InverseAlwaysHasAnAffineLastRow)
{
    // The last row 5, 6, 7, 8 is ignored and comes back as 0, 0, 0, 1; the translation (1, 2, 3)
    // is just negated, as the rest is the identity.
    const Mat4x4 a(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 5, 6, 7, 8);
    EXPECT_EQ(a.Inverse().GetRow4(3), Vec4(0, 0, 0, 1));
    EXPECT_EQ(a.Inverse().GetCol3(3), Vec3(-1, -2, -3));
}

TEST(MatrixTest, RowAndColumnAccessors)
{
    Mat4x4 a;
    // Only three elements are written; the fourth keeps its 0 from the identity.
    a.SetRow3(1, Vec3(1, 2, 3));
    EXPECT_EQ(a.GetRow4(1), Vec4(1, 2, 3, 0));
    a.SetCol4(2, Vec4(7, 8, 9, 10));
    EXPECT_EQ(a.GetCol4(2), Vec4(7, 8, 9, 10));
    EXPECT_EQ(&a.Data(), &a.m[0]);

    const Mat3x3 b(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(b.GetRow3(2), Vec3(7, 8, 9));
    EXPECT_EQ(b.GetCol3(2), Vec3(3, 6, 9));
    EXPECT_EQ(b.Transpose().GetRow3(0), Vec3(1, 4, 7));
    EXPECT_EQ(Mat4x4(b).GetMat3x3(), b);
    EXPECT_EQ(Mat4x4(b).GetRow4(3), Vec4(0, 0, 0, 1));
}

TEST(MatrixDeathTest, Mat3x3IndexOutOfRange)
{
    const Mat3x3 a;
    // The pattern is matched against the text of the failed check, so renaming the index parameter
    // breaks this test.
    EXPECT_DEATH(a.GetRow3(3), "i < 3");
    EXPECT_DEATH(a.GetCol3(7), "i < 3");
}

TEST(MatrixTest, FromAssimpRowByRow)
{
    const aiMatrix4x4t<float> ai(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Mat4x4 a(ai);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a.m[i], i + 1);
}

TEST_F(RandomMatrices, JsonRoundTrip)
{
    for (int i = 0; i < 50; ++i)
    {
        const Mat4x4 a = RandomMat4();
        // Exact equality holds because a float widens to double without loss and the library
        // prints enough digits to read the same double back.
        EXPECT_TRUE(Same(json::parse(json(a).dump(4)).get<Mat4x4>(), a));
    }
}

TEST(MatrixJsonTest, KeysAreRowThenColumn)
{
    json j = Mat4x4();
    EXPECT_EQ(j.size(), 16u);
    EXPECT_EQ(j.at("m33"), 1.0);
    j["m03"] = 5;
    EXPECT_EQ(j.get<Mat4x4>().m[3], 5);

    Mat4x4 partial;
    j.erase("m10");
    j["m00"] = 9;
    // from_json is called directly because get would fill a matrix of its own, and the values
    // stored before the throw could not be seen.
    EXPECT_THROW(from_json(j, partial), json::out_of_range);
    EXPECT_EQ(partial.m[0], 9); // keys before the missing one are stored
}
