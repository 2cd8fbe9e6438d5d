#pragma once

#include "System/Math/Collision.h"
#include "System/Math/LineHit.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class AABB;
class Sphere;
struct Line;

// The points within radius of the core segment center -/+ axis·halfLength.
struct Capsule
{
    float radius;
    float halfLength;
    Vec3 center;
    Vec3 axis; // unit

    // halfLength starts at 0; the owner sets it after construction.
    Capsule(float radius, const Vec3& center, const Vec3& axis);

    // Normal from s's centre towards the core segment.
    Collision GetCollision(const Sphere& s) const;
    bool CheckCollision(const AABB& b) const;
    // Normal out of the box towards the capsule.
    Collision GetCollision(const AABB& b) const;
    // Capsule pairs never make contact.
    Collision GetCollision(const Capsule& o) const;

    // Line hit (defined with the line routines).
    LineHit GetLineHit(const Line& line) const;
};
}
