/*
 * Copies assimp quaternions component by component, matching by name, without normalising them.
 */
#include "System/Math/Quaternion.h"

#include <assimp/quaternion.h>

namespace OrvaneEngine
{
Quaternion::Quaternion(const aiQuaterniont<float>& q) : w(q.w), x(q.x), y(q.y), z(q.z) {}

Quaternion& Quaternion::operator=(const aiQuaterniont<float>& q)
{
    w = q.w;
    x = q.x;
    y = q.y;
    z = q.z;
    return *this;
}
}
