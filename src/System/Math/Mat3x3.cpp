/*
 * Implements 3x3 matrix arithmetic, inversion and conversion to and from rotations. The operators
 * build a fresh result, except the scaling assignment, which works in place and also serves the
 * scalar product. Rotation and GetEuler depend on the same angle order and element layout, so a
 * change to one must be matched in the other.
 */
#include "System/Math/Mat3x3.h"

#include "Core/Assert.h"

#include <cmath>

namespace OrvaneEngine
{
Mat3x3 Mat3x3::operator+(const Mat3x3& o) const
{
    Mat3x3 r;
    for (int i = 0; i < 9; ++i)
        r.m[i] = m[i] + o.m[i];
    return r;
}

Mat3x3 Mat3x3::operator-(const Mat3x3& o) const
{
    Mat3x3 r;
    for (int i = 0; i < 9; ++i)
        r.m[i] = m[i] - o.m[i];
    return r;
}

Mat3x3 Mat3x3::operator*(float s) const
{
    Mat3x3 r = *this;
    return r *= s;
}

Mat3x3& Mat3x3::operator*=(float s)
{
    for (float& e : m)
        e *= s;
    return *this;
}

Vec3 Mat3x3::operator*(const Vec3& v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

// The product applies b to a vector first and this matrix second. Writing into a separate c lets a
// matrix be multiplied by itself.
Mat3x3 Mat3x3::operator*(const Mat3x3& b) const
{
    Mat3x3 c;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            c.m[3 * r + col] = m[3 * r] * b.m[col] + m[3 * r + 1] * b.m[3 + col] +
                               m[3 * r + 2] * b.m[6 + col];
    return c;
}

// Compares exactly, without tolerance, so rounding differences count and a matrix holding NaN
// isn't equal even to itself.
bool Mat3x3::operator==(const Mat3x3& o) const
{
    for (int i = 0; i < 9; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

Vec3 Mat3x3::GetRow3(unsigned i) const
{
    OE_ASSERT(i < 3);
    return {m[3 * i], m[3 * i + 1], m[3 * i + 2]};
}

Vec3 Mat3x3::GetCol3(unsigned i) const
{
    OE_ASSERT(i < 3);
    return {m[i], m[i + 3], m[i + 6]};
}

Mat3x3 Mat3x3::Transpose() const
{
    return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
}

float Mat3x3::GetDeterminant() const
{
    return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
           m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
}

void Mat3x3::SetIdentity()
{
    *this = Mat3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

Mat3x3 Mat3x3::GetInverseMatrix() const
{
    const float det = GetDeterminant();
    // Element (r, c) is the cofactor of (c, r): the adjugate.
    Mat3x3 adj(m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
               m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
               m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    // A zero determinant leaves infinities or NaN in the result, so callers must rule it out
    // beforehand.
    for (float& e : adj.m)
        e /= det;
    return adj;
}

Vec3 Mat3x3::GetEuler() const
{
    // Elements 0 and 3 are cos z · cos y and sin z · cos y, so sy is the size of cos y and never
    // negative. The y angle therefore stays within ±90°: a rotation built with y = 120° alone
    // comes back as y = 60° with x and z half turns, which is the same rotation.
    const float sy = std::sqrt(m[0] * m[0] + m[3] * m[3]);
    if (static_cast<double>(sy) > 1e-6)
        return {std::atan2(m[7], m[8]), std::atan2(-m[6], sy), std::atan2(m[3], m[0])};
    // Near ±90° about y: z is taken as 0.
    return {std::atan2(-m[5], m[4]), std::atan2(-m[6], sy), 0.0f};
}

Mat3x3 Mat3x3::Rotation(const Vec3& e)
{
    const float cx = std::cos(e.x), sx = std::sin(e.x);
    const float cy = std::cos(e.y), sy = std::sin(e.y);
    const float cz = std::cos(e.z), sz = std::sin(e.z);
    return {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
            sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
            -sy,     cy * sx,                cy * cx};
}

// For a quarter turn about z, c = 0 and s = t = 1, so the first column becomes (0, 1, 0): positive
// angles carry x towards y.
Mat3x3 Mat3x3::Rotation(float angle, const Vec3& axis)
{
    const Vec3 a = axis.Unit();
    const float x = a.x, y = a.y, z = a.z;
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    return {x * x * t + c,     x * y * t - z * s, x * z * t + y * s,
            x * y * t + z * s, y * y * t + c,     y * z * t - x * s,
            x * z * t - y * s, y * z * t + x * s, z * z * t + c};
}

Mat3x3 Mat3x3::Scale(const Vec3& s)
{
    return {s.x, 0, 0, 0, s.y, 0, 0, 0, s.z};
}
}
