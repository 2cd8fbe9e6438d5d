// Triangle against a box centred at the origin: the least-penetration axis among
// the face normal and the box axes, contact points by clipping, then the nine
// edge-cross axes to confirm the overlap.
#include "System/Math/Triangle.h"

#include "System/Math/AABB.h"
#include "System/Math/BoxCorners.h"
#include "System/Math/ClipPolygon.h"

#include <algorithm>
#include <cmath>

using OrvaneEngine::AABB;
using OrvaneEngine::BoxFaceCorners;
using OrvaneEngine::ClipPolygon;
using OrvaneEngine::Collision;
using OrvaneEngine::Vec3;

namespace
{
// Room for the clip passes: a convex polygon gains at most one point per pass,
// and points on a plane may come out twice.
constexpr int ClipCapacity = 16;

float Comp(const Vec3& v, int i) { return (&v.x)[i]; }

// Stores contacts in clipping order, skipping exact repeats of a stored point so
// that points emitted twice do not crowd out the rest of the eight slots.
void AddUniqueContact(Collision& result, const Vec3& p, float depth)
{
    for (unsigned i = 0; i < result.contactCount; ++i)
        if (result.contacts[i].point == p)
            return;
    result.AddContact(p, depth);
}

bool EdgeAxesSeparate(const Vec3 (&v)[3], const Vec3& h)
{
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vec3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    for (const Vec3& u : axes)
        for (const Vec3& f : edges)
        {
            const Vec3 L = f ^ u;
            const float p0 = L * v[0], p1 = L * v[1], p2 = L * v[2];
            const float radius = h.x * std::fabs(L.x) + h.y * std::fabs(L.y) + h.z * std::fabs(L.z);
            if (std::min({p0, p1, p2}) > radius || std::max({p0, p1, p2}) < -radius)
                return true;
        }
    return false;
}
}

Collision Triangle::GetCollision(const AABB& box) const
{
    const Vec3& h = box.halfExtents;
    const Vec3 bmin = box.center - h, bmax = box.center + h;
    Vec3 tmin = vertices[0], tmax = vertices[0];
    for (int k = 1; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
        {
            (&tmin.x)[i] = std::min(Comp(tmin, i), Comp(vertices[k], i));
            (&tmax.x)[i] = std::max(Comp(tmax, i), Comp(vertices[k], i));
        }
    for (int i = 0; i < 3; ++i)
        if (Comp(bmax, i) < Comp(tmin, i) || Comp(tmax, i) < Comp(bmin, i))
            return Collision();

    float out = 0;
    if (facePlane.CheckCollision(box, &out) != 0)
        return Collision();

    float o[3];
    for (int i = 0; i < 3; ++i)
        o[i] = std::min(Comp(tmax, i) - Comp(bmin, i), Comp(bmax, i) - Comp(tmin, i));
    const float m = std::min({o[0], o[1], o[2]});

    Collision result;
    Vec3 bufA[ClipCapacity], bufB[ClipCapacity];
    Vec3* in = bufA;
    Vec3* next = bufB;
    int count = 0;

    if (std::fabs(out) < m)
    {
        // The face normal separates least: clip the box face that leads along it
        // to the triangle's prism.
        const Vec3 N = out > 0 ? facePlane.normal : -facePlane.normal;
        result.collisionNormal = N;
        result.penetration = std::fabs(out);

        const Vec3 a = N.GetAbs();
        const int axis = (a.x > a.y && a.x > a.z) ? 0 : (a.y > a.z ? 1 : 2);
        const int face = 2 * axis + (Comp(N, axis) > 0 ? 0 : 1);
        const std::vector<Vec3> corners = box.GetEdgePoints();
        count = 4;
        for (int k = 0; k < 4; ++k)
            in[k] = corners[BoxFaceCorners[face][k]];
        for (const Plane& edge : edgePlanes)
        {
            count = ClipPolygon(in, count, edge.normal, edge.d, next, ClipCapacity);
            std::swap(in, next);
        }
        const float faceOffset = std::fabs(facePlane.d);
        for (int k = 0; k < count; ++k)
        {
            // Only points through the triangle's plane are contacts.
            const float depth = N * in[k] - faceOffset;
            if (depth >= 0)
                AddUniqueContact(result, in[k], depth);
        }
    }
    else
    {
        // A box axis separates least: clip the triangle to the box face's side planes.
        int axis;
        if (o[1] > o[0])
            axis = o[0] < o[2] ? 0 : 2;
        else
            axis = o[1] < o[2] ? 1 : 2;
        const float sign =
            (Comp(bmin, axis) - Comp(tmin, axis)) > (Comp(tmax, axis) - Comp(bmax, axis)) ? -1.0f
                                                                                          : 1.0f;
        Vec3 N;
        (&N.x)[axis] = sign;
        result.collisionNormal = N;
        result.penetration = o[axis];
        const float b = Comp(h, axis);

        count = 3;
        for (int k = 0; k < 3; ++k)
            in[k] = vertices[k];
        const int side0 = axis == 0 ? 1 : 0;
        const int side1 = axis == 2 ? 1 : 2;
        for (int side : {side0, side1})
            for (float s : {1.0f, -1.0f})
            {
                Vec3 n;
                (&n.x)[side] = s;
                count = ClipPolygon(in, count, n, Comp(h, side), next, ClipCapacity, true);
                std::swap(in, next);
            }
        for (int k = 0; k < count; ++k)
        {
            const float level = N * in[k];
            if (level <= b)
                AddUniqueContact(result, in[k], b - level);
        }
    }

    if (result.penetration < 0)
        return result;
    if (EdgeAxesSeparate(vertices, h))
        return Collision();
    return result;
}
