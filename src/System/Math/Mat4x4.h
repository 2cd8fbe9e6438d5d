#pragma once

#include "Core/Json.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

template <typename TReal>
class aiMatrix4x4t;

namespace OrvaneEngine
{
// Row by row (element (r, c) at 4r + c), acting on column vectors: the translation
// sits at elements 3, 7 and 11, and T·R·S applies the scale first.
union Mat4x4
{
    float m[16];

    Mat4x4() { Identity(); }
    Mat4x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }
    // Defined where assimp is included, so the core headers stay free of it.
    Mat4x4(const aiMatrix4x4t<float>& a);
    // The block in the upper left, the rest of the identity around it.
    explicit Mat4x4(const Mat3x3& r);

    float& Data() { return m[0]; }
    const float& Data() const { return m[0]; }

    // The row and column accessors trust their index (0 to 3).
    Vec3 GetRow3(unsigned i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2]}; }
    Vec4 GetRow4(unsigned i) const { return {m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]}; }
    Vec3 GetCol3(unsigned i) const { return {m[i], m[i + 4], m[i + 8]}; }
    Vec4 GetCol4(unsigned i) const { return {m[i], m[i + 4], m[i + 8], m[i + 12]}; }
    void SetRow3(int i, const Vec3& v) { m[4 * i] = v.x; m[4 * i + 1] = v.y; m[4 * i + 2] = v.z; }
    void SetCol3(int i, const Vec3& v) { m[i] = v.x; m[i + 4] = v.y; m[i + 8] = v.z; }
    void SetCol4(int i, const Vec4& v)
    {
        m[i] = v.x; m[i + 4] = v.y; m[i + 8] = v.z; m[i + 12] = v.w;
    }

    Mat4x4 operator*(const Mat4x4& b) const;
    // Returns a copy of the product, as callers expect.
    Mat4x4 operator*=(const Mat4x4& b);
    Vec4 operator*(const Vec4& v) const;
    // The point transformed, translation included, no division by w.
    Vec3 Transform3(const Vec3& v) const;

    Mat4x4 Transpose() const;
    // Inverse of an affine matrix; the result's last row is always (0, 0, 0, 1).
    Mat4x4 Inverse() const;
    Mat3x3 GetMat3x3() const;
    Vec3 GetEuler() const;

    void Identity();
    // Both replace the matrix; they do not multiply.
    void Scale(Vec3 s);
    void Translate(Vec3 t);

    static Mat4x4 Rotate(const Vec3& euler);
    static Mat4x4 Rotate(float angle, const Vec3& axis);
    // T·(R·S), Euler angles in radians.
    static Mat4x4 CreateTransformationMat(const Vec3& scale, const Vec3& euler,
                                          const Vec3& translation);
};

void to_json(json& j, const Mat4x4& mat);
void from_json(const json& j, Mat4x4& mat);
}
