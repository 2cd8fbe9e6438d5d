#pragma once

#include "System/Math/Quaternion.h"
#include "System/Math/Vec3.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace OrvaneEngine
{
// Stored raw in model files: the padding is written as zeros.
struct VectorKey
{
    Vec3 value;
    std::uint32_t padding = 0;
    double time = 0.0;
};

struct QuaternionKey
{
    Quaternion value;
    double time = 0.0;
};

static_assert(sizeof(VectorKey) == 24 && std::is_trivially_copyable_v<VectorKey>);
static_assert(sizeof(QuaternionKey) == 24 && std::is_trivially_copyable_v<QuaternionKey>);

// The keys of one animated node.
struct AnimationChannel
{
    std::string name;
    std::vector<VectorKey> positions;
    std::vector<VectorKey> scalings;
    std::vector<QuaternionKey> rotations;

    // A channel missing any kind of key leaves its node's own transform in place.
    bool HasKeys() const { return !positions.empty() && !scalings.empty() && !rotations.empty(); }
};

// The value at time t between the two keys around it (the last two past the end); two keys
// at one time give the first. Each needs at least one key.
Vec3 InterpolatePosition(float t, const std::vector<VectorKey>& keys);
Vec3 InterpolateScaling(float t, const std::vector<VectorKey>& keys);
// Normalised unless the blend has length 0.
Quaternion InterpolateRotation(float t, const std::vector<QuaternionKey>& keys);
}
