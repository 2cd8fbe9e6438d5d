/*
 * Composes, applies and inverts 4x4 transforms and stores them as JSON. Rotation and inversion are
 * delegated to Mat3x3 for the upper-left block, while the translation sits in the last column
 * (elements 3, 7 and 11). Scale and Translate overwrite the whole matrix, so transforms are
 * combined by multiplying separate matrices.
 */
#include "System/Math/Mat4x4.h"

#include "Core/JsonRead.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
Mat4x4::Mat4x4(const Mat3x3& r)
    : m{r.m[0], r.m[1], r.m[2], 0, r.m[3], r.m[4], r.m[5], 0, r.m[6], r.m[7], r.m[8], 0, 0, 0, 0, 1}
{
}

Mat4x4 Mat4x4::operator*(const Mat4x4& b) const
{
    Mat4x4 c;
    for (int r = 0; r < 4; ++r)
    {
        const float* a = m + 4 * r;
        for (int col = 0; col < 4; ++col)
            c.m[4 * r + col] =
                a[0] * b.m[col] + a[1] * b.m[4 + col] + a[2] * b.m[8 + col] + a[3] * b.m[12 + col];
    }
    return c;
}

Mat4x4 Mat4x4::operator*=(const Mat4x4& b)
{
    *this = *this * b;
    // Returned by value, so changing the result leaves this matrix alone.
    return *this;
}

Vec4 Mat4x4::operator*(const Vec4& v) const
{
    return {GetRow4(0) * v, GetRow4(1) * v, GetRow4(2) * v, GetRow4(3) * v};
}

// Treats v as a point with w = 1, so translation applies; the bottom row is ignored and nothing is
// divided by w.
Vec3 Mat4x4::Transform3(const Vec3& v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3],
            m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7],
            m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11]};
}

Mat4x4 Mat4x4::Transpose() const
{
    return {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
            m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
}

Mat4x4 Mat4x4::Inverse() const
{
    // Valid only when the bottom row is 0 0 0 1. Undoing A·v + t gives the inverse of A times v,
    // minus the inverse of A times t: a scale of 2 with translation 6 inverts to scale 0.5 and
    // translation -3.
    const Mat3x3 inv = GetMat3x3().GetInverseMatrix();
    const Vec3 t = -(inv * Vec3(m[3], m[7], m[11]));
    Mat4x4 r(inv);
    r.SetCol3(3, t);
    return r;
}

Mat3x3 Mat4x4::GetMat3x3() const
{
    return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
}

Vec3 Mat4x4::GetEuler() const { return GetMat3x3().GetEuler(); }

void Mat4x4::Identity()
{
    *this = Mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void Mat4x4::Scale(Vec3 s)
{
    Identity();
    m[0] = s.x;
    m[5] = s.y;
    m[10] = s.z;
}

void Mat4x4::Translate(Vec3 t)
{
    Identity();
    SetCol3(3, t);
}

Mat4x4 Mat4x4::Rotate(const Vec3& euler) { return Mat4x4(Mat3x3::Rotation(euler)); }

Mat4x4 Mat4x4::Rotate(float angle, const Vec3& axis)
{
    return Mat4x4(Mat3x3::Rotation(angle, axis));
}

Mat4x4 Mat4x4::CreateTransformationMat(const Vec3& scale, const Vec3& euler,
                                       const Vec3& translation)
{
    Mat4x4 t, s;
    t.Translate(translation);
    s.Scale(scale);
    // Read right to left: scale, rotate, then translate. With scale 2, no rotation and translation
    // 5 on x, the point x = 1 lands at 7.
    return t * (Rotate(euler) * s);
}

namespace
{
// "m" followed by the row and the column digit.
const char* const kElementKeys[16] = {"m00", "m01", "m02", "m03", "m10", "m11", "m12", "m13",
                                      "m20", "m21", "m22", "m23", "m30", "m31", "m32", "m33"};
}

// Discards whatever j held before. from_json looks up the same keys, so renaming one breaks
// reading of saved matrices.
void to_json(json& j, const Mat4x4& mat)
{
    j = json::object();
    for (int i = 0; i < 16; ++i)
        j[kElementKeys[i]] = mat.m[i];
}

void from_json(const json& j, Mat4x4& mat)
{
    for (int i = 0; i < 16; ++i)
        mat.m[i] = ReadFloat(j, kElementKeys[i]);
}
}
