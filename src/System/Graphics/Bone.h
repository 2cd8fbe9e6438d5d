#pragma once

#include "System/Math/Mat4x4.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
// One node of a model's skeleton, mirroring the model file's node tree.
struct Bone
{
    std::string name;
    // The node's own transformation.
    Mat4x4 local;
    // The product of its ancestors' transformations at import; identity when read back
    // from the engine's own format.
    Mat4x4 ancestors;
    std::vector<Bone> children;

    Bone() = default;
    Bone(const std::string& boneName, const Mat4x4& localTransform, const Mat4x4& ancestorTransform)
        : name(boneName), local(localTransform), ancestors(ancestorTransform)
    {
    }
};
}
