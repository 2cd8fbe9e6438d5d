/*
 * Defines the three-component float vector with its arithmetic, products and comparisons. Plain
 * operators return new vectors and the compound ones change the left side. Two vectors joined by *
 * give the dot product, a single float; multiplying component by component is SpecialScale.
 */
#pragma once

#include "Core/Json.h"

#include <iosfwd>

namespace OrvaneEngine
{
struct Vec4;

struct Vec3
{
    // Must stay adjacent and in this order: other code reaches component i as (&v.x)[i].
    float x, y, z;

    // Not explicit, so a lone float converts: 2 becomes (2, 0, 0).
    Vec3(float x = 0, float y = 0, float z = 0) : x(x), y(y), z(z) {}

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }

    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    // Dot product.
    float operator*(const Vec3& b) const { return x * b.x + y * b.y + z * b.z; }
    // Cross product.
    Vec3 operator^(const Vec3& b) const
    {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }

    // Exact comparison with no tolerance; a vector holding NaN differs from itself.
    bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vec3& o) const { return !(*this == o); }

    Vec3 SpecialScale(const Vec3& b) const { return {x * b.x, y * b.y, z * b.z}; }
    float Length() const;
    float LengthSqr() const { return x * x + y * y + z * z; }
    // Only an exactly zero length gives the zero vector; NaN stays NaN.
    void Normalize();
    Vec3 Unit() const;
    // No zero check: a zero component gives an infinity.
    Vec3 Inverse() const { return {1 / x, 1 / y, 1 / z}; }
    // Radians about `axis`, which is normalised first.
    Vec3 Rotate(float angle, const Vec3& axis) const;
    // Signed, so (1, -2, 3) gives 2, where PositiveComponentSum gives 6.
    float ComponentSum() const { return x + y + z; }
    float PositiveComponentSum() const;
    Vec4 ConvertToVec4(bool w) const;
    Vec3 GetAbs() const;
};

inline Vec3 operator*(const float& s, const Vec3& v) { return v * s; }

inline float Dot(const Vec3& a, const Vec3& b) { return a * b; }
// The ^ operator binds more loosely than + and ==, so a ^ b + c means a ^ (b + c); this form needs
// no extra parentheses.
inline Vec3 Cross(const Vec3& a, const Vec3& b) { return a ^ b; }

std::ostream& operator<<(std::ostream& os, const Vec3& v);

void to_json(json& j, const Vec3& v);
void from_json(const json& j, Vec3& v);
}
