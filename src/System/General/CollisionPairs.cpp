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
bool CollisionSystem::Detects(const Collider& a, const Collider& b) const
{
    return (m_masks[a.GetLayer() & 31] >> (b.GetLayer() & 31) & 1u) != 0;
}

Capsule CollisionSystem::InMeshFrame(const Capsule& world, const MeshPlacement& at)
{
    Capsule local(world.radius, at.ToRotated(world.center), at.R.Transpose() * world.axis);
    local.halfLength = world.halfLength;
    return local;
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

bool CollisionSystem::Passes(const Collider* detector, const Collider* detected, const Collider* checked) const
{
    return detector && detected && checked->GetIfEnabled() && Detects(*detector, *detected);
}

void CollisionSystem::Found(ChunkResult& out, const Collision& c, Party a, Party b, Bodies bodies, bool aHearsNormal)
{
    CollisionManifold* manifold = Keep(a.id, b.id, c, bodies, a.trigger || b.trigger);
    const Party& first = aHearsNormal ? a : b;
    const Party& second = aHearsNormal ? b : a;
    out.reports.push_back({first.id, second.id, manifold, first.trigger, second.trigger});
}

void CollisionSystem::CollideSphereSphere(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sa = a->GetComponent<SphereCollider>();
    SphereCollider* sb = b->GetComponent<SphereCollider>();
    if (!Passes(sa, sb, sb))
        return;
    const Collision c = sa->GetSphere().GetCollision(sb->GetSphere());
    if (c.penetration >= 0)
        Found(out, c, {a->GetID(), sa->IsTrigger()}, {b->GetID(), sb->IsTrigger()}, Bodies::UnlessTrigger, false);
}

void CollisionSystem::CollideSphereBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sphere = a->GetComponent<SphereCollider>();
    BoxCollider* box = b->GetComponent<BoxCollider>();
    if (!Passes(sphere, box, box))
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
    if (c.penetration >= 0)
        Found(out, c, {b->GetID(), tb}, {a->GetID(), ts}, Bodies::ThenClear, true);
}

void CollisionSystem::CollideBoxBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    BoxCollider* ba = a->GetComponent<BoxCollider>();
    BoxCollider* bb = b->GetComponent<BoxCollider>();
    if (!Passes(ba, bb, bb))
        return;
    const Collision c = ba->GetOBB().GetCollisionNew(bb->GetOBB(), a->GetID(), b->GetID());
    // Boxes that only touch already report a depth of 0.
    if (c.penetration > 0)
        Found(out, c, {a->GetID(), ba->IsTrigger()}, {b->GetID(), bb->IsTrigger()}, Bodies::UnlessTrigger, true);
}

void CollisionSystem::CollideSphereCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    SphereCollider* sphere = a->GetComponent<SphereCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    if (!Passes(sphere, capsule, capsule))
        return;
    // The normal runs from the sphere to the capsule, and the solver reads it from A to B:
    // the sphere is A; the capsule hears the normal.
    const Collision c = capsule->GetCapsule().GetCollision(sphere->GetSphere());
    if (c.penetration >= 0)
        Found(out, c, {a->GetID(), sphere->IsTrigger()}, {b->GetID(), capsule->IsTrigger()}, Bodies::ThenClear,
              false);
}

void CollisionSystem::CollideBoxCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    BoxCollider* box = a->GetComponent<BoxCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    if (!Passes(box, capsule, capsule))
        return;
    const Collision c = box->GetOBB().GetCollision(capsule->GetCapsule());
    if (c.penetration >= 0)
        Found(out, c, {a->GetID(), box->IsTrigger()}, {b->GetID(), capsule->IsTrigger()}, Bodies::ThenClear, false);
}

// The shape routines have no capsule-capsule contact: such a pair never touches.
void CollisionSystem::CollideCapsuleCapsule(GameObject*, GameObject*, ChunkResult&) {}

// Never reached: the step skips mesh pairs.
void CollisionSystem::CollideMeshMesh(GameObject*, GameObject*, ChunkResult&) {}

// The mesh pairs: the other object is A and hears the normal; the mesh collider alone is
// filtered, by its own flag and its layer's mask.
void CollisionSystem::CollideMeshSphere(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    SphereCollider* sphere = b->GetComponent<SphereCollider>();
    MeshPlacement at;
    if (!Passes(mesh, sphere, mesh) || !PlacementOf(*mesh, at))
        return;
    const float r = sphere->GetSphere().radius;
    const Sphere local(at.ToRotated(sphere->GetSphere().center), r);
    const Party shape{b->GetID(), sphere->IsTrigger()}, triangles{a->GetID(), mesh->IsTrigger()};
    mesh->GetPhyMesh()->ForEachContact(local, AABB(local.center, Vec3(r, r, r)), at, [&](Collision& c) {
        at.ToWorld(c);
        Found(out, c, shape, triangles, Bodies::ThenClear, true);
    });
}

void CollisionSystem::CollideMeshBox(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    BoxCollider* box = b->GetComponent<BoxCollider>();
    MeshPlacement at;
    if (!Passes(mesh, box, mesh) || !PlacementOf(*mesh, at))
        return;
    const Party shape{b->GetID(), box->IsTrigger()}, triangles{a->GetID(), mesh->IsTrigger()};
    thread_local std::vector<Collision> contacts;
    contacts.clear();
    mesh->GetPhyMesh()->GetCollision(box->GetOBB(), at, contacts);
    for (const Collision& c : contacts)
        Found(out, c, shape, triangles, Bodies::ThenClear, true);
}

void CollisionSystem::CollideMeshCapsule(GameObject* a, GameObject* b, ChunkResult& out)
{
    MeshCollider* mesh = a->GetComponent<MeshCollider>();
    CapsuleCollider* capsule = b->GetComponent<CapsuleCollider>();
    MeshPlacement at;
    if (!Passes(mesh, capsule, mesh) || !PlacementOf(*mesh, at))
        return;
    const Capsule local = InMeshFrame(capsule->GetCapsule(), at);
    const Party shape{b->GetID(), capsule->IsTrigger()}, triangles{a->GetID(), mesh->IsTrigger()};
    mesh->GetPhyMesh()->ForEachContact(local, CapsuleBox(local), at, [&](Collision& c) {
        at.ToWorld(c);
        Found(out, c, shape, triangles, Bodies::ThenClear, true);
    });
}
}
