#include "System/Math/OBB.h"

#include "System/Math/AABB.h"

#include <cmath>

namespace OrvaneEngine
{
OBB::OBB() : scale(1, 1, 1), position(0, 0, 0) {}

void OBB::SetRotation(const Vec3& euler) { rotation = Mat3x3::Rotation(euler); }

bool OBB::CheckCollision(const Vec3& p) const
{
    const Vec3 local = rotation.Transpose() * (p - position);
    return std::fabs(local.x) <= scale.x + 0.001f && std::fabs(local.y) <= scale.y + 0.001f &&
           std::fabs(local.z) <= scale.z + 0.001f;
}

std::vector<Vec3> OBB::GetEdgePoints() const
{
    std::vector<Vec3> corners = AABB(Vec3(0, 0, 0), scale).GetEdgePoints();
    for (Vec3& c : corners)
        c = position + rotation * c;
    return corners;
}
}
