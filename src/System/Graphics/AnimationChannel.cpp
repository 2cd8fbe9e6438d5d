#include "System/Graphics/AnimationChannel.h"

#include "Core/Assert.h"

#include <cmath>

namespace OrvaneEngine
{
namespace
{
// The index i of the key pair (i, i + 1) around t and the factor between them.
template <typename Key>
std::size_t FindPair(float t, const std::vector<Key>& keys, float& factor)
{
    const std::size_t count = keys.size();
    std::size_t i = 0;
    while (i + 1 < count - 1 && !(t < keys[i + 1].time))
        ++i;
    const double span = keys[i + 1].time - keys[i].time;
    // Two keys at one time: the first one's value, not a division by zero.
    factor = span == 0.0 ? 0.0f : static_cast<float>((t - keys[i].time) / span);
    return i;
}

// The blended value; `assertion` names the index invariant for the kind of key.
Vec3 InterpolateVector(float t, const std::vector<VectorKey>& keys, const char* assertion)
{
    if (keys.size() == 1)
        return keys[0].value;
    float factor = 0.0f;
    const std::size_t i = FindPair(t, keys, factor);
    if (!(i + 1 < keys.size()))
        AssertFailed(assertion, __FILE__, __LINE__);
    return keys[i].value + (keys[i + 1].value - keys[i].value) * factor;
}
}

Vec3 InterpolatePosition(float t, const std::vector<VectorKey>& keys)
{
    return InterpolateVector(t, keys, "NextPositionIndex < numKeys");
}

Vec3 InterpolateScaling(float t, const std::vector<VectorKey>& keys)
{
    return InterpolateVector(t, keys, "NextScalingIndex < numKeys");
}

Quaternion InterpolateRotation(float t, const std::vector<QuaternionKey>& keys)
{
    if (keys.size() == 1)
        return keys[0].value;
    float factor = 0.0f;
    const std::size_t i = FindPair(t, keys, factor);
    const std::size_t NextRotationIndex = i + 1;
    const std::size_t numKeys = keys.size();
    OE_ASSERT(NextRotationIndex < numKeys);
    Quaternion q = Quaternion::Slerp(keys[i].value, keys[NextRotationIndex].value, factor);
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (length != 0.0f)
        q = Quaternion(q.w / length, q.x / length, q.y / length, q.z / length);
    return q;
}
}
