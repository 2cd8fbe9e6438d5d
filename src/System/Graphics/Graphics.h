#pragma once

#include "System/Math/Vec3.h"

#include <vector>

namespace OrvaneEngine
{
// The renderer system. Only its debug-drawing entry is declared so far.
class Graphics
{
public:
    virtual ~Graphics() = default;

    // Records one wire box, its eight corners in the order of AABB::GetEdgePoints, for the
    // next debug-drawing pass; nothing is drawn during the call. The debug pass itself
    // comes with the renderer.
    virtual void DrawDebugCube(std::vector<Vec3> /*corners*/, Vec3 /*colour*/, bool, bool, bool) {}
};
}
