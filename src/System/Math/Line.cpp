/*
 * Builds segments and finds nearest points on them. ClosestPoint works with fractions of the
 * unnormalised edge vectors, whereas GetClosestPoint measures real distance along the unit
 * direction.
 */
#include "System/Math/Line.h"

#include "System/Math/AABB.h"

namespace OrvaneEngine
{
namespace
{
float Clamp01(float x) { return x < 0 ? 0.0f : (x < 1 ? x : 1.0f); }
}

Line::Line(Vec3 s, Vec3 e) : start(s), end(e)
{
    const Vec3 d = e - s;
    length = d.Length();
    direction = d / length;
}

std::pair<Vec3, Vec3> Line::ClosestPoint(const Line& other) const
{
    constexpr float eps = 0.001f;
    const Vec3 d1 = end - start;
    const Vec3 d2 = other.end - other.start;
    const Vec3 r = start - other.start;
    const float a = d1 * d1;
    const float e = d2 * d2;
    const float f = d2 * r;
    float s = 0;
    float t = 0;
    // The tolerance is compared with squared lengths, so a segment shorter than about 0.03 is
    // treated as a point.
    if (a <= eps && e <= eps)
    {
        s = t = 0;
    }
    else if (a <= eps)
    {
        s = 0;
        t = Clamp01(f / e);
    }
    else
    {
        const float c = d1 * r;
        if (e <= eps)
        {
            t = 0;
            s = Clamp01(-c / a);
        }
        else
        {
            const float b = d1 * d2;
            const float denom = a * e - b * b;
            // Parallel segments have no unique nearest pair, so s = 0 is picked and t follows from
            // it.
            s = denom != 0 ? Clamp01((b * f - c * e) / denom) : 0.0f;
            t = (b * s + f) / e;
            // Clamping t moves the point on the other segment, so s must be solved again for that
            // end.
            if (t < 0)
            {
                t = 0;
                s = Clamp01(-c / a);
            }
            else if (t > 1)
            {
                t = 1;
                s = Clamp01((b - c) / a);
            }
        }
    }
    return {start + d1 * s, other.start + d2 * t};
}

Vec3 Line::GetClosestPoint(const AABB& box) const
{
    const float s = direction * (box.center - start);
    if (s < 0)
        return start;
    if (s > length)
        return end;
    return start + direction * s;
}
}
