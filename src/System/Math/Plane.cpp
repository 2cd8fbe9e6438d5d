#include "System/Math/Plane.h"

#include <cmath>

using OrvaneEngine::Vec3;

Plane::Plane(const Vec3& n, float d) : normal(n.Unit()), d(d) {}

Plane::Plane(const Vec3& point, const Vec3& n) : normal(n.Unit()), d(normal * point) {}

Vec3 Plane::ProjectPoint(const Vec3& p) const { return p - normal * (normal * p - d); }

int Plane::CheckCollision(const Vec3& p, float eps) const
{
    const float s = normal * p;
    if (s < d - eps)
        return -1;
    if (s > d + eps)
        return 1;
    return 0;
}

namespace
{
// Classifies the signed distances [t - r, t + r] of a box's extent along the normal.
[[maybe_unused]] int ClassifyInterval(float t, float r, float* nearest)
{
    const float lo = t - r;
    const float hi = t + r;
    if (nearest)
        *nearest = std::fabs(lo) < std::fabs(hi) ? lo : hi;
    if (lo * hi <= 0)
        return 0;
    if (lo < 0 && hi < 0)
        return -1;
    // Both in front, or a NaN that failed every comparison.
    return 1;
}
}
