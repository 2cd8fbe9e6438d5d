// Set-up, layers, proxies and debug drawing of the collision system.
#include "System/General/CollisionSystem.h"

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Mesh.h"
#include "Components/MeshCollider.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/SettingsEntry.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/Graphics/Graphics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace OrvaneEngine
{
namespace
{
const Vec3 kColliderColour(0, 1, 0);

// Calls visit for every element of T's current pool; nothing when the factory has none yet
// (the library's host makes the pools after start-up).
template <typename T, typename F>
void WalkPool(GameObjectFactory* factory, F&& visit)
{
    if (!factory)
        return;
    // The map is keyed by type, and the cast below relies on the entry for T being a
    // ComponentFactory<T>.
    const auto found = factory->GetTypeMap().find(TypeInfo(typeid(T)));
    if (found != factory->GetTypeMap().end())
        WalkPagesOfNow(static_cast<ComponentFactory<T>*>(found->second)->GetPool(), visit);
}

// A mesh collider's own leaf without collision triangles.
const AABB kUnitBox(Vec3(0, 0, 0), Vec3(1, 1, 1));
}

CollisionSystem::CollisionSystem()
{
    ResetLayers();
    // Indexed by the first shape times 4 plus the second, with rows and columns in the order
    // sphere, box, capsule, mesh. First box (1) and second capsule (2) give 6, CollideBoxCapsule.
    // Where a test exists for the opposite order only, CollideSwapped adapts it. A new shape or
    // another order of the shape constants means laying out this table again.
    m_pairTable = {
        &CollisionSystem::CollideSphereSphere,
        &CollisionSystem::CollideSphereBox,
        &CollisionSystem::CollideSphereCapsule,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideMeshSphere>,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideSphereBox>,
        &CollisionSystem::CollideBoxBox,
        &CollisionSystem::CollideBoxCapsule,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideMeshBox>,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideSphereCapsule>,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideBoxCapsule>,
        &CollisionSystem::CollideCapsuleCapsule,
        &CollisionSystem::CollideSwapped<&CollisionSystem::CollideMeshCapsule>,
        &CollisionSystem::CollideMeshSphere,
        &CollisionSystem::CollideMeshBox,
        &CollisionSystem::CollideMeshCapsule,
        &CollisionSystem::CollideMeshMesh,
    };
}

CollisionSystem::~CollisionSystem() = default;

// Resets the count and layer 0, which then collides with all layers. Names and masks of higher
// layers keep their values.
void CollisionSystem::ResetLayers()
{
    m_layerCount = 1;
    m_names[0] = "Default";
    m_masks[0] = 0xFFFFFFFF;
}

void CollisionSystem::SetLayerCount(unsigned count)
{
    if (count == 0 || count > kMaxLayers)
        throw std::out_of_range("layer count must be 1 to 32");
    // Only the count changes. Layers that come into range show whatever mask and name their slots
    // already hold.
    m_layerCount = count;
}

// The index is checked against the size of the array, not the layer count, so a mask can be set
// before its layer is counted in. Beyond the array, at throws std::out_of_range.
void CollisionSystem::SetLayerMask(unsigned index, unsigned mask) { m_masks.at(index) = mask; }

void CollisionSystem::SetLayerName(unsigned index, const std::string& name) { m_names.at(index) = name; }

// Writes one count and then a mask and a name per layer, under Layer0, LayerName0 and so on.
// DeserializeSystem builds the same keys, so the two must change together.
void CollisionSystem::SerializeSystem(json& document) const
{
    document["NumberOfLayers"] = m_layerCount;
    for (unsigned i = 0; i < m_layerCount; ++i)
    {
        document["Layer" + std::to_string(i)] = m_masks[i];
        document["LayerName" + std::to_string(i)] = m_names[i];
    }
}

void CollisionSystem::DeserializeSystem(json const& document)
{
    using SettingsEntry::Quoted;
    // A document without the section (one written before there were layers) is not broken.
    if (!document.is_object() || !document.contains("NumberOfLayers"))
        return ResetLayers();
    const auto end = document.end();
    const auto count = document.find("NumberOfLayers");
    // Each value goes to its place as it is read. A bad one stops the read: the layers read
    // before it stay beside the one "Default" layer the fall-back leaves.
    auto read = [&]() -> std::string {
        // Checked before the loop, since the count bounds the indices into the fixed arrays of
        // masks and names.
        const std::optional<unsigned> layers = SettingsEntry::Unsigned(*count);
        if (!layers || *layers == 0 || *layers > kMaxLayers)
            return Quoted("NumberOfLayers") + " " + SettingsEntry::Shown(*count) + " is not 1 to 32";
        m_layerCount = *layers;
        for (unsigned i = 0; i < *layers; ++i)
        {
            const std::string maskKey = "Layer" + std::to_string(i);
            const auto mask = document.find(maskKey);
            // The iterator is compared with end before it is dereferenced, so an absent key and a
            // value that is no unsigned number end in the same message.
            const std::optional<unsigned> bits = mask == end ? std::nullopt : SettingsEntry::Unsigned(*mask);
            if (!bits)
                return Quoted(maskKey) + " is not a layer mask";
            m_masks[i] = *bits;
            const std::string nameKey = "LayerName" + std::to_string(i);
            const auto name = document.find(nameKey);
            if (name == end || !name->is_string())
                return Quoted(nameKey) + " is not a name";
            m_names[i] = name->get<std::string>();
        }
        return "";
    };
    const std::string fault = read();
    if (fault.empty())
        return;
    // Needed because the count was stored before the layers were read; without it a half-read set
    // would count as complete.
    ResetLayers();
    SettingsEntry::Drop("the collision layers", fault + " in Data\\Systems.sysdat");
}

void CollisionSystem::SetGameObjectFactory(GameObjectFactory* factory)
{
    System::SetGameObjectFactory(factory);
    // The base class is told of the factory first. Without an event manager nothing is registered
    // and the system hears of no colliders.
    EventManager* events = factory ? factory->GetSystemEventManager() : nullptr;
    if (!events)
        return;
    // The created, destroyed and level events keep the trees in step with the components; the
    // solve event drives the second half of Update.
    m_listener.Register(events, this, &CollisionSystem::ListenCollisionSolve);
    m_listener.Register(events, this, &CollisionSystem::ListenSphereCreated);
    m_listener.Register(events, this, &CollisionSystem::ListenSphereDestroy);
    m_listener.Register(events, this, &CollisionSystem::ListenBoxCreated);
    m_listener.Register(events, this, &CollisionSystem::ListenBoxDestroy);
    m_listener.Register(events, this, &CollisionSystem::ListenCapsuleCreated);
    m_listener.Register(events, this, &CollisionSystem::ListenCapsuleDestroyed);
    m_listener.Register(events, this, &CollisionSystem::ListenMeshCreated);
    m_listener.Register(events, this, &CollisionSystem::ListenMeshDestroyed);
    m_listener.Register(events, this, &CollisionSystem::ListenLevelLoaded);
}

// Turns an id from a key or a contact into an object, or null when there is no factory or no such
// element. Whether the object is alive or enabled is left to the caller.
GameObject* CollisionSystem::ObjectAt(unsigned id) const
{
    if (!m_factory)
        return nullptr;
    GFactory& objects = m_factory->GetGameObjectPool();
    return objects.contains(id) ? &objects[id] : nullptr;
}

template <typename T>
T* CollisionSystem::ComponentAt(unsigned index) const
{
    // Unlike ObjectAt, this takes the factory for granted. It is reached through creation events,
    // which are registered only once there is a factory.
    const auto found = m_factory->GetTypeMap().find(TypeInfo(typeid(T)));
    if (found == m_factory->GetTypeMap().end())
        return nullptr;
    Factory<T>& pool = static_cast<ComponentFactory<T>*>(found->second)->GetPool();
    return pool.contains(index) ? &pool[index] : nullptr;
}

AABB CollisionSystem::ProxyBox(const SphereCollider& collider)
{
    const Sphere& s = collider.GetSphere();
    return AABB(s.center, Vec3(s.radius, s.radius, s.radius));
}

// Gives the smallest upright box around a turned one. The reach along a world axis is the sum of
// the three half extents, each weighted by the absolute value in that row of the rotation. Half
// extents (2, 1, 1) turned 45 degrees about z give 0.707 * 2 + 0.707 * 1 = 2.12 in x and y, and 1
// in z.
AABB CollisionSystem::ProxyBox(const BoxCollider& collider)
{
    const OBB& obb = collider.GetOBB();
    Vec3 reach;
    // Indexing from reach.x relies on x, y and z lying next to one another in Vec3.
    for (int i = 0; i < 3; ++i)
        (&reach.x)[i] = std::fabs(obb.rotation.m[3 * i]) * obb.scale.x +
                        std::fabs(obb.rotation.m[3 * i + 1]) * obb.scale.y +
                        std::fabs(obb.rotation.m[3 * i + 2]) * obb.scale.z;
    return AABB(obb.position, reach);
}

AABB CollisionSystem::ProxyBox(const CapsuleCollider& collider) { return CapsuleBox(collider.GetCapsule()); }

AABB CollisionSystem::CapsuleBox(const Capsule& capsule)
{
    const float r = capsule.radius;
    // The axis must have length 1, and halfLength runs from the centre to the middle of an end
    // cap. Axis (0.6, 0.8, 0), half length 5 and radius 1 give half extents (4, 5, 1). The
    // absolute value makes opposite axes equal.
    return AABB(capsule.center, capsule.axis.GetAbs() * capsule.halfLength + Vec3(r, r, r));
}

// False means there are no collision triangles to bound, and box is then left as it was, so
// callers must have their own answer for that case.
bool CollisionSystem::MeshBounds(const MeshCollider& collider, bool fromTree, AABB& box)
{
    const PhysicalMesh* mesh = collider.GetPhyMesh();
    if (!mesh || !mesh->HasTree())
        return false;
    box = fromTree ? mesh->GetTreeBounds() : mesh->GetBounds();
    // The bounds are in the mesh's own space; the collider's matrix carries them to the world.
    box.Update(collider.GetTransformMatrix());
    return true;
}

void CollisionSystem::InsertProxy(unsigned key, const AABB& box, bool isStatic)
{
    // The handle is stored beside the tree the leaf went into. It is the sole way back to the
    // leaf, so tree and map must change together.
    if (isStatic)
        m_staticProxies.Set(key, m_staticTree.Insert(box, key));
    else
        m_dynamicProxies.Set(key, m_dynamicTree.Insert(box, key));
}

void CollisionSystem::RemoveProxy(unsigned key)
{
    // The caller has just the key and not whether the collider was static, so both maps are asked.
    // An unknown key is ignored.
    if (DynamicAabbTree::Node** node = m_dynamicProxies.Handle(key))
    {
        // The leaf goes first: node points into the map, and erasing the key would end its use.
        m_dynamicTree.Remove(*node);
        m_dynamicProxies.Erase(key);
    }
    else if (DynamicAabbTree::Node** node = m_staticProxies.Handle(key))
    {
        m_staticTree.Remove(*node);
        m_staticProxies.Erase(key);
    }
}

// Moves an existing leaf within its own tree. It neither files an unknown key nor carries a proxy
// from one tree to the other when the collider's static flag changes.
void CollisionSystem::RefreshProxy(unsigned key, const AABB& box)
{
    if (DynamicAabbTree::Node** node = m_dynamicProxies.Handle(key))
        m_dynamicTree.Update(*node, box);
    else if (DynamicAabbTree::Node** node = m_staticProxies.Handle(key))
        m_staticTree.Update(*node, box);
}

// Rebuilds the trees from the component pools. Contacts are forgotten as well, so what still
// touches afterwards is announced as an enter, and contacts from before get no exit event.
void CollisionSystem::InitializeSystem()
{
    m_lastContacts.Clear();
    m_contacts.Clear();
    m_reproxy.clear();
    m_dynamicTree.Clear();
    m_staticTree.Clear();
    // The handles refer to leaves that went with the trees and must not be used again.
    m_dynamicProxies.Clear();
    m_staticProxies.Clear();

    // Alive colliders, enabled or not, with the shapes they hold now.
    auto file = [this](const Collider& collider, unsigned shape, const AABB& box) {
        // Disabled colliders are filed too, because the queries and pair tests check enabling when
        // they run. Ids from kMaxObjectId up are left out.
        if (collider.GetIfAlive() && collider.GetAttachedGOID() < kMaxObjectId)
            InsertProxy(MakeKey(shape, collider.GetAttachedGOID()), box, collider.IsStatic());
    };
    WalkPool<SphereCollider>(m_factory, [&](SphereCollider& c) { file(c, kSphere, ProxyBox(c)); });
    WalkPool<BoxCollider>(m_factory, [&](BoxCollider& c) { file(c, kBox, ProxyBox(c)); });
    WalkPool<CapsuleCollider>(m_factory, [&](CapsuleCollider& c) { file(c, kCapsule, ProxyBox(c)); });
    WalkPool<MeshCollider>(m_factory, [&](MeshCollider& c) {
        AABB box;
        file(c, kMesh, MeshBounds(c, false, box) ? box : kUnitBox);
    });
}

template <typename T>
void CollisionSystem::OnCreated(ComponentCreatedEvent<T>* event, unsigned shape)
{
    // Two indices are in play: the component's own, used to find it in its pool, and the owner's
    // id, from which the key is made. The pool lookup gives null if the component is no longer
    // there.
    T* collider = event->m_component ? ComponentAt<T>(event->m_component.GetID()) : nullptr;
    // Compiled for capsules alone; the other shapes have no such check.
    if constexpr (std::is_same_v<T, CapsuleCollider>)
    {
        // A live capsule must be its owner's.
        if (collider && collider->GetIfAlive() &&
            !(collider->GetOwner() && collider->GetOwner()->template GetComponent<CapsuleCollider>() == collider))
            AssertFailed("evt->object->GetOwner()->GetComponent<CapsuleCollider>() == &*evt->object", __FILE__,
                         __LINE__);
    }
    const unsigned index = event->m_ownerID;
    OE_ASSERT(index < 0x99999);
    // Added and removed again before the event came: nothing to file.
    if (!collider || !collider->GetIfAlive())
        return;
    AABB box;
    if constexpr (std::is_same_v<T, MeshCollider>)
    {
        // A mesh may be created before it has collision triangles. It still gets a leaf, a
        // transformed unit box, so that RefreshProxy has something to move once the triangles
        // exist.
        if (!MeshBounds(*collider, true, box))
        {
            box = kUnitBox;
            box.Update(collider->GetTransformMatrix());
        }
    }
    else
        box = ProxyBox(*collider);
    InsertProxy(MakeKey(shape, index), box, collider->IsStatic());
}

// Works from the owner's id alone, so the component need not exist any more. The key has to match
// the one OnCreated made.
void CollisionSystem::OnDestroyed(unsigned ownerId, unsigned shape)
{
    const unsigned index = ownerId;
    OE_ASSERT(index < 0x99999);
    RemoveProxy(MakeKey(shape, index));
}

// The shape constant must fit the component type here and in the matching destroy handler, or the
// leaf would be filed under one key and sought under another.
void CollisionSystem::ListenSphereCreated(ComponentCreatedEvent<SphereCollider>* event) { OnCreated(event, kSphere); }
void CollisionSystem::ListenBoxCreated(ComponentCreatedEvent<BoxCollider>* event) { OnCreated(event, kBox); }
void CollisionSystem::ListenCapsuleCreated(ComponentCreatedEvent<CapsuleCollider>* event)
{
    OnCreated(event, kCapsule);
}
void CollisionSystem::ListenMeshCreated(ComponentCreatedEvent<MeshCollider>* event) { OnCreated(event, kMesh); }

void CollisionSystem::ListenSphereDestroy(ComponentDestroyedEvent<SphereCollider>* event)
{
    OnDestroyed(event->m_ownerID, kSphere);
}

void CollisionSystem::ListenBoxDestroy(ComponentDestroyedEvent<BoxCollider>* event)
{
    OnDestroyed(event->m_ownerID, kBox);
}

void CollisionSystem::ListenCapsuleDestroyed(ComponentDestroyedEvent<CapsuleCollider>* event)
{
    OnDestroyed(event->m_ownerID, kCapsule);
}

void CollisionSystem::ListenMeshDestroyed(ComponentDestroyedEvent<MeshCollider>* event)
{
    OnDestroyed(event->m_ownerID, kMesh);
}

// A rebuild replaces whatever proxies the single creation events have filed so far.
void CollisionSystem::ListenLevelLoaded(LevelLoadedEvent*) { InitializeSystem(); }

void CollisionSystem::ListenTransformEdit(TransformEditEvent* event)
{
    GameObject* object = event->m_gameObject;
    if (!object)
        return;
    SphereCollider* sphere = object->GetComponent<SphereCollider>();
    BoxCollider* box = object->GetComponent<BoxCollider>();
    CapsuleCollider* capsule = object->GetComponent<CapsuleCollider>();
    // Only the id is noted. The leaf in the tree moves at the start of the next Update, so until
    // then the trees find the object by its old box. Repeated edits add the id again.
    if (sphere || box || capsule || object->GetComponent<MeshCollider>())
        m_reproxy.push_back(object->GetID());
    // Brings a shape up to date at once, for code that reads it before the next step. The first of
    // the three is enough here, since RefreshObject later updates all of them.
    if (sphere)
        sphere->Update();
    else if (box)
        box->Update();
    else if (capsule)
        capsule->Update();
}

// Updates the shapes before their boxes are taken, as ProxyBox reads the stored shape. An object
// may carry several kinds of collider, so these are separate tests and not a chain.
void CollisionSystem::RefreshObject(GameObject& object)
{
    const unsigned id = object.GetID();
    if (SphereCollider* sphere = object.GetComponent<SphereCollider>())
    {
        sphere->Update();
        RefreshProxy(MakeKey(kSphere, id), ProxyBox(*sphere));
    }
    if (BoxCollider* box = object.GetComponent<BoxCollider>())
    {
        box->Update();
        RefreshProxy(MakeKey(kBox, id), ProxyBox(*box));
    }
    if (CapsuleCollider* capsule = object.GetComponent<CapsuleCollider>())
    {
        capsule->Update();
        RefreshProxy(MakeKey(kCapsule, id), ProxyBox(*capsule));
    }
    AABB bounds;
    // A mesh without collision triangles keeps the leaf it has.
    if (MeshCollider* mesh = object.GetComponent<MeshCollider>(); mesh && MeshBounds(*mesh, true, bounds))
        RefreshProxy(MakeKey(kMesh, id), bounds);
}

void CollisionSystem::ColliderUpdateTask(unsigned objectId)
{
    GameObject* object = ObjectAt(objectId);
    if (!object || !object->GetIfAlive())
        return;
    // The matrix is rebuilt first, so that the boxes below are not taken from the old placement.
    if (Transform* transform = object->GetComponent<Transform>())
        transform->UpdateMatrix();
    RefreshObject(*object);
}

void CollisionSystem::ParallelUpdate()
{
    // The frame's end waits for the flag: it rises however the refresh ends.
    struct RaiseDone
    {
        // The struct stands outside the try block, so its destructor runs after the walk or after
        // the catch. The release order lets a thread that reads the flag with acquire see the
        // refreshed shapes and trees too.
        std::atomic<bool>& done;
        ~RaiseDone() { done.store(true, std::memory_order_release); }
    } raise{m_done};
    try
    {
        // Serves the three shapes that have a ProxyBox. Meshes are handled apart, because their
        // bounds may not exist and their leaf then stays as it is.
        auto refresh = [this](auto& collider, unsigned shape) {
            if (!collider.GetIfAlive())
                return;
            collider.Update();
            RefreshProxy(MakeKey(shape, collider.GetAttachedGOID()), ProxyBox(collider));
        };
        WalkPool<SphereCollider>(m_factory, [&](SphereCollider& c) { refresh(c, kSphere); });
        WalkPool<BoxCollider>(m_factory, [&](BoxCollider& c) { refresh(c, kBox); });
        WalkPool<CapsuleCollider>(m_factory, [&](CapsuleCollider& c) { refresh(c, kCapsule); });
        WalkPool<MeshCollider>(m_factory, [&](MeshCollider& c) {
            AABB box;
            if (c.GetIfAlive() && MeshBounds(c, false, box))
                RefreshProxy(MakeKey(kMesh, c.GetAttachedGOID()), box);
        });
    }
    catch (const std::exception& e)
    {
        // Colliders not reached before the failure keep their old boxes until a later refresh.
        std::cout << "Collision Error : the collider refresh stopped: " << e.what() << std::endl;
    }
}

void CollisionSystem::DebugDraw(Graphics* graphics)
{
    // Stored before the null check, so passing null also clears the kept pointer.
    m_graphics = graphics;
    if (!graphics)
        return;
    const Vec3 marks(1, 1, 0);
    {
        // Held for the marks only, and released before the walk over the colliders, so a query on
        // another thread waits no longer than it must.
        std::lock_guard<std::mutex> lock(m_debugLock);
        for (const auto& [start, end] : m_debugLines)
            graphics->DrawLine(start, end, marks, false);
        for (const auto& [position, radius] : m_debugMarkers)
            graphics->DrawCircle(position, radius, 12, marks, 360, true, true, true, false);
    }
    // One generic lambda serves five component types; each needs GetIfEnabled and a DebugDraw
    // taking the graphics and a colour.
    auto draw = [graphics](auto& collider) {
        if (collider.GetIfEnabled())
            collider.DebugDraw(graphics, kColliderColour);
    };
    WalkPool<BoxCollider>(m_factory, draw);
    WalkPool<SphereCollider>(m_factory, draw);
    WalkPool<CapsuleCollider>(m_factory, draw);
    WalkPool<MeshCollider>(m_factory, draw);
    WalkPool<CharacterController>(m_factory, draw);
    const Vec3 contacts(0, 0, 1);
    // Manifolds stay until the next Update clears them, so this shows the last step's contacts.
    // The normal is drawn from each contact point at its stored length.
    for (const CollisionManifold& manifold : m_frameManifolds)
        for (unsigned k = 0; k < manifold.m_collision.contactCount; ++k)
        {
            const Vec3& point = manifold.m_collision.contacts[k].point;
            graphics->DrawCircle(point, 0.06125f, 12, contacts, 360, true, true, true, false);
            graphics->DrawLine(point, point + manifold.m_collision.collisionNormal, contacts, false);
        }
}

void CollisionSystem::DebugDrawOctree(Graphics* graphics, int level)
{
    const Vec3 colour(0.75f, 0.75f, 0);
    // An empty tree has no root and is skipped. Both trees are drawn in one colour and to the same
    // level.
    if (m_dynamicTree.GetRoot())
        m_dynamicTree.DebugDraw(level, graphics, colour);
    if (m_staticTree.GetRoot())
        m_staticTree.DebugDraw(level, graphics, colour);
}
}
