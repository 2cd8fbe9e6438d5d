/*
 * Prints a Vec4 and converts it to and from JSON; both directions must use the same four keys for
 * a saved vector to load back.
 */
#include "System/Math/Vec4.h"

#include "Core/JsonRead.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace OrvaneEngine
{
std::ostream& operator<<(std::ostream& os, const Vec4& v)
{
    return os << "(" << v.x << "," << v.y << "," << v.z << "," << v.w << ")";
}

void to_json(json& j, const Vec4& v)
{
    j = json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
}

void from_json(const json& j, Vec4& v)
{
    v.x = ReadFloat(j, "x");
    v.y = ReadFloat(j, "y");
    v.z = ReadFloat(j, "z");
    v.w = ReadFloat(j, "w");
}
}
