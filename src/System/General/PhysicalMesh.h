#pragma once

#include "System/General/DynamicAabbTree.h"
#include "System/Math/AABB.h"
#include "System/Math/Collision.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Triangle.h"

#include <memory>
#include <vector>

namespace OrvaneEngine
{
class OBB;

// One triangle of a mesh's collision data, with its box in the mesh's local space.
struct PhysicalTriangleMesh
{
    AABB bounds;
    Triangle triangle;
};

// Where a mesh stands in the world: a vertex v of the mesh is at R (S * v) + P, the scale
// taken per component. The mesh's rotated frame is the world turned back by R about P;
// its unscaled local frame, the triangle tree's, divides that by S.
struct MeshPlacement
{
    Mat3x3 R;
    Vec3 S{1, 1, 1};
    Vec3 P;

    // A scale component this small would blow the local query boxes up (they divide by it):
    // such a mesh meets nothing.
    bool IsUsable() const;
    // A world point in the rotated frame.
    Vec3 ToRotated(const Vec3& world) const { return R.Transpose() * (world - P); }
    // A contact found in the rotated frame, its normal and points brought to the world.
    void ToWorld(Collision& c) const;
    // A point of the rotated frame in the unscaled local frame.
    Vec3 ToLocal(const Vec3& rotated) const { return {rotated.x / S.x, rotated.y / S.y, rotated.z / S.z}; }
    // A box given in the rotated frame (centre, half extents) in the unscaled local frame.
    AABB ToLocal(const Vec3& centre, const Vec3& halfExtents) const;
};

// The candidate scratch of one thread, emptied: the mesh tests run on many workers at once
// and allocate nothing per query once it has grown.
DynamicAabbTree::Results& MeshCandidates();

// A mesh's collision data: the triangle records, a tree with one leaf per record (keyed by
// its index) and the box around all of them. Read-only once built, so any number of
// threads may query one mesh at once.
class PhysicalMesh
{
public:
    PhysicalMesh();
    explicit PhysicalMesh(const std::vector<PhysicalTriangleMesh>& records);
    PhysicalMesh(PhysicalMesh&&) noexcept = default;
    PhysicalMesh& operator=(PhysicalMesh&&) noexcept = default;
    // The tree's pages and the records go with it.
    ~PhysicalMesh();

    // No triangles, no leaves; the bounds are kept.
    void Clear();

    // Without a root (no triangles, or emptied for its mesh's name) the mesh is no mesh to
    // the collision system: nothing collides with it, casts pass it.
    bool HasTree() const { return m_tree && m_tree->GetRoot(); }
    const std::vector<PhysicalTriangleMesh>& GetTriangles() const { return m_triangles; }
    // Zero centre and extents without records.
    const AABB& GetBounds() const { return m_bounds; }
    DynamicAabbTree& GetTree() { return *m_tree; }
    const DynamicAabbTree& GetTree() const { return *m_tree; }
    // The box of the tree's root, with absolute half extents; the unit box without a root.
    AABB GetTreeBounds() const;

    // Appends the indices of the triangles whose tree boxes overlap a box of the unscaled
    // local frame, in tree order.
    void Query(const AABB& local, DynamicAabbTree::Results& out) const;
    void RayCast(const Line& local, DynamicAabbTree::Results& out) const;
    // Triangle `index` with each vertex v moved to M (S * v) + offset, M a rotation, and its
    // planes for those vertices: rebuilt, or for a uniform scale the stored normals turned
    // by M with only the offsets recomputed.
    Triangle Placed(unsigned index, const Mat3x3& M, const Vec3& S, const Vec3& offset) const;

    // visit(contact) for each triangle a shape touches (penetration >= 0), the shape and the
    // contact in the mesh's rotated frame; reach is the shape's box in that frame.
    template <typename Shape, typename Visit>
    void ForEachContact(const Shape& shape, const AABB& reach, const MeshPlacement& at, Visit&& visit) const
    {
        DynamicAabbTree::Results& candidates = MeshCandidates();
        Query(at.ToLocal(reach.center, reach.halfExtents), candidates);
        for (const auto& candidate : candidates)
            if (Collision c = Placed(candidate.second, Mat3x3(), at.S, Vec3(0, 0, 0)).GetCollision(shape);
                c.penetration >= 0)
                visit(c);
    }

    // Every triangle contact of a world-space box with this mesh placed by R, S, P: one
    // Collision per touching triangle, in the tree's order, normals and points in the world.
    std::vector<Collision> GetCollision(const OBB& box, const Mat3x3& R, const Vec3& S, const Vec3& P) const;
    // The same appended to out, for callers that keep one vector.
    void GetCollision(const OBB& box, const MeshPlacement& at, std::vector<Collision>& out) const;

private:
    // Held apart so the mesh that owns this can move.
    std::unique_ptr<DynamicAabbTree> m_tree;
    std::vector<PhysicalTriangleMesh> m_triangles;
    AABB m_bounds{Vec3(0, 0, 0), Vec3(0, 0, 0)};
};

}
