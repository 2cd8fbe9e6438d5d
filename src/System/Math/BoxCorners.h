#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// The corner order and face outlines every box routine shares. Corner k is
// centre + (sx·hx, sy·hy, sz·hz) in the box's own frame.
inline constexpr float BoxCornerSigns[8][3] = {{1, 1, 1},   {-1, 1, 1},  {-1, 1, -1},
                                               {1, 1, -1},  {1, -1, 1},  {-1, -1, 1},
                                               {-1, -1, -1}, {1, -1, -1}};

// Corner k of a box with half extents h, centred at the origin of its own frame.
inline Vec3 BoxCornerOffset(int k, const Vec3& h)
{
    return {BoxCornerSigns[k][0] * h.x, BoxCornerSigns[k][1] * h.y, BoxCornerSigns[k][2] * h.z};
}

// Faces by outward normal: +x, -x, +y, -y, +z, -z; each outline in walking order.
inline constexpr int BoxFaceCorners[6][4] = {{0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 2, 3},
                                             {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}};

// The outward normal of a face in the box's own frame.
inline Vec3 BoxFaceNormal(int face)
{
    Vec3 n;
    (&n.x)[face / 2] = face % 2 == 0 ? 1.0f : -1.0f;
    return n;
}
}
