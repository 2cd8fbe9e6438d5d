#pragma once

#include "System/Math/Vec3.h"

#include <utility>

namespace OrvaneEngine
{
class AABB;

// A segment. A zero-length line has a NaN direction (0 / 0), by design.
struct Line
{
    Vec3 start;
    Vec3 end;
    Vec3 direction;
    float length;

    Line(Vec3 start, Vec3 end);

    // Closest points between the two segments: first on this one, second on other.
    std::pair<Vec3, Vec3> ClosestPoint(const Line& other) const;
    // The point of this segment nearest the box's centre (extents play no part).
    Vec3 GetClosestPoint(const AABB& box) const;
};
}
