/*
 * Builds quaternions from axis and angle, Euler angles or a matrix, combines and interpolates
 * them, and applies them to vectors directly or as a matrix. The conversions and the vector
 * product assume unit length, and products and interpolation can drift from it through rounding,
 * so callers have to use Normalize when it matters.
 */
#include "System/Math/Quaternion.h"

#include "Core/JsonRead.h"
#include "System/Math/OEMath.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
using OEMath::kPi;

Quaternion::Quaternion(float angle, Vec3 axis)
{
    // A quaternion holds half the angle: 90 degrees about the unit z axis gives w and z of about
    // 0.7071.
    const float h = angle * 0.5f * kPi / 180.0f;
    const float s = std::sin(h);
    w = std::cos(h);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

Quaternion::Quaternion(double ex, double ey, double ez)
{
    // Half angles in double, then cos and sin in float.
    const double toHalfRad = static_cast<double>(kPi) / 180.0;
    const float hx = static_cast<float>(ex * toHalfRad * 0.5);
    const float hy = static_cast<float>(ey * toHalfRad * 0.5);
    const float hz = static_cast<float>(ez * toHalfRad * 0.5);
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // qz·qy·qx, the rotation Rz·Ry·Rx.
    w = cx * cy * cz + sx * sy * sz;
    x = sx * cy * cz - cx * sy * sz;
    y = cx * sy * cz + sx * cy * sz;
    z = cx * cy * sz - sx * sy * cz;
}

Quaternion::Quaternion(const Vec3& euler) : Quaternion(double(euler.x), double(euler.y), double(euler.z))
{
}

Quaternion::Quaternion(const Mat3x3& m) { *this = m; }

Quaternion& Quaternion::operator=(const Mat3x3& mat)
{
    auto m = [&mat](int r, int c) { return mat.m[3 * r + c]; };
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // Divide by the largest of the four diagonal terms to stay away from a tiny s.
    if (trace > 0)
    {
        // For a rotation matrix trace + 1 equals 4w², so s is 4w, and each difference of mirrored
        // elements is 4w times one component. The identity has trace 3, giving s = 4 and w = 1.
        // The other branches do the same with s as four times x, y or z, which keeps half turns
        // working, where w is 0. A matrix that also scales breaks these identities.
        const float s = 2 * std::sqrt(trace + 1);
        w = s / 4;
        x = (m(2, 1) - m(1, 2)) / s;
        y = (m(0, 2) - m(2, 0)) / s;
        z = (m(1, 0) - m(0, 1)) / s;
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        const float s = 2 * std::sqrt(1 + m(0, 0) - m(1, 1) - m(2, 2));
        w = (m(2, 1) - m(1, 2)) / s;
        x = s / 4;
        y = (m(0, 1) + m(1, 0)) / s;
        z = (m(0, 2) + m(2, 0)) / s;
    }
    else if (m(1, 1) > m(2, 2))
    {
        const float s = 2 * std::sqrt(1 + m(1, 1) - m(0, 0) - m(2, 2));
        w = (m(0, 2) - m(2, 0)) / s;
        x = (m(0, 1) + m(1, 0)) / s;
        y = s / 4;
        z = (m(1, 2) + m(2, 1)) / s;
    }
    else
    {
        const float s = 2 * std::sqrt(1 + m(2, 2) - m(0, 0) - m(1, 1));
        w = (m(1, 0) - m(0, 1)) / s;
        x = (m(0, 2) + m(2, 0)) / s;
        y = (m(1, 2) + m(2, 1)) / s;
        z = s / 4;
    }
    return *this;
}

Quaternion Quaternion::ConstructFromEuler(float ex, float ey, float ez) const
{
    return Quaternion(double(ex), double(ey), double(ez));
}

Quaternion& Quaternion::Normalize()
{
    const float len = std::sqrt(w * w + x * x + y * y + z * z);
    if (len != 0)
    {
        w /= len;
        x /= len;
        y /= len;
        z /= len;
    }
    return *this;
}

Quaternion& Quaternion::Conjugate()
{
    // Negating the vector part in place reverses the rotation; it is the inverse only at unit
    // length.
    x = -x;
    y = -y;
    z = -z;
    return *this;
}

Mat3x3 Quaternion::GetRotationMatrix3() const
{
    return Mat3x3(1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                  2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                  2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y));
}

Mat4x4 Quaternion::GetRotatationMatrix() const { return Mat4x4(GetRotationMatrix3()); }

Mat4x4 Quaternion::operator*(float s)
{
    w *= s;
    x *= s;
    y *= s;
    z *= s;
    return GetRotatationMatrix();
}

Quaternion Quaternion::operator*(const Quaternion& b) const
{
    // The order matters: the product rotates by b first and then by this quaternion.
    return {w * b.w - x * b.x - y * b.y - z * b.z,
            w * b.x + x * b.w + y * b.z - z * b.y,
            w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x};
}

Vec3 Quaternion::operator*(const Vec3& v) const
{
    const Vec3 q(x, y, z);
    // Two cross products replace building the matrix. For 90 degrees about z and v = (1, 0, 0), t
    // is (0, 0.7071, 0); the w term adds (0, 1, 0), the last term adds (-1, 0, 0), and the result
    // is (0, 1, 0).
    const Vec3 t = q ^ v;
    return v + t * (2 * w) + (q ^ t) * 2.0f;
}

Vec4 Quaternion::operator*(const Vec4& v) const
{
    const Vec3 r = *this * v.ConvertToVec3();
    return {r.x, r.y, r.z, v.w};
}

Vec3 Quaternion::Rotate(const Vec3& v) const { return *this * v; }

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& bIn, float t)
{
    Quaternion b = bIn;
    float d = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation, so flipping b when the dot product is negative picks the
    // shorter arc.
    if (d < 0)
    {
        d = -d;
        b = Quaternion(-b.w, -b.x, -b.y, -b.z);
    }
    float wa = 1 - t;
    float wb = t;
    // Nearly equal rotations: sin θ is too small to divide by.
    if (1.0 - static_cast<double>(d) > 1e-4)
    {
        const float theta = static_cast<float>(std::acos(static_cast<double>(d)));
        const float sinTheta = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return {wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z};
}

void to_json(json& j, const Quaternion& q)
{
    j = json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}

void from_json(const json& j, Quaternion& q)
{
    // The components are taken as read, so a stored quaternion that is not unit length stays that
    // way.
    q.x = ReadFloat(j, "x");
    q.y = ReadFloat(j, "y");
    q.z = ReadFloat(j, "z");
    q.w = ReadFloat(j, "w");
}
}
