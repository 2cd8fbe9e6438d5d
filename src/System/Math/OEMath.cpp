/*
 * Wraps the standard math calls, adds degree versions, and builds view and projection matrices by
 * writing single elements of a matrix that starts as the identity. Elements a builder leaves out
 * therefore keep their identity values.
 */
#include "System/Math/OEMath.h"

#include <cmath>
#include <cstdlib>

namespace OrvaneEngine::OEMath
{
namespace
{
constexpr float kRadToDeg = 57.29578f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
}

float degToRad(float x) { return x * kPi / 180; }
double degToRad(double x) { return x * static_cast<double>(kPi) / 180; }
float radToDeg(float x) { return x * kRadToDeg; }

float sin(float x) { return std::sin(x); }
float cos(float x) { return std::cos(x); }
float tan(float x) { return std::tan(x); }
// An argument outside -1 to 1 gives NaN, here and in acos; nothing is clamped.
float asin(float x) { return static_cast<float>(std::asin(static_cast<double>(x))); }
float acos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
float atan(float x) { return static_cast<float>(std::atan(static_cast<double>(x))); }

float sinDeg(float x) { return std::sin(degToRad(x)); }
float cosDeg(float x) { return std::cos(degToRad(x)); }
float tanDeg(float x) { return std::tan(degToRad(x)); }

float ceiling(float x) { return std::ceil(x); }
float flooring(float x) { return std::floor(x); }
float square(float x) { return x * x; }

float pythagoras(float a, float b)
{
    const float sum = a * a + b * b;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

int roundToNearest(int a, int b)
{
    // No multiple of zero to round to.
    if (b == 0)
        return a;
    // The remainder takes the sign of a. With b = 10, a = 15 leaves 5 and goes up to 20, while a =
    // -18 leaves -8, which is below 5, and ends at -10.
    const int r = a % b;
    return a - r + (r < b / 2 ? 0 : b);
}

Vec3 eulerAngles(const Mat3x3& mat)
{
    auto m = [&mat](int r, int c) { return mat.m[3 * r + c]; };
    if (std::fabs(m(0, 2) + 1) < kFloatEpsilon)
        return {0, 90, std::atan2(m(1, 0), m(0, 0)) * kRadToDeg};
    if (std::fabs(m(0, 2) - 1) < kFloatEpsilon)
        return {0, -90, std::atan2(-m(1, 0), -m(0, 0)) * kRadToDeg};
    // In this layout m(0, 2) is minus the sine of the y angle, hence the sign; the other two
    // angles come from element pairs that share the factor cos y, which atan2 cancels.
    return {std::atan2(m(1, 2), m(2, 2)) * kRadToDeg, -std::asin(m(0, 2)) * kRadToDeg,
            std::atan2(m(0, 1), m(0, 0)) * kRadToDeg};
}

Mat4x4 GetLookAtMat(Vec3 eye, Vec3 target, Vec3 up)
{
    const Vec3 f = (eye - target).Unit();
    // The cross product vanishes when up is parallel to the viewing direction, so the two must
    // differ.
    const Vec3 s = (f ^ up).Unit();
    const Vec3 u = s ^ f;
    Mat4x4 r;
    r.m[0] = s.x; r.m[4] = s.y; r.m[8] = s.z;
    r.m[1] = u.x; r.m[5] = u.y; r.m[9] = u.z;
    r.m[2] = f.x; r.m[6] = f.y; r.m[10] = f.z;
    r.m[3] = r.m[7] = r.m[11] = 0;
    r.m[12] = -(s * eye);
    r.m[13] = -(u * eye);
    r.m[14] = -(f * eye);
    r.m[15] = 1;
    return r;
}

Mat4x4 GetPerspectiveProjMat(float fovY, float aspect, float near, float far)
{
    const float e = std::tan(fovY * 0.5f * kPi / 180);
    Mat4x4 r;
    r.m[0] = 1 / (e * aspect);
    r.m[5] = 1 / e;
    // With near 1 and far 3 this is -2 and element 14 is -3: z = -1 maps to -1, and z = -3 gives
    // 3, divided by w = 3, so 1.
    r.m[10] = -(near + far) / (far - near);
    r.m[11] = -1;
    r.m[14] = -(2 * near * far) / (far - near);
    r.m[15] = 0;
    return r;
}

Mat4x4 GetOrthoProjMat(float left, float right, float bottom, float top, float near, float far)
{
    Mat4x4 r;
    r.m[0] = 2 / (right - left);
    r.m[3] = -(right + left) / (right - left);
    r.m[5] = 2 / (top - bottom);
    r.m[7] = -(top + bottom) / (top - bottom);
    r.m[10] = -2 / (far - near);
    r.m[11] = -(far + near) / (far - near);
    return r;
}
}
