#pragma once

#include "System/General/DynamicAabbTree.h"
#include "System/Math/AABB.h"
#include "System/Math/Triangle.h"

#include <memory>
#include <vector>

namespace OrvaneEngine
{
// One triangle of a mesh's collision data, with its box in the mesh's local space.
struct PhysicalTriangleMesh
{
    AABB bounds;
    Triangle triangle;
};

// A mesh's collision data: the triangle records, a tree with one leaf per record (keyed by
// its index) and the box around all of them. Read-only once built.
class PhysicalMesh
{
public:
    PhysicalMesh();
    explicit PhysicalMesh(const std::vector<PhysicalTriangleMesh>& records);
    PhysicalMesh(PhysicalMesh&&) noexcept = default;
    PhysicalMesh& operator=(PhysicalMesh&&) noexcept = default;

    // No triangles, no leaves; the bounds are kept.
    void Clear();

    const std::vector<PhysicalTriangleMesh>& GetTriangles() const { return m_triangles; }
    // Zero centre and extents without records.
    const AABB& GetBounds() const { return m_bounds; }
    DynamicAabbTree& GetTree() { return *m_tree; }

private:
    // Held apart so the mesh that owns this can move.
    std::unique_ptr<DynamicAabbTree> m_tree;
    std::vector<PhysicalTriangleMesh> m_triangles;
    AABB m_bounds{Vec3(0, 0, 0), Vec3(0, 0, 0)};
};
}
