/*
 * Builds, transforms and queries a box stored as centre and half extents; the routines derive the
 * minimum and maximum corners when they need them. Both sphere routines start from NearestOffset,
 * which clamps the sphere's centre to the box. GetCollision also uses the signs it returns to tell
 * a face from an edge or corner, and its normal points from the box towards the sphere.
 */
#include "System/Math/AABB.h"

#include "System/Math/BoxCorners.h"
#include "System/Math/Line.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Sphere.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
AABB::AABB(const Vec3& c, const Vec3& h) : center(c), halfExtents(h) {}

void AABB::SetMinMax(const Vec3& min, const Vec3& max)
{
    center = (min + max) * 0.5f;
    // The absolute value handles swapped corners: min 3 and max 1 on an axis give centre 2 and
    // half extent 1.
    halfExtents = ((max - min) * 0.5f).GetAbs();
}

void AABB::Update(const Mat4x4& m)
{
    // Copies, because the loop overwrites components that the later rows still read.
    const Vec3 c = center;
    const Vec3 h = halfExtents;
    for (int r = 0; r < 3; ++r)
    {
        // The fourth element of a row is the translation, which moves the centre only. Absolute
        // values make the result enclose the rotated box: half extents 1, 1 turned 45 degrees
        // about z become about 1.41, 1.41.
        const float* row = &m.m[4 * r];
        (&center.x)[r] = row[0] * c.x + row[1] * c.y + row[2] * c.z + row[3];
        (&halfExtents.x)[r] =
            std::fabs(row[0]) * h.x + std::fabs(row[1]) * h.y + std::fabs(row[2]) * h.z;
    }
}

bool AABB::Contains(const AABB& other, float tolerance) const
{
    const Vec3 widen = halfExtents + Vec3(1, 1, 1) * std::fabs(tolerance);
    const Vec3 min = center - widen, max = center + widen;
    const Vec3 omin = other.center - other.halfExtents, omax = other.center + other.halfExtents;
    // Strict on each side, so with tolerance 0 a box does not contain itself, while the point test
    // below accepts points on the surface.
    return omin.x > min.x && omin.y > min.y && omin.z > min.z && omax.x < max.x &&
           omax.y < max.y && omax.z < max.z;
}

bool AABB::Contains(Vec3 p, float tolerance) const
{
    const Vec3 d = (p - center).GetAbs();
    const float tol = std::fabs(tolerance);
    return d.x <= halfExtents.x + tol && d.y <= halfExtents.y + tol &&
           d.z <= halfExtents.z + tol;
}

std::vector<Vec3> AABB::GetEdgePoints() const
{
    const Vec3 h(halfExtents.x == 0 ? 0.01f : halfExtents.x,
                 halfExtents.y == 0 ? 0.01f : halfExtents.y,
                 halfExtents.z == 0 ? 0.01f : halfExtents.z);
    std::vector<Vec3> corners;
    corners.reserve(8);
    for (int k = 0; k < 8; ++k)
        corners.push_back(center + BoxCornerOffset(k, h));
    return corners;
}

Vec3 AABB::GetClosestPoint(Line line) const
{
    const Vec3 p = line.GetClosestPoint(*this);
    const Vec3 min = center - halfExtents, max = center + halfExtents;
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y),
            std::clamp(p.z, min.z, max.z)};
}

bool AABB::CheckCollision(const AABB& o) const
{
    const Vec3 min = center - halfExtents, max = center + halfExtents;
    const Vec3 omin = o.center - o.halfExtents, omax = o.center + o.halfExtents;
    // Boxes that merely touch count as colliding.
    return !(min.x > omax.x || max.x < omin.x || min.y > omax.y || max.y < omin.y ||
             min.z > omax.z || max.z < omin.z);
}

namespace
{
// Offset from the box centre to the box point nearest p, and the outward
// axis signs of the faces p lies beyond.
Vec3 NearestOffset(const AABB& box, const Vec3& p, Vec3* signs)
{
    // Signs are written just for the axes where p lies beyond a face; the callers rely on the
    // others staying zero.
    const Vec3 d = p - box.center;
    Vec3 q, n;
    for (int i = 0; i < 3; ++i)
    {
        const float di = (&d.x)[i], hi = (&box.halfExtents.x)[i];
        if (std::fabs(di) > hi)
        {
            (&q.x)[i] = di > 0 ? hi : -hi;
            (&n.x)[i] = di > 0 ? 1.0f : -1.0f;
        }
        else
        {
            (&q.x)[i] = di;
        }
    }
    if (signs)
        *signs = n;
    return q;
}
}

bool AABB::CheckCollision(const Sphere& s) const
{
    const Vec3 q = center + NearestOffset(*this, s.center, nullptr);
    return s.radius * s.radius >= (q - s.center).LengthSqr();
}

Collision AABB::GetCollision(const Sphere& s) const
{
    Vec3 n;
    const Vec3 q = center + NearestOffset(*this, s.center, &n);
    const Vec3 v = q - s.center;
    Collision result;
    // Exact touching passes and yields a contact of depth 0, in line with CheckCollision.
    if (s.radius * s.radius < v.LengthSqr())
        return result;

    float depth = s.radius - v.Length();
    // One axis beyond means a face is nearest and its normal is exact; two or three mean an edge
    // or corner, where the normal runs from that point to the sphere's centre.
    const int beyond = (n.x != 0) + (n.y != 0) + (n.z != 0);
    if (beyond >= 2)
    {
        result.collisionNormal = (s.center - q).Unit();
    }
    else if (beyond == 1)
    {
        result.collisionNormal = n;
    }
    else
    {
        // Centre inside: push out through the nearest face, the one with the
        // largest (least negative) e_i = |d_i| - h_i.
        const Vec3 e = (s.center - center).GetAbs() - halfExtents;
        // Ties fall to the later axis; a sphere at the box's centre in a cube leaves along +z.
        const int axis = (e.x > e.y && e.x > e.z) ? 0 : (e.y > e.z ? 1 : 2);
        Vec3 normal;
        (&normal.x)[axis] = (&s.center.x)[axis] < (&center.x)[axis] ? -1.0f : 1.0f;
        result.collisionNormal = normal;
        // e is negative inside, so this adds the way to the face to the radius: e = -0.5 with
        // radius 1 gives 1.5. The contact point is then the sphere's own centre.
        depth = s.radius - (&e.x)[axis];
    }
    result.contactCount = 1;
    result.contacts[0].point = q;
    result.contacts[0].penetration = depth;
    result.penetration = depth;
    return result;
}
}
