/*
 * Holds the vector operations that need a square root, another type or a stream. Normalize works
 * in place, while Unit normalises a copy and so gives the zero vector for a zero length as well.
 * The JSON form names its components, and to_json and from_json must keep the same keys.
 */
#include "System/Math/Vec3.h"

#include "Core/JsonRead.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Vec4.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

namespace OrvaneEngine
{
float Vec3::Length() const { return std::sqrt(LengthSqr()); }

void Vec3::Normalize()
{
    const float len = Length();
    if (len == 0)
    {
        x = y = z = 0;
        return;
    }
    x /= len;
    y /= len;
    z /= len;
}

Vec3 Vec3::Unit() const
{
    Vec3 v = *this;
    v.Normalize();
    return v;
}

Vec3 Vec3::Rotate(float angle, const Vec3& axis) const
{
    // The matrix is built anew on each call, even when the angle and axis repeat.
    return Mat3x3::Rotation(angle, axis) * *this;
}

float Vec3::PositiveComponentSum() const { return std::fabs(x) + std::fabs(y) + std::fabs(z); }

Vec4 Vec3::ConvertToVec4(bool w) const { return {x, y, z, w ? 1.0f : 0.0f}; }

Vec3 Vec3::GetAbs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }

std::ostream& operator<<(std::ostream& os, const Vec3& v)
{
    return os << "(" << v.x << "," << v.y << "," << v.z << ")";
}

void to_json(json& j, const Vec3& v)
{
    j = json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

void from_json(const json& j, Vec3& v)
{
    v.x = ReadFloat(j, "x");
    v.y = ReadFloat(j, "y");
    v.z = ReadFloat(j, "z");
}
}
