#pragma once

#include "System/Math/Vec4.h"

#include <iosfwd>

namespace OrvaneEngine
{
// Four floats seen as channels or as a Vec4; colours compute through the Vec4 view
// and are saved through it.
union Color
{
    struct
    {
        float r, g, b, a;
    };
    Vec4 vec;

    Color(float r = 0, float g = 0, float b = 0, float a = 1) : vec(r, g, b, a) {}
    Color(const Vec4& v) : vec(v) {}

    operator Vec4() const { return vec; }
};

std::ostream& operator<<(std::ostream& os, const Color& c);
}
