#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// One cross-section of a trail's ribbon: its two edges and the seconds it has left.
struct TrailPoint
{
    Vec3 edgeA;
    Vec3 edgeB;
    float life = 0.0f;
};
}
