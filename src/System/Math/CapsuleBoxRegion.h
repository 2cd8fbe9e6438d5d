#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class AABB;

// The tools of the capsule-box contact for entries into an edge or corner region.

// Segment sa -> sb against the cylinder of radius r around p -> q with flat end
// caps; on a hit, t is the entry as a fraction of the segment.
bool SegmentCylinder(const Vec3& sa, const Vec3& sb, const Vec3& p, const Vec3& q, float r,
                     float& t);

// Corner n of the box: the maximum on each axis whose bit (1 x, 2 y, 4 z) is set,
// the minimum elsewhere.
Vec3 BoxCorner(const AABB& box, int n);

// The first fraction of the segment sa -> sb within r of the box edges of a region:
// `below` and `above` hold the axis bits on which the region lies below the box's
// minimum and above its maximum (two or three bits in all). The edges are those
// meeting at the region's corner (three) or the one edge along the free axis, each
// taken as a capsule of radius r. -1 when the segment never comes that close.
float FirstTouchOfRegionEdges(const Vec3& sa, const Vec3& sb, float r, const AABB& box, int below,
                              int above);
}
