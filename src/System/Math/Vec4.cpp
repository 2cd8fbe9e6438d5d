#include "System/Math/Vec4.h"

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
    v.x = j.at("x").get<float>();
    v.y = j.at("y").get<float>();
    v.z = j.at("z").get<float>();
    v.w = j.at("w").get<float>();
}
}
