// The box-box steps of AABB: face overlaps, face clipping and the edge axes.
#include "System/Math/AABB.h"

#include "System/Math/BoxCorners.h"
#include "System/Math/ClipPolygon.h"

#include <cfloat>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
float Comp(const Vec3& v, int i) { return (&v.x)[i]; }

// Clipping a convex polygon by a plane adds at most one corner, so a quad cut by four side planes
// has at most 4 + 4.
constexpr int MaxClipPoints = 8;
}

// Takes the other box as eight corners and six face normals in this box's frame. It measures the
// overlap on each of this box's axes, picks the smallest as the reference axis, then finds the
// face of the other box that opposes it most.
float AABB::GetFacePenetration(Vec3* points, Vec3 (&normals)[6], int& incidentFace,
                               int& referenceFace, SlabOverlap slab) const
{
    const Vec3& h = halfExtents;
    Vec3 min = points[0], max = points[0];
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 3; ++i)
        {
            (&min.x)[i] = std::fmin(Comp(min, i), Comp(points[k], i));
            (&max.x)[i] = std::fmax(Comp(max, i), Comp(points[k], i));
        }

    // Strict comparisons let touching boxes through; they end with an overlap of 0, which callers
    // can tell from the -1 for separation.
    if (min.x > h.x || min.y > h.y || min.z > h.z || max.x < -h.x || max.y < -h.y ||
        max.z < -h.z)
        return -1;

    float o[3];
    int axis = -1;
    for (int i = 0; i < 3 && axis < 0; ++i)
    {
        const float hi = Comp(h, i), lo = Comp(min, i), hiPt = Comp(max, i);
        bool bounded = true;
        // An overlap is bounded when the other box sticks out on one side only. With h = 1, a box
        // from -3 to -0.5 gives -0.5 + 1 = 0.5.
        if (lo < -hi)
        {
            if (hiPt < hi)
                o[i] = hiPt + hi;
            else
                bounded = false;
        }
        else
        {
            if (hiPt > hi)
                o[i] = hi - lo;
            else
                bounded = false;
        }
        // The other box spans the slab or lies within it. For h = 1 and a box from -0.25 to 0.5,
        // Finite gives min(1.25, 1.5) = 1.25 and TwiceHalfExtent gives 2.
        if (!bounded)
        {
            switch (slab)
            {
            case SlabOverlap::Unbounded: o[i] = FLT_MAX; break;
            case SlabOverlap::TwiceHalfExtent: o[i] = 2 * hi; break;
            case SlabOverlap::Finite: o[i] = std::fmin(hi - lo, hiPt + hi); break;
            }
        }
        // Touching: take the axis at once, or the choice below skips it and
        // reports an unbounded overlap for boxes that do not penetrate.
        if (o[i] == 0)
            axis = i;
    }
    // Reached without an axis only when the loop has filled all three overlaps; a touching axis
    // ends it early and leaves the later ones unset. Equal smallest overlaps go to the later axis,
    // and three unbounded ones give z.
    if (axis < 0)
    {
        if (0 < o[0] && o[0] < o[1] && o[0] < o[2])
            axis = 0;
        else if (0 < o[1] && o[1] < o[2])
            axis = 1;
        else
            axis = 2;
    }

    const float hi = Comp(h, axis);
    // Picks the side on which the other box sticks out further. For h = 1 and a box from -3 to
    // -0.5, 2 > -1.5 selects the negative face, 2 * axis + 1; a tie selects the positive one.
    referenceFace = (-hi - Comp(min, axis)) > (Comp(max, axis) - hi) ? 2 * axis + 1 : 2 * axis;

    const Vec3 nr = BoxFaceNormal(referenceFace);
    // The most negative dot product marks the face turned most directly against the reference
    // face; on a tie the lower index stays.
    int best = 0;
    float bestDot = normals[0] * nr;
    for (int k = 1; k < 6; ++k)
    {
        const float dot = normals[k] * nr;
        if (dot < bestDot)
        {
            bestDot = dot;
            best = k;
        }
    }
    incidentFace = best;
    return o[axis];
}

// Cuts the incident face to the reference face's outline and keeps the corners at or below the
// reference plane. Both face indices must come from GetFacePenetration for the same points.
std::vector<ContactPoint> AABB::ClipFace(Vec3* points, float /*penetration*/, int& incidentFace,
                                         int& referenceFace) const
{
    const Vec3& h = halfExtents;
    const int axis = referenceFace / 2;
    // The two other axes give the four side planes, + then - for each.
    const int side0 = axis == 0 ? 1 : 0;
    const int side1 = axis == 2 ? 1 : 2;

    Vec3 bufA[MaxClipPoints], bufB[MaxClipPoints];
    int count = 4;
    for (int k = 0; k < 4; ++k)
        bufA[k] = points[BoxFaceCorners[incidentFace][k]];

    // The buffers change roles after each plane, so in holds the latest polygon when the loop
    // ends.
    Vec3* in = bufA;
    Vec3* out = bufB;
    for (int side : {side0, side1})
        for (float sign : {1.0f, -1.0f})
        {
            Vec3 n;
            (&n.x)[side] = sign;
            count = ClipPolygon(in, count, n, Comp(h, side), out, MaxClipPoints);
            std::swap(in, out);
        }

    const Vec3 nr = BoxFaceNormal(referenceFace);
    // The dot product leaves just the half extent along the reference axis, which is the height of
    // that face above the origin.
    const float w = std::fabs(nr * h);
    std::vector<ContactPoint> result;
    result.reserve(MaxClipPoints);
    for (int k = 0; k < count; ++k)
    {
        const float level = nr * in[k];
        // The stored depth is zero or negative: a corner at level 0.75 under a face at 1 gets
        // -0.25.
        if (level <= w)
            result.push_back({in[k], level - w});
    }
    return result;
}

// Tests the nine cross products of the two boxes' edge directions as separating axes. The axis
// with the least positive overlap gives the depth, and the two edges that formed it give the
// contact point.
Collision AABB::EdgePenetration(Vec3* points, Vec3* axes) const
{
    const std::vector<Vec3> own = GetEdgePoints();
    const Vec3 e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    // The span of each box along one axis, with the corner at each end so that the contact edges
    // can be found later.
    struct AxisSpan
    {
        float minA, maxA, minB, maxB;
        int iMinA, iMaxA, iMinB, iMaxB;
    };
    AxisSpan span[9];
    Vec3 L[9];
    int exact = 0;
    for (int k = 0; k < 9; ++k)
    {
        // k / 3 selects the other box's axis and k % 3 this box's: k = 5 is axes[1] crossed with
        // z. The division and remainder below recover the same pair from best.
        L[k] = axes[k / 3] ^ e[k % 3];
        AxisSpan& s = span[k];
        s.minA = s.minB = FLT_MAX;
        s.maxA = s.maxB = -FLT_MAX;
        s.iMinA = s.iMaxA = s.iMinB = s.iMaxB = 0;
        for (int c = 0; c < 8; ++c)
        {
            const float pa = L[k] * own[c], pb = L[k] * points[c];
            if (pa <= s.minA) { s.minA = pa; s.iMinA = c; }
            if (pa >= s.maxA) { s.maxA = pa; s.iMaxA = c; }
            if (pb <= s.minB) { s.minB = pb; s.iMinB = c; }
            if (pb >= s.maxB) { s.maxB = pb; s.iMaxB = c; }
        }
        if (s.minA > s.maxB || s.minB > s.maxA)
            return Collision();
        // The comparison is exact, so rounding in nearly aligned axes can keep the count below 9.
        const float len2 = L[k].LengthSqr();
        if (len2 == 1 || len2 == 0)
            ++exact;
    }

    Collision result;
    if (exact == 9)
    {
        // Every edge pair parallel or perpendicular: a marker that lets a face contact win.
        result.contactCount = 1;
        result.penetration = FLT_MAX;
        result.contacts[0].penetration = FLT_MAX;
        return result;
    }

    int best = -1;
    float bestOverlap = FLT_MAX;
    float len[9];
    for (int k = 0; k < 9; ++k)
    {
        // The projections used an axis of any length, so dividing by it turns the overlap into a
        // distance. Parallel edges give a zero axis with overlap 0, which o > 0 rejects.
        len[k] = L[k].Length();
        const AxisSpan& s = span[k];
        const float o =
            std::fmin(s.maxA - s.minB, s.maxB - s.minA) / (len[k] == 0 ? 1.0f : len[k]);
        if (o > 0 && o < bestOverlap)
        {
            bestOverlap = o;
            best = k;
        }
    }
    if (best < 0)
        return Collision();

    const AxisSpan& s = span[best];
    // True when the other box lies towards +L: spans -1 to 1 and 0.5 to 2.5 compare 3.5 with 0.5.
    // The facing corners are then this box's highest and the other's lowest.
    const bool bAbove = s.maxB - s.minA > s.maxA - s.minB;
    const Vec3 n = L[best] / len[best];
    const float o = bestOverlap;
    const Vec3& ei = e[best % 3];
    const Vec3& bj = axes[best / 3];
    const Vec3 pA = own[bAbove ? s.iMaxA : s.iMinA];
    const Vec3 pB = points[bAbove ? s.iMinB : s.iMaxB];
    // Shifts the other box's corner out by the overlap, so that the two edges meet instead of
    // passing through each other.
    const Vec3 pB2 = bAbove ? pB + n * o : pB - n * o;

    // Where this box's edge through pA along ei meets the other's edge through pB2 along bj.
    const Vec3 dv = pA - pB2;
    // Solves pA + ei * s = pB2 + bj * t for s by eliminating t from two coordinates: x and y
    // first, x and z when that determinant is zero.
    float sParam;
    const float den1 = bj.x * ei.y - bj.y * ei.x;
    const float den2 = bj.x * ei.z - bj.z * ei.x;
    if (den1 != 0)
    {
        sParam = (dv.x * bj.y - dv.y * bj.x) / den1;
    }
    else if (den2 != 0)
    {
        sParam = (dv.x * bj.z - dv.z * bj.x) / den2;
    }
    else
    {
        // The other edge has no x component: take the point of this edge's line
        // nearest the other edge's line (least squares), or pA if they are parallel.
        const float a = ei * ei, b = ei * bj, c = bj * bj;
        const float d = ei * dv, f = bj * dv;
        const float denom = a * c - b * b;
        sParam = denom != 0 ? (b * f - c * d) / denom : 0.0f;
    }

    result.collisionNormal = s.minB > s.minA ? -n : n;
    result.contactCount = 1;
    result.contacts[0].point = pA + ei * sParam;
    result.contacts[0].penetration = o;
    result.penetration = o;
    return result;
}

Collision AABB::FacePenetration(Vec3* points, Vec3 (&normals)[6]) const
{
    int incident = 0, reference = 0;
    // TwiceHalfExtent keeps the depth finite when one box lies within the other's slab on every
    // axis.
    const float overlap =
        GetFacePenetration(points, normals, incident, reference, SlabOverlap::TwiceHalfExtent);
    Collision result;
    if (overlap < 0)
        return result;
    result.collisionNormal = BoxFaceNormal(reference);
    result.penetration = overlap;
    // ClipFace stores depths below the face as negative, while a contact's penetration is
    // positive, hence the sign change.
    for (const ContactPoint& p : ClipFace(points, overlap, incident, reference))
        result.AddContact(p.point, -p.depth);
    return result;
}
}
