#pragma once

#include "System/Math/Vec3.h"

#include <cmath>

namespace OrvaneEngine
{
class AABB;
class OBB;
class Sphere;
}

namespace PlaneDetail
{
// Classifies the signed distances [t - r, t + r] of a box's extent along the normal.
inline int ClassifyInterval(float t, float r, float* nearest)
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
inline float Reach(const OrvaneEngine::Vec3& n, const OrvaneEngine::Vec3& h)
{
    return std::fabs(n.x) * h.x + std::fabs(n.y) * h.y + std::fabs(n.z) * h.z;
}
}

// The points p with normal·p = d. Classifications answer -1 behind, 0 touching or
// straddling, 1 in front.
struct Plane
{
    // Unit length when built by the constructors, or zero for a degenerate input.
    OrvaneEngine::Vec3 normal;
    float d;

    // The normal is normalised, d is kept as given (not rescaled).
    Plane(const OrvaneEngine::Vec3& n = OrvaneEngine::Vec3(1, 0, 0), float d = 0);
    Plane(const OrvaneEngine::Vec3& point, const OrvaneEngine::Vec3& normal);

    // The foot of p on the plane.
    OrvaneEngine::Vec3 ProjectPoint(const OrvaneEngine::Vec3& p) const;

    int CheckCollision(const OrvaneEngine::Vec3& p, float eps) const;
    int CheckCollision(const OrvaneEngine::Sphere& s) const;
    // `nearest`, when given, receives the signed distance of the box's end nearer the
    // plane (ties go to the end in front).
    int CheckCollision(const OrvaneEngine::AABB& b, float* nearest) const;
    // CheckCollision of the box with that centre and those half extents, inline for walks
    // that test many boxes.
    int Classify(const OrvaneEngine::Vec3& center, const OrvaneEngine::Vec3& halfExtents) const
    {
        return PlaneDetail::ClassifyInterval(normal * center - d, PlaneDetail::Reach(normal, halfExtents), nullptr);
    }
    int CheckCollision(const OrvaneEngine::OBB& b) const;
};
