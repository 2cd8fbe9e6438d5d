#pragma once

#include "System/Math/Mat4x4.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"

#include <type_traits>

namespace OrvaneEngine
{
// The records a mesh is built from. They are uploaded and stored in model files exactly as
// laid out here.
struct Vertex
{
    Vec3 position;
    Vec3 normal;
    Vec2 texCoords;
};

// Up to four bone influences of a vertex; a slot is free while its weight is exactly 0.
struct VertexBoneData
{
    static constexpr unsigned kSlots = 4;
    unsigned ids[kSlots] = {0, 0, 0, 0};
    float weights[kSlots] = {0, 0, 0, 0};

    // Takes the first free slot; when all four are taken, replaces the smallest weight if
    // this one is larger, so the strongest influences stay.
    void Add(unsigned id, float weight);
};

struct BoneInfo
{
    // The pose computation's output.
    Mat4x4 finalTransform;
    // From the bone's mesh space to its own.
    Mat4x4 offset;
};

static_assert(sizeof(Vertex) == 32 && std::is_trivially_copyable_v<Vertex>);
static_assert(sizeof(VertexBoneData) == 32 && std::is_trivially_copyable_v<VertexBoneData>);
static_assert(sizeof(BoneInfo) == 128 && std::is_trivially_copyable_v<BoneInfo>);
}
