/*
 * Builds a mesh's collision data in one pass over the triangle records: each box becomes a tree
 * leaf keyed by its record's index, which leads back to the triangle, and the overall bounds grow
 * to enclose it.
 */
#include "System/General/PhysicalMesh.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
PhysicalMesh::PhysicalMesh() : m_tree(std::make_unique<DynamicAabbTree>())
{
}

PhysicalMesh::PhysicalMesh(const std::vector<PhysicalTriangleMesh>& records)
    : m_tree(std::make_unique<DynamicAabbTree>()), m_triangles(records)
{
    if (records.empty())
        return;
    // Seeded from the first record, since starting at zero would pull the origin into the bounds.
    Vec3 min = records[0].bounds.center - records[0].bounds.halfExtents;
    Vec3 max = records[0].bounds.center + records[0].bounds.halfExtents;
    for (unsigned i = 0; i < records.size(); ++i)
    {
        const AABB& box = records[i].bounds;
        m_tree->Insert(box, i);
        const Vec3 low = box.center - box.halfExtents;
        const Vec3 high = box.center + box.halfExtents;
        min = Vec3(std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z));
        max = Vec3(std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z));
    }
    const Vec3 half = (max - min) * 0.5f;
    m_bounds = AABB((min + max) * 0.5f, Vec3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
}

void PhysicalMesh::Clear()
{
    // A fresh tree gives its pages back, where Clear would keep them.
    m_tree = std::make_unique<DynamicAabbTree>();
    m_triangles.clear();
    // Clearing alone would keep the vector's capacity.
    m_triangles.shrink_to_fit();
}
}
