/*
 * Does the length, rotation, printing and JSON work for two-component vectors. Lengths and
 * distances are square roots of the squared versions, so code that only compares them can use
 * those and skip the root. Normalize and Rotate change the vector in place and return it for
 * chaining.
 */
#include "System/Math/Vec2.h"

#include "Core/JsonRead.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

namespace OrvaneEngine
{
Vec2& Vec2::Normalize()
{
    const float len = std::sqrt(x * x + y * y);
    if (len > 0)
    {
        x /= len;
        y /= len;
    }
    else
    {
        x = y = 0;
    }
    return *this;
}

Vec2& Vec2::Rotate(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Held apart because the next line still needs the old x: (1, 0) turned by a quarter goes to
    // about (0, 1).
    const float nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    return *this;
}

float Vec2DotProduct(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
float Vec2Magnitude(const Vec2& a) { return std::sqrt(Vec2SquareLength(a)); }
float Vec2SquareLength(const Vec2& a) { return a.x * a.x + a.y * a.y; }
float Vec2Distance(const Vec2& a, const Vec2& b) { return std::sqrt(Vec2SquareDistance(a, b)); }
float Vec2SquareDistance(const Vec2& a, const Vec2& b) { return Vec2SquareLength(a - b); }
float Vec2CrossProductMag(const Vec2& a, const Vec2& b) { return a.x * b.y - a.y * b.x; }
Vec2 Vec2Project(const Vec2& a, const Vec2& b) { return b * Vec2DotProduct(a, b); }

std::ostream& operator<<(std::ostream& os, const Vec2& v)
{
    return os << "(" << v.x << ", " << v.y << ")";
}

void to_json(json& j, const Vec2& v)
{
    j = json{{"x", v.x}, {"y", v.y}};
}

void from_json(const json& j, Vec2& v)
{
    v.x = ReadFloat(j, "x");
    v.y = ReadFloat(j, "y");
}
}
