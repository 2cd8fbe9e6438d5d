#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// One clipping pass of a closed polygon against the half-space n·p < d: for each
// edge s -> s' the crossing (0 <= t <= 1) is emitted, then s' when it lies inside.
// At most `capacity` points are kept. With `onPlaneAsItself`, a start point lying
// exactly on the plane is emitted as itself even when the edge runs along the plane.
int ClipPolygon(const Vec3* in, int count, const Vec3& n, float d, Vec3* out, int capacity,
                bool onPlaneAsItself = false);
}
