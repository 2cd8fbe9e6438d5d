/*
 * Classifies points, spheres and boxes by comparing the signed distance normal * p - d with the
 * shape's reach along the normal. This works as a distance only while the normal has unit length.
 */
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

// Moves p back along the normal by its signed distance, so a point already on the plane stays put.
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

using PlaneDetail::ClassifyInterval;
using PlaneDetail::Reach;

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
    // normal * d is a point on the plane, taken here relative to the box's centre; the centre's
    // signed distance is then -(n * p).
    const Vec3 p = toLocal * (normal * d - b.position);
    return ClassifyInterval(-(n * p), Reach(n, b.scale), nullptr);
}
