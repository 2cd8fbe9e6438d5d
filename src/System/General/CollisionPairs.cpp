// The narrow-phase pair tests. Each takes its colliders from the two objects, filters by
// the enabled flag of one collider and by one layer mask, runs a shape routine and collects
// the contact for the main thread.
#include "System/General/CollisionSystem.h"

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/Mesh.h"
#include "Components/MeshCollider.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/PhysicalMesh.h"

namespace OrvaneEngine
{
namespace
{
// A contact routine's result brought from a frame turned by R about P back to the world.
void CarryBack(Collision& c, const Mat3x3& R, const Vec3& P)
{
    c.collisionNormal = R * c.collisionNormal;
    for (unsigned k = 0; k < c.contactCount; ++k)
        c.contacts[k].point = R * c.contacts[k].point + P;
}
}

bool CollisionSystem::Detects(const Collider& a, const Collider& b) const
{
    return (m_masks[a.GetLayer() & 31] >> (b.GetLayer() & 31) & 1u) != 0;
}

bool CollisionSystem::PlacementOf(const MeshCollider& collider, MeshPlacement& placement)
{
    const PhysicalMesh* mesh = collider.GetPhyMesh();
    const GameObject* owner = collider.GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    if (!mesh || !mesh->HasTree() || !transform)
        return false;
    placement = {transform->GetRotationMatrix3(), transform->GetWorldScale(), transform->GetWorldPosition()};
    return placement.IsUsable();
}

void CollisionSystem::CollideSphereSphere(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sa = a->GetComponent<SphereCollider>();
    SphereCollider* sb = b->GetComponent<SphereCollider>();
    if (!sa || !sb || !sb->GetIfEnabled() || !Detects(*sa, *sb))
        return;
    const Collision c = sa->GetSphere().GetCollision(sb->GetSphere());
    if (c.penetration < 0)
        return;
    const bool ta = sa->IsTrigger(), tb = sb->IsTrigger();
    CollisionManifold* m = Keep(a->GetID(), b->GetID(), c, Bodies::UnlessTrigger, ta || tb);
    out.reports.push_back({b->GetID(), a->GetID(), m, tb, ta});
}

void CollisionSystem::CollideSphereBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sphere = a->GetComponent<SphereCollider>();
    BoxCollider* box = b->GetComponent<BoxCollider>();
    if (!sphere || !box || !box->GetIfEnabled() || !Detects(*sphere, *box))
        return;
    const bool ts = sphere->IsTrigger(), tb = box->IsTrigger();
    if (ts || tb)
    {
        // A trigger needs to know of the touch only: no manifold, no normal, no points.
        if (box->GetOBB().CheckCollision(sphere->GetSphere()))
            out.reports.push_back({b->GetID(), a->GetID(), nullptr, tb, ts});
        return;
    }
    const Collision c = box->GetOBB().GetCollision(sphere->GetSphere());
    if (c.penetration < 0)
        return;
    CollisionManifold* m = Keep(b->GetID(), a->GetID(), c, Bodies::ThenClear, false);
    out.reports.push_back({b->GetID(), a->GetID(), m, tb, ts});
}

void CollisionSystem::CollideBoxBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    BoxCollider* ba = a->GetComponent<BoxCollider>();
    BoxCollider* bb = b->GetComponent<BoxCollider>();
    if (!ba || !bb || !bb->GetIfEnabled() || !Detects(*ba, *bb))
        return;
    const Collision c = ba->GetOBB().GetCollisionNew(bb->GetOBB(), a->GetID(), b->GetID());
    // Boxes that only touch already report a depth of 0.
    if (!(c.penetration > 0))
        return;
    const bool ta = ba->IsTrigger(), tb = bb->IsTrigger();
    CollisionManifold* m = Keep(a->GetID(), b->GetID(), c, Bodies::UnlessTrigger, ta || tb);
    out.reports.push_back({a->GetID(), b->GetID(), m, ta, tb});
}

void CollisionSystem::CollideSphereCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sphere = a->GetComponent<SphereCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    if (!sphere || !capsule || !capsule->GetIfEnabled() || !Detects(*sphere, *capsule))
        return;
    const Collision c = capsule->GetCapsule().GetCollision(sphere->GetSphere());
    if (c.penetration < 0)
        return;
    const bool ts = sphere->IsTrigger(), tc = capsule->IsTrigger();
    // The normal runs from the sphere to the capsule, and the solver reads it from A to B.
    CollisionManifold* m = Keep(a->GetID(), b->GetID(), c, Bodies::ThenClear, ts || tc);
    out.reports.push_back({b->GetID(), a->GetID(), m, tc, ts});
}

void CollisionSystem::CollideBoxCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    BoxCollider* box = a->GetComponent<BoxCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    if (!box || !capsule || !capsule->GetIfEnabled() || !Detects(*box, *capsule))
        return;
    const Collision c = box->GetOBB().GetCollision(capsule->GetCapsule());
    if (c.penetration < 0)
        return;
    const bool tb = box->IsTrigger(), tc = capsule->IsTrigger();
    CollisionManifold* m = Keep(a->GetID(), b->GetID(), c, Bodies::ThenClear, tb || tc);
    out.reports.push_back({b->GetID(), a->GetID(), m, tc, tb});
}

// The shape routines have no capsule-capsule contact: such a pair never touches.
void CollisionSystem::CollideCapsuleCapsule(GameObject*, GameObject*, ChunkResult&) {}

// Never reached: the step skips mesh pairs.
void CollisionSystem::CollideMeshMesh(GameObject*, GameObject*, ChunkResult&) {}

void CollisionSystem::CollideMeshSphere(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    SphereCollider* sphere = b->GetComponent<SphereCollider>();
    MeshPlacement at;
    if (!mesh || !sphere || !mesh->GetIfEnabled() || !Detects(*mesh, *sphere) || !PlacementOf(*mesh, at))
        return;
    const float r = sphere->GetSphere().radius;
    const Sphere local(at.ToRotated(sphere->GetSphere().center), r);
    const bool tm = mesh->IsTrigger(), ts = sphere->IsTrigger();
    DynamicAabbTree::Results& candidates = MeshCandidates();
    const PhysicalMesh& triangles = *mesh->GetPhyMesh();
    triangles.Query(at.ToLocal(local.center, Vec3(r, r, r)), candidates);
    for (const auto& candidate : candidates)
    {
        Collision c = triangles.Placed(candidate.second, Mat3x3(), at.S, Vec3(0, 0, 0)).GetCollision(local);
        if (c.penetration < 0)
            continue;
        CarryBack(c, at.R, at.P);
        CollisionManifold* m = Keep(b->GetID(), a->GetID(), c, Bodies::ThenClear, tm || ts);
        out.reports.push_back({b->GetID(), a->GetID(), m, ts, tm});
    }
}

void CollisionSystem::CollideMeshBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    BoxCollider* box = b->GetComponent<BoxCollider>();
    MeshPlacement at;
    if (!mesh || !box || !mesh->GetIfEnabled() || !Detects(*mesh, *box) || !PlacementOf(*mesh, at))
        return;
    const bool tm = mesh->IsTrigger(), tb = box->IsTrigger();
    thread_local std::vector<Collision> contacts;
    contacts.clear();
    mesh->GetPhyMesh()->GetCollision(box->GetOBB(), at, contacts);
    for (const Collision& c : contacts)
    {
        CollisionManifold* m = Keep(b->GetID(), a->GetID(), c, Bodies::ThenClear, tm || tb);
        out.reports.push_back({b->GetID(), a->GetID(), m, tb, tm});
    }
}

void CollisionSystem::CollideMeshCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    MeshPlacement at;
    if (!mesh || !capsule || !mesh->GetIfEnabled() || !Detects(*mesh, *capsule) || !PlacementOf(*mesh, at))
        return;
    const Capsule& world = capsule->GetCapsule();
    Capsule local(world.radius, at.ToRotated(world.center), at.R.Transpose() * world.axis);
    local.halfLength = world.halfLength;
    const bool tm = mesh->IsTrigger(), tc = capsule->IsTrigger();
    DynamicAabbTree::Results& candidates = MeshCandidates();
    const PhysicalMesh& triangles = *mesh->GetPhyMesh();
    const AABB reach = CapsuleBox(local);
    triangles.Query(at.ToLocal(reach.center, reach.halfExtents), candidates);
    for (const auto& candidate : candidates)
    {
        Collision c = triangles.Placed(candidate.second, Mat3x3(), at.S, Vec3(0, 0, 0)).GetCollision(local);
        if (c.penetration < 0)
            continue;
        CarryBack(c, at.R, at.P);
        CollisionManifold* m = Keep(b->GetID(), a->GetID(), c, Bodies::ThenClear, tm || tc);
        out.reports.push_back({b->GetID(), a->GetID(), m, tc, tm});
    }
}
}
