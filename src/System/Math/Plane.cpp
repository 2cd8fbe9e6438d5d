#include "System/Math/Plane.h"

#include "System/Math/AABB.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include <cmath>

using OrvaneEngine::AABB;
using OrvaneEngine::Mat3x3;
using OrvaneEngine::OBB;
using OrvaneEngine::Sphere;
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
int ClassifyInterval(float t, float r, float* nearest)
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

// The box's reach along a unit normal.
float Reach(const Vec3& n, const Vec3& h)
{
    return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
}
}

int Plane::CheckCollision(const Sphere& s) const
{
    const float t = normal * s.center - d;
    if (t < -s.radius)
        return -1;
    if (t > s.radius)
        return 1;
    return 0;
}

int Plane::CheckCollision(const AABB& b, float* nearest) const
{
    return ClassifyInterval(normal * b.center - d, Reach(normal, b.halfExtents), nearest);
}

int Plane::CheckCollision(const OBB& b) const
{
    // In the box's frame, relative to its centre.
    const Mat3x3 toLocal = b.rotation.Transpose();
    const Vec3 n = (toLocal * normal).Unit();
    const Vec3 p = toLocal * (normal * d - b.position);
    return ClassifyInterval(-(n * p), Reach(n, b.scale), nullptr);
}
