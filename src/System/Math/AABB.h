#pragma once

#include "System/Math/Collision.h"
#include "System/Math/ContactPoint.h"
#include "System/Math/LineHit.h"
#include "System/Math/Vec3.h"

#include <vector>

namespace OrvaneEngine
{
union Mat4x4;
class Sphere;
struct Capsule;
struct Line;

class AABB
{
public:
    Vec3 center;
    Vec3 halfExtents;

    AABB(const Vec3& center = Vec3(0, 0, 0), const Vec3& halfExtents = Vec3(1, 1, 1));

    // Swapped corners still give a proper box.
    void SetMinMax(const Vec3& min, const Vec3& max);
    // Transforms the stored box in place; two calls compound.
    void Update(const Mat4x4& m);
    // other strictly inside this box widened by |tolerance|.
    bool Contains(const AABB& other, float tolerance) const;
    bool Contains(Vec3 p, float tolerance) const;
    // Corners in the shared corner order; zero extents become 0.01 so a flat box
    // still has some thickness.
    std::vector<Vec3> GetEdgePoints() const;
    // The box point nearest the segment's point closest to the box centre.
    Vec3 GetClosestPoint(Line line) const;

    // Overlap tests and contacts.
    bool CheckCollision(const AABB& o) const;
    bool CheckCollision(const Sphere& s) const;
    Collision GetCollision(const Sphere& s) const;
    bool CheckCollision(const Capsule& c) const;

    // Box-box steps; this box is the reference box, centred at the origin.

    // What an axis counts as overlap when the other box spans this box's slab or
    // lies within it: FLT_MAX, 2·h, or the finite min(h - min, max + h), which the
    // box-box contact falls back to when every face axis of both boxes is unbounded.
    enum class SlabOverlap
    {
        Unbounded,
        TwiceHalfExtent,
        Finite
    };
    // -1 when one of this box's axes separates the boxes (indices untouched).
    float GetFacePenetration(Vec3* points, Vec3 (&normals)[6], int& incidentFace,
                             int& referenceFace,
                             SlabOverlap slab = SlabOverlap::Unbounded) const;
    std::vector<ContactPoint> ClipFace(Vec3* points, float penetration, int& incidentFace,
                                       int& referenceFace) const;
    Collision EdgePenetration(Vec3* points, Vec3* axes) const;
    Collision FacePenetration(Vec3* points, Vec3 (&normals)[6]) const;

    // Line hits (defined with the line routines).
    LineHit GetLineHit(Line line) const;
    // The point GetLineHit would list first, without building the list; false for no hit.
    bool GetFirstLineHit(const Line& line, Vec3& point) const;
    LineHit GetLineHitIgnoreInside(Line line) const;
    bool CheckCollision(Line line) const;
};
}
