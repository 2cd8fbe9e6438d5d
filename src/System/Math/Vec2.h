#pragma once

#include "Core/Json.h"

#include <iosfwd>

namespace OrvaneEngine
{
struct Vec2
{
    float x, y;

    Vec2(float x = 0, float y = 0) : x(x), y(y) {}

    Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2 operator/(const Vec2& o) const { return {x / o.x, y / o.y}; }
    Vec2 operator-() const { return {-x, -y}; }

    Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vec2& operator/=(float s) { x /= s; y /= s; return *this; }

    bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vec2& o) const { return !(*this == o); }

    // A zero or NaN length gives the zero vector.
    Vec2& Normalize();
    // Counter-clockwise, radians.
    Vec2& Rotate(float angle);
    // A quarter turn clockwise; not normalised.
    Vec2 GetNormalVector() const { return {y, -x}; }
    Vec2& ComponentDiv(const Vec2& o) { x /= o.x; y /= o.y; return *this; }
};

inline Vec2 operator*(const float& s, const Vec2& v) { return v * s; }

float Vec2DotProduct(const Vec2& a, const Vec2& b);
float Vec2Magnitude(const Vec2& a);
float Vec2SquareLength(const Vec2& a);
float Vec2Distance(const Vec2& a, const Vec2& b);
float Vec2SquareDistance(const Vec2& a, const Vec2& b);
// Signed: positive when b lies counter-clockwise of a.
float Vec2CrossProductMag(const Vec2& a, const Vec2& b);
// b scaled by a·b: the projection only when b has unit length.
Vec2 Vec2Project(const Vec2& a, const Vec2& b);

std::ostream& operator<<(std::ostream& os, const Vec2& v);

void to_json(json& j, const Vec2& v);
void from_json(const json& j, Vec2& v);
}
