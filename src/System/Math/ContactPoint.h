#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// A clipped point of a box face: depth is its signed distance from the
// reference face, <= 0 below it.
struct ContactPoint
{
    Vec3 point;
    float depth = 0;
};
}
