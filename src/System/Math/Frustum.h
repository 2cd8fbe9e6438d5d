#pragma once

#include "System/Math/Plane.h"
#include "System/Math/Vec3.h"

// The six planes of a view volume, normals pointing out: inside means behind all six.
// Classifications answer -1 inside, 0 intersecting a boundary, 1 outside.
//
// Corners 0 to 3 lie on the near rectangle and 4 to 7 on the far one, each in the order
// (+up, +right), (+up, -right), (-up, -right), (-up, +right). Planes built from corners
// are, in order: near, far, +right side, -right side, top, bottom.
struct Frustum
{
    Plane planes[6];
    OrvaneEngine::Vec3 corners[8];

    Frustum() = default;
    Frustum(const OrvaneEngine::Vec3* corners, const Plane& p0, const Plane& p1, const Plane& p2,
            const Plane& p3, const Plane& p4, const Plane& p5);
    explicit Frustum(const OrvaneEngine::Vec3* corners);
    // Rebuilds the planes only; the recorded corners stay as they were.
    Frustum& operator=(const OrvaneEngine::Vec3 (&corners)[8]);

    int CheckCollision(const OrvaneEngine::Vec3& p) const;
    int CheckCollision(const OrvaneEngine::Sphere& s) const;
    // `hint` is the caller's per-box memory of the plane that rejected the box last;
    // the walk starts there and the hint changes only on a rejection.
    int CheckCollision(const OrvaneEngine::AABB& b, unsigned int& hint) const;
    int CheckCollision(const OrvaneEngine::OBB& b) const;

private:
    void BuildPlanes(const OrvaneEngine::Vec3* c);
};
