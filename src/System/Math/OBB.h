#pragma once

#include "System/Math/Collision.h"
#include "System/Math/CollisionManifold.h"
#include "System/Math/LineHit.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Vec3.h"

#include <vector>

namespace OrvaneEngine
{
class AABB;
class Sphere;
struct Capsule;
struct Line;

class OBB
{
public:
    Mat3x3 rotation; // columns: local axes in world space (local to world)
    Vec3 scale;      // half extents along the local axes
    Vec3 position;   // world centre

    OBB();

    Mat3x3 GetRotation() const { return rotation; }
    void SetRotation(const Mat3x3& r) { rotation = r; }
    // Rz(z)·Ry(y)·Rx(x), radians.
    void SetRotation(const Vec3& euler);
    Vec3 GetScale() const { return scale; }
    void SetScale(const Vec3& s) { scale = s; }
    Vec3 GetPosition() const { return position; }
    void SetPosition(const Vec3& p) { position = p; }

    // Inside within 0.001 along each local axis.
    bool CheckCollision(const Vec3& p) const;
    std::vector<Vec3> GetEdgePoints() const;

    // Overlap tests and contacts; normals point out of this box.
    bool CheckCollision(const Sphere& s) const;
    Collision GetCollision(const Sphere& s) const;
    Collision GetCollision(const Capsule& c) const;

    // Box-box: the normal points from this box towards other; the keys are unused.
    Collision GetCollisionNew(const OBB& other, unsigned int keyA, unsigned int keyB) const;
    // Overlap along the six face axes only.
    bool CheckCollision(const AABB& box) const;
    // A corner of either box inside the other.
    bool CheckCollision(const OBB& other) const;
    CollisionManifold GetCollision(const OBB& other, unsigned int keyA, unsigned int keyB) const;

    // Line hits (defined with the line routines).
    LineHit GetLineHit(const Line& line) const;
    LineHit GetLineHitIgnoreInside(const Line& line) const;
    bool CheckCollision(const Line& line) const;
};
}
