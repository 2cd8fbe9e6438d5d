#include "System/Math/AABB.h"

#include "System/Math/Line.h"
#include "System/Math/Mat4x4.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
AABB::AABB(const Vec3& c, const Vec3& h) : center(c), halfExtents(h) {}

void AABB::SetMinMax(const Vec3& min, const Vec3& max)
{
    center = (min + max) * 0.5f;
    halfExtents = ((max - min) * 0.5f).GetAbs();
}

void AABB::Update(const Mat4x4& m)
{
    const Vec3 c = center;
    const Vec3 h = halfExtents;
    for (int r = 0; r < 3; ++r)
    {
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
    static constexpr float signs[8][3] = {{1, 1, 1},  {-1, 1, 1},  {-1, 1, -1},  {1, 1, -1},
                                          {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}};
    const Vec3 h(halfExtents.x == 0 ? 0.01f : halfExtents.x,
                 halfExtents.y == 0 ? 0.01f : halfExtents.y,
                 halfExtents.z == 0 ? 0.01f : halfExtents.z);
    std::vector<Vec3> corners;
    corners.reserve(8);
    for (const auto& s : signs)
        corners.push_back(center + Vec3(s[0] * h.x, s[1] * h.y, s[2] * h.z));
    return corners;
}

Vec3 AABB::GetClosestPoint(Line line) const
{
    const Vec3 p = line.GetClosestPoint(*this);
    const Vec3 min = center - halfExtents, max = center + halfExtents;
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y),
            std::clamp(p.z, min.z, max.z)};
}
}
