#include "System/General/PhysicalMesh.h"

#include "System/Math/Line.h"
#include "System/Math/OBB.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
constexpr float kSmallestScale = 1e-6f;

// Turning and a positive uniform scale keep every normal's direction.
bool IsUniform(const Vec3& s) { return s.x == s.y && s.y == s.z && s.x > 0; }
}

bool MeshPlacement::IsUsable() const
{
    return std::fabs(S.x) >= kSmallestScale && std::fabs(S.y) >= kSmallestScale && std::fabs(S.z) >= kSmallestScale;
}

void MeshPlacement::ToWorld(Collision& c) const
{
    c.collisionNormal = R * c.collisionNormal;
    for (unsigned k = 0; k < c.contactCount; ++k)
        c.contacts[k].point = R * c.contacts[k].point + P;
}

AABB MeshPlacement::ToLocal(const Vec3& centre, const Vec3& halfExtents) const
{
    return AABB(ToLocal(centre), ToLocal(halfExtents).GetAbs());
}

DynamicAabbTree::Results& MeshCandidates()
{
    thread_local DynamicAabbTree::Results candidates;
    candidates.clear();
    return candidates;
}

PhysicalMesh::PhysicalMesh() : m_tree(std::make_unique<DynamicAabbTree>())
{
}

PhysicalMesh::PhysicalMesh(const std::vector<PhysicalTriangleMesh>& records)
    : m_tree(std::make_unique<DynamicAabbTree>()), m_triangles(records)
{
    if (records.empty())
        return;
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
    m_bounds = AABB((min + max) * 0.5f, half.GetAbs());
}

PhysicalMesh::~PhysicalMesh() = default;

void PhysicalMesh::Clear()
{
    // A fresh tree gives its pages back, where Clear would keep them.
    m_tree = std::make_unique<DynamicAabbTree>();
    m_triangles.clear();
    m_triangles.shrink_to_fit();
}

AABB PhysicalMesh::GetTreeBounds() const
{
    if (!HasTree())
        return AABB();
    const AABB& root = m_tree->GetRoot()->mAabb;
    AABB box;
    box.SetMinMax(root.center - root.halfExtents, root.center + root.halfExtents);
    return box;
}

void PhysicalMesh::Query(const AABB& local, DynamicAabbTree::Results& out) const
{
    if (m_tree)
        m_tree->Query(local, out);
}

void PhysicalMesh::RayCast(const Line& local, DynamicAabbTree::Results& out) const
{
    if (m_tree)
        m_tree->RayCast(local, out);
}

Triangle PhysicalMesh::Placed(unsigned index, const Mat3x3& M, const Vec3& S, const Vec3& offset) const
{
    const Triangle& stored = m_triangles[index].triangle;
    Vec3 v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = M * stored.vertices[k].SpecialScale(S) + offset;
    Triangle moved;
    if (!IsUniform(S))
    {
        moved.ConstructTriangle(v[0], v[1], v[2]);
        return moved;
    }
    // The stored normals turned: no square roots.
    for (int k = 0; k < 3; ++k)
    {
        moved.vertices[k] = v[k];
        moved.edgePlanes[k].normal = M * stored.edgePlanes[k].normal;
        moved.edgePlanes[k].d = moved.edgePlanes[k].normal * v[k];
    }
    moved.facePlane.normal = M * stored.facePlane.normal;
    moved.facePlane.d = moved.facePlane.normal * v[1];
    return moved;
}

std::vector<Collision> PhysicalMesh::GetCollision(const OBB& box, const Mat3x3& R, const Vec3& S, const Vec3& P) const
{
    std::vector<Collision> result;
    GetCollision(box, MeshPlacement{R, S, P}, result);
    return result;
}

void PhysicalMesh::GetCollision(const OBB& box, const MeshPlacement& at, std::vector<Collision>& out) const
{
    if (!HasTree() || !at.IsUsable())
        return;
    const Mat3x3& R = at.R;
    const Mat3x3& Rq = box.rotation;
    const Mat3x3 Rt = R.Transpose();
    const Vec3 d = box.position - at.P;
    // The query box's reach in the mesh's rotated frame.
    const Mat3x3 inMesh = Rt * Rq;
    Vec3 reach;
    for (int i = 0; i < 3; ++i)
        (&reach.x)[i] = std::fabs(inMesh.m[3 * i]) * box.scale.x + std::fabs(inMesh.m[3 * i + 1]) * box.scale.y +
                        std::fabs(inMesh.m[3 * i + 2]) * box.scale.z;
    DynamicAabbTree::Results& candidates = MeshCandidates();
    Query(at.ToLocal(Rt * d, reach), candidates);

    // Each triangle in the query box's own frame, where the box is centred at the origin.
    const Mat3x3 toBox = Rq.Transpose() * R;
    const Vec3 offset = Rq.Transpose() * (d * -1.0f);
    const AABB local(Vec3(0, 0, 0), box.scale);
    for (const auto& candidate : candidates)
    {
        Collision c = Placed(candidate.second, toBox, at.S, offset).GetCollision(local);
        if (c.penetration < 0)
            continue;
        c.collisionNormal = Rq * c.collisionNormal;
        for (unsigned k = 0; k < c.contactCount; ++k)
            c.contacts[k].point = Rq * c.contacts[k].point + box.position;
        out.push_back(c);
    }
}
}
