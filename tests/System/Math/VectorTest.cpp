/*
 * Pins down the arithmetic, comparison, printing and JSON form of the vector types and Color with
 * small values worked out by hand. The types differ on purpose in places, such as how they
 * normalise NaN and what happens to w, and the tests hold those differences fixed. JSON is checked
 * in both directions, including what a failed read leaves behind.
 */
#include "System/Math/Color.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace OrvaneEngine;

namespace
{
constexpr float kPi = 3.1415927f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
std::string Printed(const T& v)
{
    std::ostringstream os;
    os << v;
    return os.str();
}

// Compares within four units in the last place, so rounding passes but a NaN component fails.
void ExpectVec3(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
}

TEST(Vec2Test, ArithmeticAndFreeFunctions)
{
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 5), Vec2(4, 7));
    EXPECT_EQ(Vec2(1, 2) - Vec2(3, 5), Vec2(-2, -3));
    EXPECT_EQ(2.0f * Vec2(1, 2), Vec2(2, 4));
    EXPECT_EQ(Vec2(6, 8) / Vec2(2, 4), Vec2(3, 2));
    EXPECT_EQ(-Vec2(1, -2), Vec2(-1, 2));
    EXPECT_EQ(Vec2Project(Vec2(3, 4), Vec2(2, 0)), Vec2(12, 0));
    EXPECT_FLOAT_EQ(Vec2CrossProductMag(Vec2(1, 0), Vec2(0, 1)), 1);
    // Swapping the operands flips the sign: positive means the second vector is counterclockwise
    // from the first.
    EXPECT_FLOAT_EQ(Vec2CrossProductMag(Vec2(0, 1), Vec2(1, 0)), -1);
    EXPECT_FLOAT_EQ(Vec2Distance(Vec2(1, 1), Vec2(4, 5)), 5);
    EXPECT_FLOAT_EQ(Vec2SquareDistance(Vec2(1, 1), Vec2(4, 5)), 25);
    // The normal is a clockwise quarter turn, opposite to the positive angle of Rotate below.
    EXPECT_EQ(Vec2(1, 0).GetNormalVector(), Vec2(0, -1));

    Vec2 r = Vec2(1, 0);
    r.Rotate(kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);

    Vec2 d(6, 8);
    // Comparing addresses shows that the division changes d itself and returns a reference to it,
    // not a copy.
    EXPECT_EQ(&d.ComponentDiv(Vec2(2, 4)), &d);
    EXPECT_EQ(d, Vec2(3, 2));
}

TEST(Vec2Test, NormalizeGivesZeroForZeroAndNaN)
{
    EXPECT_EQ(Vec2(3, 4).Normalize(), Vec2(0.6f, 0.8f));
    EXPECT_EQ(Vec2(0, 0).Normalize(), Vec2(0, 0));
    // NaN falls back to the zero vector here, unlike Vec3, whose Unit passes it on.
    EXPECT_EQ(Vec2(kNaN, 1).Normalize(), Vec2(0, 0));
}

TEST(Vec3Test, ProductsAndSums)
{
    // Worked out: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3; the dot product is 4 + 10 + 18
    // = 32.
    ExpectVec3(Vec3(1, 2, 3) ^ Vec3(4, 5, 6), -3, 6, -3);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3) * Vec3(4, 5, 6), 32);
    EXPECT_FLOAT_EQ(Dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32);
    ExpectVec3(Cross(Vec3(1, 0, 0), Vec3(0, 1, 0)), 0, 0, 1);
    ExpectVec3(Vec3(1, 2, 3).SpecialScale(Vec3(2, 3, 4)), 2, 6, 12);
    // PositiveComponentSum adds the magnitudes, 1 + 2 + 3, while ComponentSum keeps the signs, -1
    // + 2 - 3.
    EXPECT_FLOAT_EQ(Vec3(-1, 2, -3).PositiveComponentSum(), 6);
    EXPECT_FLOAT_EQ(Vec3(-1, 2, -3).ComponentSum(), -2);
    ExpectVec3(Vec3(-1, 2, -3).GetAbs(), 1, 2, 3);
    // The flag becomes w: 1 lets a matrix translation move the vector, 0 leaves it out.
    EXPECT_EQ(Vec3(1, 2, 3).ConvertToVec4(true), Vec4(1, 2, 3, 1));
    EXPECT_EQ(Vec3(1, 2, 3).ConvertToVec4(false), Vec4(1, 2, 3, 0));
    // A zero component gives infinity instead of being caught.
    EXPECT_TRUE(std::isinf(Vec3(0, 1, 2).Inverse().x));
}

TEST(Vec3Test, NormalizeAndUnit)
{
    EXPECT_EQ(Vec3(0, 0, 0).Unit(), Vec3(0, 0, 0));
    Vec3 z(0, 0, 0);
    z.Normalize();
    EXPECT_EQ(z, Vec3(0, 0, 0));
    ExpectVec3(Vec3(0, 3, 4).Unit(), 0, 0.6f, 0.8f);
    // NaN is not exactly zero: it stays NaN.
    EXPECT_TRUE(std::isnan(Vec3(kNaN, 0, 0).Unit().y));
}

TEST(Vec3Test, RotateAboutAxisNormalisesIt)
{
    // The axis has length 5. Used unscaled, it would distort the result, while a proper quarter
    // turn about +z takes x to y at length 1.
    const Vec3 r = Vec3(1, 0, 0).Rotate(kPi / 2, Vec3(0, 0, 5));
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_NEAR(r.z, 0, 1e-6);
}

TEST(Vec4Test, Vec3OperandsKeepW)
{
    // Negating, and adding or subtracting a Vec3, leave w alone. Operations between two Vec4
    // include it, so the sum ends in 4 + 1 = 5 and the product is 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(-Vec4(1, 2, 3, 4), Vec4(-1, -2, -3, 4));
    EXPECT_EQ(Vec4(1, 2, 3, 4) + Vec3(1, 1, 1), Vec4(2, 3, 4, 4));
    EXPECT_EQ(Vec4(1, 2, 3, 4) - Vec3(1, 1, 1), Vec4(0, 1, 2, 4));
    Vec4 v(1, 2, 3, 4);
    v += Vec3(1, 1, 1);
    EXPECT_EQ(v, Vec4(2, 3, 4, 4));
    EXPECT_EQ(Vec4(1, 2, 3, 4) + Vec4(1, 1, 1, 1), Vec4(2, 3, 4, 5));
    EXPECT_FLOAT_EQ(Vec4(1, 2, 3, 4) * Vec4(1, 1, 1, 1), 10);
    EXPECT_EQ(Vec4(1, 2, 3, 4).ConvertToVec3(), Vec3(1, 2, 3));
}

TEST(VectorTest, NaNNeverComparesEqual)
{
    const Vec2 a(kNaN, 1);
    const Vec3 b(1, kNaN, 1);
    const Vec4 c(1, 1, 1, kNaN);
    // Comparing a vector with itself rules out a bytewise or address shortcut, which would call it
    // equal.
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);
    EXPECT_FALSE(b == b);
    EXPECT_TRUE(b != b);
    EXPECT_FALSE(c == c);
}

TEST(VectorTest, StreamOutput)
{
    EXPECT_EQ(Printed(Vec2(1, 2)), "(1, 2)");
    EXPECT_EQ(Printed(Vec3(1, 2, 3)), "(1,2,3)");
    EXPECT_EQ(Printed(Vec4(1, 2, 3, 4)), "(1,2,3,4)");
    EXPECT_EQ(Printed(Color()), "(0,0,0,1)");
}

TEST(ColorTest, ChannelsAreTheVec4View)
{
    Color c(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c.a, 1);
    // Writing through vec must show in g, because the channels and the vector share storage.
    c.vec.y = 0.5f;
    EXPECT_EQ(c.g, 0.5f);
    const Vec4 v = c;
    EXPECT_EQ(v, Vec4(0.1f, 0.5f, 0.3f, 1));
    EXPECT_EQ(Color(Vec4(1, 2, 3, 4)).b, 3);
}

TEST(VectorJsonTest, WritesOneNumberPerMember)
{
    const json j2 = Vec2(1, 2);
    EXPECT_EQ(j2, json::parse(R"({"x":1.0,"y":2.0})"));
    const json j4 = Color(0.5f, 0.25f, 1, 0).vec;
    EXPECT_EQ(j4, json::parse(R"({"x":0.5,"y":0.25,"z":1.0,"w":0.0})"));
    // The library's default object sorts its keys, so w comes first whatever order the members are
    // written in.
    EXPECT_EQ(j4.dump(4), "{\n    \"w\": 0.0,\n    \"x\": 0.5,\n    \"y\": 0.25,\n    \"z\": 1.0\n}");
}

TEST(VectorJsonTest, RoundTripsEveryFloat)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-1e6f, 1e6f);
    for (int i = 0; i < 200; ++i)
    {
        const Vec2 a(d(rng), d(rng));
        // The scaled z reaches magnitudes of about 1e-24 and below, which a fixed number of
        // decimals would turn into 0.
        const Vec3 b(d(rng), d(rng), 1e-30f * d(rng));
        const Vec4 c(d(rng), d(rng), d(rng), d(rng));
        // The comparison is exact: a float widens to double without loss, and the printed digits
        // must bring back the same value.
        EXPECT_EQ(json::parse(json(a).dump()).get<Vec2>(), a);
        EXPECT_EQ(json::parse(json(b).dump()).get<Vec3>(), b);
        EXPECT_EQ(json::parse(json(c).dump()).get<Vec4>(), c);
    }
}

TEST(VectorJsonTest, MissingKeyThrowsAfterStoringEarlierMembers)
{
    Vec3 v(9, 9, 9);
    // Calls from_json directly so that v can be inspected after the throw; get would return
    // nothing. x and y are already overwritten and z keeps its 9, so a caller that catches the
    // error holds a half-read vector.
    EXPECT_THROW(from_json(json::parse(R"({"x":1,"y":2})"), v), json::out_of_range);
    EXPECT_EQ(v, Vec3(1, 2, 9));

    // An array and a number written as a string are type errors, not missing keys.
    EXPECT_THROW(json::parse("[1,2,3]").get<Vec3>(), json::type_error);
    EXPECT_THROW(json::parse(R"({"x":"1","y":2,"z":3})").get<Vec3>(), json::type_error);
}

TEST(VectorJsonTest, BooleanReadsAsZeroOrOne)
{
    EXPECT_EQ(json::parse(R"({"x":1,"y":2,"z":3,"w":true})").get<Vec4>(), Vec4(1, 2, 3, 1));
}
