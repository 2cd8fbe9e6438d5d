/*
 * Defines a four-component float vector that can also be mixed with Vec3. Operators between two
 * Vec4, and scaling by a float, act on w too, whereas negation and adding or subtracting a Vec3
 * leave it alone. So v + -v is not zero for (1, 2, 3, 1): it is (0, 0, 0, 2).
 */
#pragma once

#include "Core/Json.h"
#include "System/Math/Vec3.h"

#include <iosfwd>

namespace OrvaneEngine
{
struct Vec4
{
    float x, y, z, w;

    Vec4(float x = 0, float y = 0, float z = 0, float w = 0) : x(x), y(y), z(z), w(w) {}

    Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    // w is divided too: (2, 4, 6, 2) / 2 gives (1, 2, 3, 1).
    Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    Vec4& operator+=(const Vec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vec4& operator-=(const Vec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

    // With a Vec3 only x, y and z change; w is carried over.
    Vec4 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z, w}; }
    Vec4 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z, w}; }
    Vec4& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec4& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }

    // The sign of w is kept.
    Vec4 operator-() const { return {-x, -y, -z, w}; }
    // Four-component dot product.
    float operator*(const Vec4& b) const { return x * b.x + y * b.y + z * b.z + w * b.w; }

    bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    // Drops w without dividing by it, so (2, 4, 6, 2) gives (2, 4, 6).
    Vec3 ConvertToVec3() const { return {x, y, z}; }
};

inline Vec4 operator*(const float& s, const Vec4& v) { return v * s; }

std::ostream& operator<<(std::ostream& os, const Vec4& v);

void to_json(json& j, const Vec4& v);
void from_json(const json& j, Vec4& v);
}
