// Line and ray hits of the shapes. Every routine works on the infinite line through the
// start along the unit direction; callers filter hits behind the start or past the end.
#include "System/Math/LineHit.h"

#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Line.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
constexpr float kInsideTolerance = 0.001f;
constexpr float kStartMarker = -2;
constexpr float kEndMarker = -1;

float Axis(const Vec3& v, int i) { return (&v.x)[i]; }

// The slab interval of the line in the box; false when a zero direction component has
// the start outside that slab. A NaN direction gives NaN bounds, which no caller accepts.
bool Slabs(const AABB& box, const Line& line, float& tNear, float& tFar)
{
    const Vec3 lo = box.center - box.halfExtents;
    const Vec3 hi = box.center + box.halfExtents;
    for (int i = 0; i < 3; ++i)
    {
        const float s = Axis(line.start, i), d = Axis(line.direction, i);
        float t1 = FLT_MAX, t2 = FLT_MAX;
        if (d != 0)
        {
            t1 = (Axis(lo, i) - s) / d;
            t2 = (Axis(hi, i) - s) / d;
        }
        else if (s > Axis(hi, i) || s < Axis(lo, i))
            return false;
        float nearI = std::min(t1, t2);
        if (nearI == FLT_MAX)
            nearI = -FLT_MAX;
        const float farI = std::max(t1, t2);
        // Axis x first, so a NaN there stays in both bounds.
        tNear = i == 0 ? nearI : std::max(tNear, nearI);
        tFar = i == 0 ? farI : std::min(tFar, farI);
    }
    return true;
}

void Add(LineHit& hit, const Line& line, float t)
{
    hit.hits.push_back({t, line.start + line.direction * t});
}

// Carries a line into the frame of an oriented box, keeping its direction and length.
Line ToLocal(const OBB& box, const Line& line)
{
    const Mat3x3 toLocal = box.rotation.Transpose();
    Line local(toLocal * (line.start - box.position), toLocal * (line.end - box.position));
    local.direction = toLocal * line.direction;
    local.length = line.length;
    return local;
}

LineHit ToWorld(const OBB& box, LineHit hit)
{
    for (LineHitPoint& p : hit.hits)
        p.point = box.rotation * p.point + box.position;
    return hit;
}

// Both roots of |start + t·d - centre|² = r² for a unit d; false when the line misses
// (a NaN discriminant is not a miss).
bool SphereRoots(const Sphere& s, const Line& line, float& t1, float& t2)
{
    const Vec3 m = line.start - s.center;
    const float b = 2 * (line.direction * m);
    const float disc = b * b - 4 * (m * m - s.radius * s.radius);
    if (disc < 0)
        return false;
    const float root = std::sqrt(disc);
    t1 = (-b - root) * 0.5f;
    t2 = (-b + root) * 0.5f;
    return true;
}

// The line against the whole capsule, used where it passes between the end centres.
// A capsule is convex, so the line meets it in one interval: the union of its meetings
// with the two end spheres and with the cylinder around the core segment clipped to the
// segment's extent. Records follow the sphere hit: entry then exit, each only when ahead
// of the start; `distance` is the first record's t.
LineHit CapsuleSideHit(const Capsule& c, const Line& line, const Vec3& p1, const Vec3& p2)
{
    float tIn = FLT_MAX, tOut = -FLT_MAX;
    auto merge = [&](float a, float b) {
        if (a <= b)
        {
            tIn = std::min(tIn, a);
            tOut = std::max(tOut, b);
        }
    };

    float a, b;
    if (SphereRoots(Sphere(p1, c.radius), line, a, b))
        merge(a, b);
    if (SphereRoots(Sphere(p2, c.radius), line, a, b))
        merge(a, b);

    const Vec3 ab = p2 - p1;
    const float abLenSqr = ab * ab;
    if (abLenSqr > 0)
    {
        // Parts of the start offset and the direction across the core axis.
        const Vec3 m = line.start - p1;
        const Vec3 mAcross = m - ab * ((m * ab) / abLenSqr);
        const Vec3 dAcross = line.direction - ab * ((line.direction * ab) / abLenSqr);
        const float qa = dAcross * dAcross;
        const float qb = 2 * (mAcross * dAcross);
        const float qc = mAcross * mAcross - c.radius * c.radius;
        float lo = -FLT_MAX, hi = FLT_MAX;
        bool inCylinder = true;
        if (qa > 0)
        {
            const float disc = qb * qb - 4 * qa * qc;
            inCylinder = disc >= 0;
            if (inCylinder)
            {
                const float root = std::sqrt(disc);
                lo = (-qb - root) / (2 * qa);
                hi = (-qb + root) / (2 * qa);
            }
        }
        else
            inCylinder = qc <= 0;
        // Clip to the segment's extent: 0 <= (point - p1)·ab <= |ab|².
        const float along = m * ab, rate = line.direction * ab;
        if (rate != 0)
        {
            const float s0 = -along / rate, s1 = (abLenSqr - along) / rate;
            lo = std::max(lo, std::min(s0, s1));
            hi = std::min(hi, std::max(s0, s1));
        }
        else if (along < 0 || along > abLenSqr)
            inCylinder = false;
        if (inCylinder)
            merge(lo, hi);
    }

    LineHit hit;
    if (tIn > tOut)
        return hit;
    if (tIn > 0)
        Add(hit, line, tIn);
    if (tOut > 0)
        Add(hit, line, tOut);
    if (!hit.hits.empty())
        hit.distance = hit.hits.front().t;
    return hit;
}
}

LineHit AABB::GetLineHit(Line line) const
{
    LineHit hit;
    const bool startInside = Contains(line.start, kInsideTolerance);
    const bool endInside = Contains(line.end, kInsideTolerance);
    if (startInside || endInside)
    {
        if (startInside)
            hit.hits.push_back({kStartMarker, line.start});
        if (endInside)
            hit.hits.push_back({kEndMarker, line.end});
        return hit;
    }
    float tNear, tFar;
    // A line grazing an edge or a corner (tFar == tNear) has no hit.
    if (!Slabs(*this, line, tNear, tFar) || !(tFar > tNear))
        return hit;
    hit.distance = tNear;
    Add(hit, line, tNear);
    Add(hit, line, tFar);
    return hit;
}

bool AABB::GetFirstLineHit(const Line& line, Vec3& point) const
{
    if (Contains(line.start, kInsideTolerance))
    {
        point = line.start;
        return true;
    }
    if (Contains(line.end, kInsideTolerance))
    {
        point = line.end;
        return true;
    }
    float tNear, tFar;
    if (!Slabs(*this, line, tNear, tFar) || !(tFar > tNear))
        return false;
    point = line.start + line.direction * tNear;
    return true;
}

LineHit AABB::GetLineHitIgnoreInside(Line line) const
{
    LineHit hit;
    if (Contains(line.start, kInsideTolerance) || Contains(line.end, kInsideTolerance))
        return hit;
    float tNear, tFar;
    if (!Slabs(*this, line, tNear, tFar) || !(tFar > tNear) || !(tNear > 0))
        return hit;
    Add(hit, line, tNear);
    Add(hit, line, tFar);
    return hit;
}

bool AABB::CheckCollision(Line line) const
{
    Vec3 point;
    return GetFirstLineHit(line, point);
}

LineHit OBB::GetLineHit(const Line& line) const
{
    return ToWorld(*this, AABB(Vec3(0, 0, 0), scale).GetLineHit(ToLocal(*this, line)));
}

LineHit OBB::GetLineHitIgnoreInside(const Line& line) const
{
    return ToWorld(*this, AABB(Vec3(0, 0, 0), scale).GetLineHitIgnoreInside(ToLocal(*this, line)));
}

bool OBB::CheckCollision(const Line& line) const
{
    const Mat3x3 toLocal = rotation.Transpose();
    const Line local(toLocal * (line.start - position), toLocal * (line.end - position));
    return AABB(Vec3(0, 0, 0), scale).CheckCollision(local);
}

LineHit Sphere::GetLineHit(const Line& line) const
{
    LineHit hit;
    float t1, t2;
    if (!SphereRoots(*this, line, t1, t2))
        return hit;
    if (t1 > 0)
    {
        Add(hit, line, t1);
        hit.distance = t1;
    }
    if (t2 > 0)
        Add(hit, line, t2);
    return hit;
}

LineHit Sphere::GetLineHitNoCull(const Line& line) const
{
    LineHit hit;
    float roots[2];
    // A NaN direction passes the test, and both records then sit at the start.
    if (!SphereRoots(*this, line, roots[0], roots[1]))
        return hit;
    const float segment = line.direction * (line.end - line.start);
    for (const float t : roots)
    {
        if (t > 0)
            Add(hit, line, std::min(t, segment));
        else
            hit.hits.push_back({0, line.start});
    }
    return hit;
}

bool Sphere::CheckCollision(const Line& line, float*) const { return !GetLineHit(line).hits.empty(); }

LineHit Capsule::GetLineHit(const Line& line) const
{
    const Vec3 p1 = center - axis * halfLength;
    const Vec3 p2 = center + axis * halfLength;
    const Vec3 a = p1 - line.start;
    const Vec3 b = p2 - line.start;
    const Vec3& d = line.direction;
    if (((a ^ d) * (b ^ d)) < 0)
        return CapsuleSideHit(*this, line, p1, p2);

    const LineHit h2 = Sphere(p2, radius).GetLineHit(line);
    const LineHit h1 = Sphere(p1, radius).GetLineHit(line);
    // The answer holding the smallest t; h2 wins a tie, and neither hit gives h1 (no hit).
    float best = FLT_MAX;
    bool fromH2 = false;
    for (const LineHitPoint& p : h2.hits)
        if (p.t < best)
        {
            best = p.t;
            fromH2 = true;
        }
    for (const LineHitPoint& p : h1.hits)
        if (p.t < best)
        {
            best = p.t;
            fromH2 = false;
        }
    return fromH2 ? h2 : h1;
}
}
