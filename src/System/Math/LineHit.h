#pragma once

#include "System/Math/LineHitPoint.h"

#include <vector>

namespace OrvaneEngine
{
// Empty hits means no hit.
struct LineHit
{
    std::vector<LineHitPoint> hits;
    float distance = 0;
};
}
