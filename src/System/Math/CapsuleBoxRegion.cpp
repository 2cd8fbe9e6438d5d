/*
 * Finds how far along a moving segment the distance to a box's edges first falls to r.
 * FirstTouchOfRegionEdges turns the region bits into corner numbers, BoxCorner places them, and
 * SegmentEdgeCapsule tests each edge as a cylinder plus two end spheres, keeping the smallest
 * fraction. The float results use -1 for no touch, while SegmentCylinder answers by its bool and
 * may have written t even when it returns false.
 */
#include "System/Math/CapsuleBoxRegion.h"

#include "System/Math/AABB.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
bool SegmentCylinder(const Vec3& sa, const Vec3& sb, const Vec3& p, const Vec3& q, float r,
                     float& t)
{
    const Vec3 d = q - p, m = sa - p, nv = sb - sa;
    const float md = m * d, nd = nv * d, dd = d * d;
    // Both segment ends lie before p's cap plane, so no point between them can reach the cylinder;
    // the next test does the same beyond q.
    if (md < 0 && md + nd < 0)
        return false;
    if (md > dd && md + nd > dd)
        return false;
    const float nn = nv * nv, mn = m * nv;
    const float a = dd * nn - nd * nd;
    const float k = m * m - r * r;
    const float c = dd * k - md * md;
    // Nearly parallel to the axis (or very short), the quadratic would divide by almost nothing. A
    // positive c means the start is outside the radius, so only the caps remain to be entered.
    if (std::fabs(a) < 0.001f)
    {
        if (c > 0)
            return false;
        if (md < 0)
            t = -mn / nn;
        else if (md > dd)
            t = (nd - mn) / nn;
        else
            t = 0;
        return true;
    }
    // The 2 is factored out of the linear term, so neither the discriminant nor the root needs its
    // usual constants. With p (0,0,0), q (0,0,2), r 1 and a segment from (-3,0,1) to (3,0,1): a =
    // 144, b = -72, c = 32, giving t = (72 - 24) / 144 = 1/3, at x = -1.
    const float b = dd * mn - nd * md;
    const float disc = b * b - a * c;
    if (disc < 0)
        return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1)
        return false;
    // The side was met before p's cap, so the entry can only be through that cap: move t to its
    // plane, then check the point there is within r of p.
    if (md + t * nd < 0)
    {
        if (nd <= 0)
            return false;
        t = -md / nd;
        return k + 2 * t * (mn + t * nn) <= 0;
    }
    if (md + t * nd > dd)
    {
        if (nd >= 0)
            return false;
        t = (dd - md) / nd;
        return k + dd - 2 * md + t * (2 * (mn - nd) + t * nn) <= 0;
    }
    return true;
}

Vec3 BoxCorner(const AABB& box, int n)
{
    const Vec3 lo = box.center - box.halfExtents, hi = box.center + box.halfExtents;
    return {(n & 1) ? hi.x : lo.x, (n & 2) ? hi.y : lo.y, (n & 4) ? hi.z : lo.z};
}

namespace
{
// First fraction of the segment within r of point c, or -1.
float SegmentSphere(const Vec3& sa, const Vec3& sb, const Vec3& c, float r)
{
    const Vec3 m = sa - c, nv = sb - sa;
    const float k = m * m - r * r;
    if (k <= 0)
        return 0;
    const float a = nv * nv, b = m * nv;
    const float disc = b * b - a * k;
    // A segment of zero length that starts outside can't arrive, and must not reach the division
    // by a.
    if (a == 0 || disc < 0)
        return -1;
    const float t = (-b - std::sqrt(disc)) / a;
    return (t >= 0 && t <= 1) ? t : -1;
}

// First fraction of the segment within r of the edge p -> q: its cylinder or its ends.
float SegmentEdgeCapsule(const Vec3& sa, const Vec3& sb, const Vec3& p, const Vec3& q, float r)
{
    // A start already that close touches at once (the cylinder test misses starts inside).
    const Vec3 d = q - p;
    const float along = std::clamp(((sa - p) * d) / (d * d), 0.0f, 1.0f);
    if ((sa - (p + d * along)).LengthSqr() <= r * r)
        return 0;
    float best = -1;
    float t;
    if (SegmentCylinder(sa, sb, p, q, r, t))
        best = t;
    // The spheres round off the flat caps, so a touch just past either end of the edge still
    // counts.
    for (const Vec3& end : {p, q})
    {
        const float ts = SegmentSphere(sa, sb, end, r);
        if (ts >= 0 && (best < 0 || ts < best))
            best = ts;
    }
    return best;
}
}

float FirstTouchOfRegionEdges(const Vec3& sa, const Vec3& sb, float r, const AABB& box, int below,
                              int above)
{
    const int region = below | above;
    const int corner = above; // maximum where above, minimum where below or free
    int others[3];
    int count = 0;
    if (region == 7)
    {
        others[count++] = corner ^ 1;
        others[count++] = corner ^ 2;
        others[count++] = corner ^ 4;
    }
    else
    {
        // The one axis in neither mask is free. With below = 1 and above = 2, corner is 2 and the
        // other end is 6: the edge along z at minimum x and maximum y.
        others[count++] = corner | (7 & ~region);
    }
    const Vec3 from = BoxCorner(box, corner);
    float best = -1;
    for (int i = 0; i < count; ++i)
    {
        const float t = SegmentEdgeCapsule(sa, sb, from, BoxCorner(box, others[i]), r);
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}
}
