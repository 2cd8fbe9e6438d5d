/*
 * Builds a triangle's planes and tests it against points, boxes, spheres, capsules and line
 * segments. ConstructTriangle must run first, and again after a vertex changes, because the tests
 * read the planes it derives. The point test is the core: the sphere, capsule and line tests find
 * a point on the face plane and ask it whether that point is inside. The capsule test then picks
 * one point on the capsule's axis and hands a sphere there to the sphere test.
 */
#include "System/Math/Triangle.h"

#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Line.h"
#include "System/Math/Sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using OrvaneEngine::AABB;
using OrvaneEngine::Capsule;
using OrvaneEngine::Collision;
using OrvaneEngine::Line;
using OrvaneEngine::LineHit;
using OrvaneEngine::Sphere;
using OrvaneEngine::Vec3;

namespace
{
constexpr float PlaneTolerance = 0.001f;

Collision SingleContact(const Vec3& point, const Vec3& normal, float depth)
{
    Collision result;
    result.collisionNormal = normal;
    result.AddContact(point, depth);
    result.penetration = depth;
    return result;
}
}

void Triangle::ConstructTriangle(const Vec3& a, const Vec3& b, const Vec3& c)
{
    vertices[0] = a;
    vertices[1] = b;
    vertices[2] = c;
    const Vec3 n = ((b - a) ^ (c - a)).Unit();
    facePlane = Plane(n, n * b);
    for (int k = 0; k < 3; ++k)
    {
        const Vec3& v = vertices[k];
        // Edge direction crossed with n points out of the triangle. For a (0,0,0), b (1,0,0), c
        // (0,1,0), n is (0,0,1) and edge 0 gets (0,-1,0).
        const Vec3 e = ((vertices[(k + 1) % 3] - v) ^ n).Unit();
        edgePlanes[k] = Plane(e, e * v);
    }
}

bool Triangle::CheckCollision(const Vec3& p, float eps) const
{
    const float np = facePlane.normal * p;
    if (np < facePlane.d - PlaneTolerance || np > facePlane.d + PlaneTolerance)
        return false;
    const Vec3& a = vertices[0];
    const Vec3& b = vertices[1];
    const Vec3& c = vertices[2];
    if (a == b || b == c || a == c)
        return false;
    if (p == a || p == b || p == c)
        return true;

    // Solves rel = gamma * e1 + beta * e2. Crossing with e1 removes gamma, so beta is the ratio of
    // sub to area in a component that is not near zero. For a (0,0,0), b (2,0,0), c (0,2,0) and p
    // (0.5,1,0), beta is 2 / 4 = 0.5 and gamma 0.5 / 2 = 0.25, which leaves 0.25 for a.
    const Vec3 e1 = b - a, e2 = c - a, rel = p - a;
    const Vec3 area = e1 ^ e2;
    const Vec3 sub = e1 ^ rel;
    // Project on the first coordinate plane where the triangle is not edge-on.
    float w = area.z, wp = sub.z;
    if (std::fabs(w) <= 0.001f)
    {
        w = area.x;
        wp = sub.x;
        if (std::fabs(w) <= 0.001f)
        {
            w = area.y;
            wp = sub.y;
        }
    }
    const float beta = wp / w;
    float gamma;
    // a and b differ, so at least one component of e1 is nonzero to divide by.
    if (e1.x != 0)
        gamma = (rel.x - beta * e2.x) / e1.x;
    else if (e1.y != 0)
        gamma = (rel.y - beta * e2.y) / e1.y;
    else
        gamma = (rel.z - beta * e2.z) / e1.z;

    auto within = [eps](float v) { return v >= -eps && v <= 1 + eps; };
    return within(1 - beta - gamma) && within(beta) && within(gamma);
}

bool Triangle::CollidesWith(const AABB& box) const
{
    const Vec3 bmin = box.center - box.halfExtents, bmax = box.center + box.halfExtents;
    for (int i = 0; i < 3; ++i)
    {
        const float v0 = (&vertices[0].x)[i], v1 = (&vertices[1].x)[i], v2 = (&vertices[2].x)[i];
        const float lo = std::min({v0, v1, v2}), hi = std::max({v0, v1, v2});
        // Strict comparisons, so bounds that only touch still count as overlapping.
        if (lo > (&bmax.x)[i] || (&bmin.x)[i] > hi)
            return false;
    }
    return facePlane.CheckCollision(box, nullptr) == 0;
}

Collision Triangle::GetCollision(const Sphere& s) const
{
    const Vec3& q = s.center;
    const float r = s.radius;
    const Vec3& n = facePlane.normal;
    const float h = n * q - facePlane.d;
    if (std::fabs(h) > r)
        return Collision();

    const Vec3 p = q - n * h;
    // The normal points from the centre to the face: against n when the centre is in front. With r
    // = 1 and h = 0.25 the depth is 0.75.
    if (CheckCollision(p, 0.001f))
        return SingleContact(p, h > 0 ? -n : n, r - (q - p).Length());

    const Vec3& a = vertices[0];
    const Vec3& b = vertices[1];
    const Vec3& c = vertices[2];
    // Signed distance of the centre beyond edge k, where v is either vertex of that edge.
    auto dist = [&](int k, const Vec3& v) { return edgePlanes[k].normal * (q - v); };

    const bool vertexRegion = (dist(0, a) >= 0 && dist(2, a) >= 0) ||
                              (dist(0, b) >= 0 && dist(1, b) >= 0) ||
                              (dist(1, c) >= 0 && dist(2, c) >= 0);
    if (vertexRegion)
    {
        // Beyond both edges at a corner. For a corner wider than a right angle that
        // wedge reaches past the corner's own region, where an edge is nearer than
        // any vertex: take the nearest point of the three edges (the corner itself
        // whenever it is the nearest).
        Vec3 best;
        float bestSq = FLT_MAX;
        for (int k = 0; k < 3; ++k)
        {
            const Vec3& start = vertices[k];
            const Vec3 along = vertices[(k + 1) % 3] - start;
            const float t = std::clamp(((q - start) * along) / along.LengthSqr(), 0.0f, 1.0f);
            const Vec3 x = start + along * t;
            const float sq = (x - q).LengthSqr();
            if (sq <= bestSq)
            {
                bestSq = sq;
                best = x;
            }
        }
        if (r * r < bestSq)
            return Collision();
        return SingleContact(best, (best - q).Unit(), r - (best - q).Length());
    }

    int edge = 0;
    float edgeDist;
    // With the centre inside both edges at a corner, only the opposite edge is left to be outside
    // of: edge 1 lies opposite a, and edge 2 opposite b.
    if (dist(0, a) < 0 && dist(2, a) < 0)
    {
        edge = 1;
        edgeDist = dist(1, b);
    }
    else if (dist(0, b) < 0 && dist(1, b) < 0)
    {
        edge = 2;
        edgeDist = dist(2, c);
    }
    else
    {
        edgeDist = dist(0, a);
    }
    const Vec3& start = vertices[edge];
    const Vec3& end = vertices[(edge + 1) % 3];
    const Vec3 along = end - start;
    Vec3 x = p - edgePlanes[edge].normal * edgeDist;
    // At a corner sharper than a right angle the foot of the perpendicular can fall past the end
    // of the edge, so it is clamped to the vertex there.
    const float proj = (x - start) * along;
    if (proj < 0)
        x = start;
    else if (proj > along.LengthSqr())
        x = end;
    if (r * r < (q - x).LengthSqr())
        return Collision();
    return SingleContact(x, (x - q).Unit(), r - (x - q).Length());
}

Collision Triangle::GetCollision(const Capsule& cap) const
{
    const Vec3& n = facePlane.normal;
    const float d = facePlane.d;
    const Vec3 A = cap.center - cap.axis * cap.halfLength;
    const Vec3 B = cap.center + cap.axis * cap.halfLength;
    const float dA = n * A - d, dB = n * B - d;
    const bool inA = CheckCollision(A - n * dA, 0.001f);
    const bool inB = CheckCollision(B - n * dB, 0.001f);

    // Opposite signs mean the axis passes through the face plane, and also keep dA - dB away from
    // zero. With dA = 1 and dB = -3 the crossing is 1 / 4 of the way from A to B.
    if (dA * dB < 0)
    {
        const Vec3 x = A + (B - A) * (dA / (dA - dB));
        if (CheckCollision(x, 0.001f))
        {
            Collision result = GetCollision(Sphere(x, cap.radius));
            if (std::fabs(dA) < std::fabs(dB))
                result.collisionNormal = -result.collisionNormal;
            return result;
        }
    }

    Vec3 centre;
    if (inA && inB)
    {
        // Both ends lie over the face, so the nearer end is the nearest point of the axis; a tie
        // takes A.
        centre = std::fabs(dB) < std::fabs(dA) ? B : A;
    }
    else
    {
        const Line segment(A, B);
        Vec3 onSegment[3];
        float dist[3];
        for (int k = 0; k < 3; ++k)
        {
            const auto [ps, pe] = segment.ClosestPoint(Line(vertices[k], vertices[(k + 1) % 3]));
            onSegment[k] = ps;
            dist[k] = (ps - pe).LengthSqr();
        }
        if (inA || inB)
        {
            const float endSq = inA ? dA * dA : dB * dB;
            const Vec3& endPoint = inA ? A : B;
            if (dist[0] < dist[1] && dist[0] < dist[2] && dist[0] < endSq)
                centre = onSegment[0];
            else if (dist[1] < dist[2] && dist[1] < endSq)
                centre = onSegment[1];
            else if (dist[2] < endSq)
                centre = onSegment[2];
            else
                centre = endPoint;
        }
        else
        {
            const int k = (dist[0] < dist[1] && dist[0] < dist[2]) ? 0 : (dist[1] < dist[2] ? 1 : 2);
            centre = onSegment[k];
        }
    }
    return GetCollision(Sphere(centre, cap.radius));
}

LineHit Triangle::GetLineHit(Line line) const
{
    LineHit result;
    const float gs = facePlane.normal * line.start - facePlane.d;
    const float ge = facePlane.normal * line.end - facePlane.d;
    // Written as a negation so that a NaN product is rejected too; a segment that only touches the
    // plane with an end gives 0 and no hit.
    if (!(gs * ge < 0))
        return result;
    const Vec3 x = line.start + (line.end - line.start) * (gs / (gs - ge));
    if (CheckCollision(x, 0.001f))
        result.hits.push_back({gs, x});
    return result;
}

int Triangle::CheckCollision(const Triangle&) const { return 1; }
