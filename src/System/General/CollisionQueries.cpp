// Ray casts and shape queries, answered on the caller's thread through both trees.
#include "System/General/CollisionSystem.h"

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/Mesh.h"
#include "Components/MeshCollider.h"
#include "Components/SphereCollider.h"
#include "Core/BuildKind.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/PhysicalMesh.h"
#include "System/Math/LineHit.h"
#include "System/Math/OBB.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
// The proxies of one query, dynamic tree first; a scratch of its own, apart from the mesh
// tests' triangle candidates, which the same thread fills meanwhile.
DynamicAabbTree::Results& Proxies()
{
    // Each thread has its own vector, so queries on different threads do not share it and its
    // capacity is reused. The clear wipes the previous answer, so a second call on one thread
    // empties the list the first call handed out. A query must finish its walk before another one
    // starts on that thread.
    thread_local DynamicAabbTree::Results proxies;
    proxies.clear();
    return proxies;
}

bool IsCastable(const Line& line)
{
    // A NaN length fails the first comparison, an infinite one the finite test, and a zero
    // direction the last. Lengths below 1e-6 count as no ray.
    const Vec3& d = line.direction;
    return line.length >= 1e-6f && std::isfinite(line.length) && std::isfinite(d.x) && std::isfinite(d.y) &&
           std::isfinite(d.z) && d.LengthSqr() > 0;
}

// Mask 5 (binary 101) admits layers 0 and 2 and refuses layer 1. The & 31 keeps the shift below
// 32, as a wider shift of a 32-bit value is undefined, so layer 33 reads bit 1.
bool InMask(unsigned mask, unsigned layer) { return (mask >> (layer & 31) & 1u) != 0; }
}

std::vector<RayCastHit> CollisionSystem::RayCast(const Vec3& start, const Vec3& end, unsigned mask)
{
    return RayCast(Ray(start, end, 255), mask);
}

std::vector<RayCastHit> CollisionSystem::RayCast(const Vec3& start, const Vec3& direction, float distance,
                                                 unsigned mask)
{
    // The direction is used as given, not normalised: a direction of length 2 with distance 10
    // reaches 20 units from the start.
    return RayCast(Ray(start, start + direction * distance, 255), mask);
}

// The trees propose candidates by their boxes and the real shapes decide. Mesh hits enter the
// result during the walk, in proxy order, while sphere, box and capsule hits are gathered, sorted
// and appended after it. The list as a whole is therefore not ordered by distance.
std::vector<RayCastHit> CollisionSystem::RayCast(const Ray& ray, unsigned mask)
{
    std::vector<RayCastHit> result;
    const Line& line = ray.GetLine();
    // A ray of no length, or without a direction, has nothing to meet.
    if (!IsCastable(line))
        return result;
    DynamicAabbTree::Results& proxies = Proxies();
    m_dynamicTree.RayCast(line, proxies);
    m_staticTree.RayCast(line, proxies);

    struct ShapeHit
    {
        unsigned id;
        LineHitPoint first;
    };
    std::vector<ShapeHit> shapes;
    for (const auto& proxy : proxies)
    {
        const unsigned id = IdOf(proxy.second);
        GameObject* object = ObjectAt(id);
        if (!object || !object->GetIfEnabled())
            continue;
        auto castable = [mask](const Collider* c) { return c && !c->IsTrigger() && InMask(mask, c->GetLayer()); };
        LineHit hit;
        // The key carries object and shape together. An object with two colliders has a proxy for
        // each, and a visit tests just the collider its key stands for.
        switch (ShapeOf(proxy.second))
        {
        case kSphere:
            if (SphereCollider* c = object->GetComponent<SphereCollider>(); castable(c))
                hit = c->GetSphere().GetLineHit(line);
            break;
        case kBox:
            if (BoxCollider* c = object->GetComponent<BoxCollider>(); castable(c))
                hit = c->GetOBB().GetLineHitIgnoreInside(line);
            break;
        case kCapsule:
            if (CapsuleCollider* c = object->GetComponent<CapsuleCollider>(); castable(c))
                hit = c->GetCapsule().GetLineHit(line);
            break;
        default:
        {
            MeshCollider* c = object->GetComponent<MeshCollider>();
            MeshPlacement at;
            if (!castable(c) || !PlacementOf(*c, at))
                break;
            // Two copies of the ray are made. The turned one is free of the mesh's rotation and
            // position but keeps world scale, and measures the hits; the local one also has the
            // scale removed, and searches the mesh's own triangles.
            const Vec3 start = at.ToRotated(line.start), end = at.ToRotated(line.end);
            Line turned(start, end);
            // Direction and length come from the world ray, so t on the turned ray means the same
            // as t on the original. Rotation does not change lengths.
            turned.direction = at.R.Transpose() * line.direction;
            turned.length = line.length;
            const Line local(at.ToLocal(start), at.ToLocal(end));
            const PhysicalMesh& triangles = *c->GetPhyMesh();
            DynamicAabbTree::Results& candidates = MeshCandidates();
            triangles.RayCast(local, candidates);
            // The hit on the triangle whose plane lies nearest the start, met from its front.
            bool found = false;
            LineHitPoint nearest;
            for (const auto& candidate : candidates)
            {
                // The triangle gets the mesh's scale but neither its rotation nor its position,
                // which puts it in the frame of the turned ray.
                const LineHit crossing =
                    triangles.Placed(candidate.second, Mat3x3(), at.S, Vec3(0, 0, 0)).GetLineHit(turned);
                if (crossing.hits.empty() || crossing.hits[0].t < 0)
                    continue;
                if (!found || crossing.hits[0].t < nearest.t)
                    nearest = crossing.hits[0];
                found = true;
            }
            // One point at most is reported for a mesh, carried back by the rotation and position
            // taken out before. The variable hit stays empty here, so nothing is added to shapes
            // as well.
            if (found)
                result.emplace_back(OEGORef(id), at.R * nearest.point + at.P);
            break;
        }
        }
        if (!hit.hits.empty())
            shapes.push_back({id, hit.hits[0]});
    }
    // Hits at equal distance keep their proxy order, with those from the dynamic tree first.
    std::stable_sort(shapes.begin(), shapes.end(),
                     [](const ShapeHit& a, const ShapeHit& b) { return a.first.t < b.first.t; });
    // Shape hits beyond the end of the ray are cut here: with a length of 10, a hit at 10 stays
    // and one at 12 goes.
    for (const ShapeHit& shape : shapes)
        if (line.length >= shape.first.t)
            result.emplace_back(OEGORef(shape.id), shape.first.point);
    return result;
}

// Tests a capsule that need not belong to a collider against the spheres, boxes and meshes near
// it; capsule colliders are not tested. The capsule's layer selects the mask, and that mask
// decides which collider layers count.
std::vector<Collision> CollisionSystem::GetCollision(Capsule capsule, unsigned selfId, unsigned layer)
{
    std::vector<Collision> result;
    if (layer > 31)
        layer = 0;
    const unsigned mask = m_masks[layer];
    const bool marks = !IsGameBuild();
    // Taken only when marks are recorded, and then held until the return, because the mesh
    // callback below appends to the lists that DebugDraw reads under the same lock. Clearing them
    // means the drawing shows the latest query alone.
    std::unique_lock<std::mutex> lock(m_debugLock, std::defer_lock);
    if (marks)
    {
        lock.lock();
        m_debugLines.clear();
        m_debugMarkers.clear();
    }
    DynamicAabbTree::Results& proxies = Proxies();
    const AABB reach = CapsuleBox(capsule);
    m_dynamicTree.Query(reach, proxies);
    m_staticTree.Query(reach, proxies);

    auto tested = [mask](const Collider* c) {
        return c && !c->IsTrigger() && c->GetIfEnabled() && InMask(mask, c->GetLayer());
    };
    for (const auto& proxy : proxies)
    {
        const unsigned id = IdOf(proxy.second);
        GameObject* object = id == selfId ? nullptr : ObjectAt(id);
        if (!object || !object->GetIfEnabled())
            continue;
        // Zero penetration counts as contact, so shapes that just touch are reported; a negative
        // value means a miss.
        if (SphereCollider* c = object->GetComponent<SphereCollider>(); tested(c))
            if (Collision hit = capsule.GetCollision(c->GetSphere()); hit.penetration >= 0)
                result.push_back(hit);
        if (BoxCollider* c = object->GetComponent<BoxCollider>(); tested(c))
            if (Collision hit = c->GetOBB().GetCollision(capsule); hit.penetration >= 0)
                result.push_back(hit);
        MeshCollider* mesh = object->GetComponent<MeshCollider>();
        MeshPlacement at;
        if (!tested(mesh) || !PlacementOf(*mesh, at))
            continue;
        const Capsule local = InMeshFrame(capsule, at);
        mesh->GetPhyMesh()->ForEachContact(local, CapsuleBox(local), at, [&](Collision& hit) {
            // Turned to push the capsule off the triangle.
            hit.collisionNormal = hit.collisionNormal * -1.0f;
            // The normal is flipped while still in the mesh's frame. The marks come after this
            // conversion because they are drawn in world space.
            at.ToWorld(hit);
            if (marks && hit.contactCount > 0)
            {
                for (unsigned k = 0; k < hit.contactCount; ++k)
                    m_debugMarkers.emplace_back(hit.contacts[k].point, 0.1f);
                m_debugLines.emplace_back(hit.contacts[0].point, hit.contacts[0].point + hit.collisionNormal);
            }
            result.push_back(hit);
        });
    }
    return result;
}

// Lists the objects whose non-trigger sphere, box or mesh meets the box. No layer mask applies. An
// object may be listed more than once, as its colliders are tested one by one.
std::vector<OEGORef> CollisionSystem::GetCollisionWithGameObjects(AABB box, unsigned excludedId)
{
    std::vector<OEGORef> result;
    DynamicAabbTree::Results& proxies = Proxies();
    m_dynamicTree.Query(box, proxies);
    m_staticTree.Query(box, proxies);
    thread_local std::vector<Collision> contacts;
    for (const auto& proxy : proxies)
    {
        const unsigned id = IdOf(proxy.second);
        GameObject* object = id == excludedId ? nullptr : ObjectAt(id);
        if (!object || !object->GetIfEnabled())
            continue;
        if (SphereCollider* c = object->GetComponent<SphereCollider>(); c && !c->IsTrigger())
            if (box.GetCollision(c->GetSphere()).penetration >= 0)
                result.emplace_back(id);
        if (BoxCollider* c = object->GetComponent<BoxCollider>(); c && !c->IsTrigger())
            if (c->GetOBB().CheckCollision(box))
                result.emplace_back(id);
        MeshCollider* mesh = object->GetComponent<MeshCollider>();
        MeshPlacement at;
        if (!mesh || mesh->IsTrigger() || !mesh->GetIfEnabled() || !PlacementOf(*mesh, at))
            continue;
        OBB query;
        query.scale = box.halfExtents;
        query.position = box.center;
        // The vector outlives the call and the loop turn. Contacts left by an earlier mesh would
        // otherwise make this one count as hit.
        contacts.clear();
        mesh->GetPhyMesh()->GetCollision(query, at, contacts);
        if (!contacts.empty())
            result.emplace_back(id);
    }
    return result;
}
}
