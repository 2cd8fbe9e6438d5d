#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class AABB;
class OBB;
class Sphere;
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
    int CheckCollision(const OrvaneEngine::OBB& b) const;
};
