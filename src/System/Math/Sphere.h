#pragma once

#include "System/Math/Collision.h"
#include "System/Math/LineHit.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
struct Line;

class Sphere
{
public:
    float radius;
    Vec3 center;

    Sphere(Vec3 center = Vec3(0, 0, 0), float radius = 1);

    // A point on the surface is inside.
    bool CheckCollision(Vec3 p) const;
    bool CheckCollision(Sphere o) const;
    // Normal from this centre towards o's.
    Collision GetCollision(Sphere o) const;

    // Line hits (defined with the line routines).
    LineHit GetLineHit(const Line& line) const;
    LineHit GetLineHitNoCull(const Line& line) const;
    bool CheckCollision(const Line& line, float* out) const;
};
}
