#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// t is the distance along the line's unit direction, or -2 / -1 when the
// line's start / end lies inside a box.
struct LineHitPoint
{
    float t = 0;
    Vec3 point;
};
}
