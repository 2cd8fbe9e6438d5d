#pragma once

#include "System/Math/Collision.h"
#include "System/Math/LineHit.h"
#include "System/Math/Plane.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class AABB;
class Sphere;
struct Capsule;
struct Line;
}

// One triangle of a collision mesh with its planes precomputed. Edge plane k holds
// the edge from vertex k to vertex k+1 and faces away from the triangle; the face
// plane's front is the side from which a, b, c run counter-clockwise.
struct Triangle
{
    OrvaneEngine::Vec3 vertices[3];
    Plane edgePlanes[3];
    Plane facePlane;

    void ConstructTriangle(const OrvaneEngine::Vec3& a, const OrvaneEngine::Vec3& b,
                           const OrvaneEngine::Vec3& c);

    // On the triangle: within 0.001 of its plane and inside by the barycentric
    // weights widened by eps.
    bool CheckCollision(const OrvaneEngine::Vec3& p, float eps) const;
    // Bounds overlap and the box touches or straddles the plane; no edge axes.
    bool CollidesWith(const OrvaneEngine::AABB& box) const;

    // Normals point from the shape towards the triangle.
    OrvaneEngine::Collision GetCollision(const OrvaneEngine::Sphere& s) const;
    OrvaneEngine::Collision GetCollision(const OrvaneEngine::Capsule& c) const;
    // The box must be centred at the origin (the triangle given in the box's frame).
    OrvaneEngine::Collision GetCollision(const OrvaneEngine::AABB& box) const;

    // Where the segment crosses the triangle; t is the start's signed plane distance.
    OrvaneEngine::LineHit GetLineHit(OrvaneEngine::Line line) const;

    // Answers 1 for every pair: nothing needs a triangle-triangle test yet.
    int CheckCollision(const Triangle& other) const;
};
