#include "System/Math/Capsule.h"

#include "System/Math/AABB.h"
#include "System/Math/CapsuleBoxRegion.h"
#include "System/Math/Line.h"
#include "System/Math/Sphere.h"

#include "Core/Assert.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
// The probes of a segment entering the box from outside are a tenth larger, so a
// capsule that just touches reports a small positive depth.
constexpr float ProbeScale = 1.1f;

float Comp(const Vec3& v, int i) { return (&v.x)[i]; }
}

Capsule::Capsule(float r, const Vec3& c, const Vec3& a) : radius(r), halfLength(0), center(c), axis(a)
{
}

Collision Capsule::GetCollision(const Sphere& s) const
{
    const Vec3 p1 = center - axis * halfLength;
    const Vec3 p2 = center + axis * halfLength;
    const LineHit hit = Sphere(s.center, radius + s.radius).GetLineHitNoCull(Line(p1, p2));
    if (hit.hits.empty())
        return Collision();
    const Vec3 q = hit.hits.size() == 1 ? hit.hits[0].point
                                        : (hit.hits[0].point + hit.hits[1].point) * 0.5f;
    return s.GetCollision(Sphere(q, radius));
}

bool Capsule::CheckCollision(const AABB& b) const { return GetCollision(b).penetration >= 0; }

bool AABB::CheckCollision(const Capsule& c) const { return c.CheckCollision(*this); }

Collision Capsule::GetCollision(const AABB& b) const
{
    const float r = radius;
    const Vec3 p1 = center - axis * halfLength;
    const Vec3 p2 = center + axis * halfLength;
    const AABB grown(b.center, b.halfExtents + Vec3(r, r, r));
    const Line line(p1, p2);
    const LineHit hit = grown.GetLineHit(line);
    if (hit.hits.empty())
        return Collision();
    const float t0 = hit.hits[0].t;
    const size_t n = hit.hits.size();

    if (n == 2 && t0 == -2 && hit.hits[1].t == -1)
    {
        // The whole core lies within reach: probe at its middle, then measure the
        // depth from the core's line rather than from the probe's centre. A probe that
        // misses has no contact point to measure from: the capsule is clear of the box.
        Collision result1 = b.GetCollision(Sphere((p1 + p2) * 0.5f, r));
        if (result1.contactCount == 0)
            return result1;
        OE_ASSERT(result1.collisionNormal.x == result1.collisionNormal.x);
        const Vec3 g = line.direction;
        const float k = result1.collisionNormal * g;
        if (std::fabs(k) < 0.999f)
        {
            result1.collisionNormal = (result1.collisionNormal - g * k).Unit();
            const Vec3 w = result1.contacts[0].point - p1;
            const float dist = (w - g * (w * g)).Length();
            result1.contacts[0].penetration = r - dist;
            result1.penetration = r - dist;
            OE_ASSERT(result1.collisionNormal.x == result1.collisionNormal.x);
        }
        return result1;
    }

    if (t0 < 0)
    {
        const bool startFirst = t0 == -2;
        Collision result1 = b.GetCollision(Sphere(startFirst ? p1 : p2, ProbeScale * r));
        OE_ASSERT(result1.collisionNormal.x == result1.collisionNormal.x);
        if (n >= 2)
        {
            const Collision second = b.GetCollision(Sphere(startFirst ? p2 : p1, ProbeScale * r));
            // Both ends must touch for the pair to count.
            if (result1.contactCount == 0 || second.contactCount == 0)
                return Collision();
            result1.contacts[1] = second.contacts[0];
            result1.contactCount = 2;
            result1.penetration = std::min(result1.penetration, second.penetration);
            OE_ASSERT(result1.collisionNormal.x == result1.collisionNormal.x);
        }
        return result1;
    }

    // The core enters the grown box from outside at p.
    const Vec3 p = hit.hits[0].point;
    const Vec3 lo = grown.center - grown.halfExtents, hi = grown.center + grown.halfExtents;
    int below = 0, above = 0;
    for (int i = 0; i < 3; ++i)
    {
        if (Comp(p, i) < Comp(lo, i))
            below |= 1 << i;
        if (Comp(p, i) > Comp(hi, i))
            above |= 1 << i;
    }
    const int region = below | above;
    if ((region & (region - 1)) == 0)
        return b.GetCollision(Sphere(line.GetClosestPoint(b), ProbeScale * r));

    // An edge or corner region (only float error puts p there): probe where the core
    // first comes within r of the region's box edges, or report no contact when it
    // never does.
    const float t = FirstTouchOfRegionEdges(p1, p2, r, b, below, above);
    if (t < 0)
        return Collision();
    const Collision result = b.GetCollision(Sphere(p1 + (p2 - p1) * t, ProbeScale * r));
    OE_ASSERT(result.collisionNormal.x == result.collisionNormal.x);
    return result;
}

Collision Capsule::GetCollision(const Capsule&) const { return Collision(); }
}
