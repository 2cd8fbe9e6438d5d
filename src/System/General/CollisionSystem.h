#pragma once

#include "Core/System.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ObjectEvents.h"
#include "System/General/ContactMap.h"
#include "System/General/DynamicAabbTree.h"
#include "System/General/ProxyMap.h"
#include "System/General/Ray.h"
#include "System/General/RayCastHit.h"
#include "System/Math/AABB.h"
#include "System/Math/Capsule.h"
#include "System/Math/Collision.h"
#include "System/Math/CollisionManifold.h"

#include <tbb/concurrent_vector.h>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class BoxCollider;
class CapsuleCollider;
class Collider;
class GameObject;
class Graphics;
class Input;
class MeshCollider;
class PhysicsSystem;
class SphereCollider;
struct MeshPlacement;

// Knows every collider of the scene: one broad-phase proxy per collider in a tree of moving
// colliders or a tree of static ones, the 32 collision layers, the collision step with its
// contact events, and the ray casts and shape queries.
//
// A proxy is named by its collider key: the shape in bits 31-30 (0 sphere, 1 box,
// 2 capsule, 3 mesh) and the owner's object id below them, so one object holds up to four.
class CollisionSystem : public System
{
public:
    static constexpr unsigned kMaxLayers = 32;
    // Pairs per narrow-phase task.
    static constexpr unsigned kChunkSize = 20;
    // Keys are formed for object ids below this only.
    static constexpr unsigned kMaxObjectId = 0x99999;
    static constexpr unsigned kIdBits = 0x3FFFFFFF;

    enum Shape : unsigned
    {
        kSphere = 0,
        kBox = 1,
        kCapsule = 2,
        kMesh = 3
    };
    static constexpr unsigned MakeKey(unsigned shape, unsigned objectId) { return shape << 30 | objectId; }
    static constexpr unsigned IdOf(unsigned key) { return key & kIdBits; }
    static constexpr unsigned ShapeOf(unsigned key) { return key >> 30; }

    using LayerMasks = std::array<unsigned, kMaxLayers>;
    using LayerNames = std::array<std::string, kMaxLayers>;
    using FrameManifolds = tbb::concurrent_vector<CollisionManifold>;
    // The pair list of one step: (smaller key, larger key).
    struct CollisionPairs
    {
        DynamicAabbTree::Pairs mResults;
    };

    CollisionSystem();
    ~CollisionSystem() override;

    // Start-up and every level load: both contact maps emptied, and the broad phase rebuilt
    // from the pools as the colliders stand.
    void InitializeSystem() override;
    // The broad phase and the narrow-phase tasks of one step; h is not used.
    void Update(float h) override;
    // Main thread, once every task has reported: exit events and every object's queue.
    void PostUpdate(float) override;
    void TerminateSystem() override {}
    // Subscribes to the collider and level events on the factory's system manager.
    void SetGameObjectFactory(GameObjectFactory* factory) override;
    void SerializeSystem(json& document) const override;
    // A bad layer section leaves one layer, "Default", that detects every layer.
    void DeserializeSystem(json const& document) override;

    void SetInput(Input& input) { m_input = &input; }
    void SetPhysics(PhysicsSystem& physics) { m_physics = &physics; }

    // Bit j of mask i: a collider on layer i detects colliders on layer j.
    LayerMasks& GetLayers() { return m_masks; }
    LayerNames& GetLayerNames() { return m_names; }
    unsigned GetLayerCount() const { return m_layerCount; }
    // Each refuses what the 32 layers cannot hold with std::out_of_range, changing nothing.
    void SetLayerCount(unsigned count);
    void SetLayerMask(unsigned index, unsigned mask);
    void SetLayerName(unsigned index, const std::string& name);

    void ListenSphereCreated(ComponentCreatedEvent<SphereCollider>* event);
    void ListenBoxCreated(ComponentCreatedEvent<BoxCollider>* event);
    void ListenCapsuleCreated(ComponentCreatedEvent<CapsuleCollider>* event);
    void ListenMeshCreated(ComponentCreatedEvent<MeshCollider>* event);
    void ListenSphereDestroy(ComponentDestroyedEvent<SphereCollider>* event);
    void ListenBoxDestroy(ComponentDestroyedEvent<BoxCollider>* event);
    void ListenCapsuleDestroyed(ComponentDestroyedEvent<CapsuleCollider>* event);
    void ListenMeshDestroyed(ComponentDestroyedEvent<MeshCollider>* event);
    void ListenLevelLoaded(LevelLoadedEvent* event);
    // Not subscribed: queues the object for the next step's refresh.
    void ListenTransformEdit(TransformEditEvent* event);

    // The physics step, for each rigid body's object: its transform rebuilt, then the shapes
    // and proxies of all of its colliders.
    void ColliderUpdateTask(unsigned objectId);
    // Every collider's shape and proxy; raises the done flag as its last action, whatever happens.
    void ParallelUpdate();
    bool IfDone() const { return m_done.load(std::memory_order_acquire); }
    // Lowered before the refresh is queued, so a flag left from an earlier frame cannot end a wait.
    void SetDone(bool done) { m_done.store(done, std::memory_order_release); }

    // A narrow-phase task over pair indices [begin, end): tests and collects only, then
    // posts CollisionSolveEvent, also when a test throws.
    void SolveChunk(unsigned begin, unsigned end);
    // After the last task: the contacts in pair-list order, PostUpdate, CollisionFinishEvent.
    void ListenCollisionSolve(CollisionSolveEvent* event);
    // Main thread: enter or stay events to both objects of a pair, once per object pair and step.
    void AddContact(unsigned firstId, unsigned secondId, CollisionManifold* manifold, bool firstIsTrigger,
                    bool secondIsTrigger);
    // The objects' rigid bodies and the pair's restitution.
    void AttachRigidbodies(CollisionManifold& manifold);
    // The step's manifolds, valid until the next Update.
    FrameManifolds* GetFrameCollisions() { return &m_frameManifolds; }

    // Hits in this order: mesh hits (the nearest triangle of each mesh, in the order their
    // proxies were met), then sphere, box and capsule hits nearest first. Triggers and
    // colliders whose layer bit is clear in mask are passed through.
    std::vector<RayCastHit> RayCast(const Ray& ray, unsigned mask);
    std::vector<RayCastHit> RayCast(const Vec3& start, const Vec3& end, unsigned mask);
    // To start + direction * distance; the direction is not normalised.
    std::vector<RayCastHit> RayCast(const Vec3& start, const Vec3& direction, float distance, unsigned mask);
    // The contacts a world capsule would have with the colliders its layer detects, other
    // than selfId's, once per overlapping proxy; capsules are not tested.
    std::vector<Collision> GetCollision(Capsule capsule, unsigned selfId, unsigned layer);
    // The objects whose non-trigger colliders overlap the box, whatever their layers.
    std::vector<OEGORef> GetCollisionWithGameObjects(AABB box, unsigned excludedId);

    // Through the renderer's debug drawing: the capsule query's marks, the enabled
    // colliders, the step's contacts; the trees' boxes at a level (-1 all, -2 leaves).
    void DebugDraw(Graphics* graphics);
    void DebugDrawOctree(Graphics* graphics, int level);

    // The broad phase as it stands.
    const ProxyMap& GetDynamicProxies() const { return m_dynamicProxies; }
    const ProxyMap& GetStaticProxies() const { return m_staticProxies; }
    const DynamicAabbTree& GetDynamicTree() const { return m_dynamicTree; }
    const DynamicAabbTree& GetStaticTree() const { return m_staticTree; }
    const CollisionPairs& GetCollisionPairs() const { return m_collisionPairs; }
    // The last finished step's contacts.
    const ContactMap& GetContacts() const { return m_lastContacts; }

private:
    // A contact a task found; the main thread turns it into events in pair-list order.
    struct ContactReport
    {
        unsigned firstId;
        unsigned secondId;
        CollisionManifold* manifold; // null on the sphere-box trigger path
        bool firstIsTrigger;
        bool secondIsTrigger;
    };
    // What one task collects, in the order of its pairs.
    struct ChunkResult
    {
        std::vector<ContactReport> reports;
    };
    // When a pair's manifold gets its rigid bodies.
    enum class Bodies
    {
        UnlessTrigger, // only when neither collider is a trigger
        ThenClear      // always, then dropped again when either is one
    };
    using PairFunction = void (CollisionSystem::*)(GameObject*, GameObject*, ChunkResult&);

    // The pair functions: a has the first collider kind of the name, b the second.
    void CollideSphereSphere(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideSphereBox(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideBoxBox(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideSphereCapsule(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideBoxCapsule(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideCapsuleCapsule(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideMeshSphere(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideMeshBox(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideMeshCapsule(GameObject* a, GameObject* b, ChunkResult& out);
    void CollideMeshMesh(GameObject* a, GameObject* b, ChunkResult& out);
    template <PairFunction F>
    void CollideSwapped(GameObject* a, GameObject* b, ChunkResult& out)
    {
        (this->*F)(b, a, out);
    }

    // One side of a pair: its object and its collider's trigger flag.
    struct Party
    {
        unsigned id;
        bool trigger;
    };

    // The manifold appended to the frame's, with its bodies as asked.
    CollisionManifold* Keep(unsigned idA, unsigned idB, const Collision& collision, Bodies bodies, bool anyTrigger);
    // A contact found: the manifold of (a, b) and the report that gives a the normal, or b.
    void Found(ChunkResult& out, const Collision& c, Party a, Party b, Bodies bodies, bool aHearsNormal);
    // Whether the mask of a's layer has b's layer bit (layers taken modulo 32).
    bool Detects(const Collider& a, const Collider& b) const;
    // Both colliders there, the checked one enabled, and the detector's mask admitting the other.
    bool Passes(const Collider* detector, const Collider* detected, const Collider* checked) const;
    // One side of a contact: its event and its entry of this step's map.
    void Tell(unsigned selfId, unsigned otherId, const CollisionManifold* manifold, float normalSign,
              bool otherIsTrigger);
    void ResetLayers();

    // The object of an id; null outside the object pool.
    GameObject* ObjectAt(unsigned id) const;
    // The mesh's placement when it has collision triangles and a usable scale.
    static bool PlacementOf(const MeshCollider& collider, MeshPlacement& placement);
    // A world capsule in a mesh's rotated frame.
    static Capsule InMeshFrame(const Capsule& world, const MeshPlacement& at);

    // Proxy boxes of the world shapes.
    static AABB ProxyBox(const SphereCollider& collider);
    static AABB ProxyBox(const BoxCollider& collider);
    static AABB ProxyBox(const CapsuleCollider& collider);
    static AABB CapsuleBox(const Capsule& capsule);
    // The mesh's bounds or the root box of its triangle tree, under the owner's world matrix;
    // false without collision triangles.
    static bool MeshBounds(const MeshCollider& collider, bool fromTree, AABB& box);

    // A leaf for the key in the tree its collider's static flag names.
    void InsertProxy(unsigned key, const AABB& box, bool isStatic);
    void RemoveProxy(unsigned key);
    // Moves the key's leaf in whichever tree holds it; a key of neither moves nothing.
    void RefreshProxy(unsigned key, const AABB& box);
    // The shapes and proxies of every collider of the object (meshes by their triangle tree).
    void RefreshObject(GameObject& object);
    template <typename T>
    void OnCreated(ComponentCreatedEvent<T>* event, unsigned shape);
    void OnDestroyed(unsigned ownerId, unsigned shape);
    template <typename T>
    T* ComponentAt(unsigned index) const;

    // The step's barrier.
    std::atomic<unsigned> m_solvedChunks{0};
    unsigned m_chunkCount = 0;

    LayerMasks m_masks{};
    LayerNames m_names;
    unsigned m_layerCount = 1;
    std::atomic<bool> m_done{true};

    FrameManifolds m_frameManifolds;
    ContactMap m_contacts;
    ContactMap m_lastContacts;
    std::vector<unsigned> m_reproxy;
    std::array<PairFunction, 16> m_pairTable;
    std::vector<ChunkResult> m_chunks;

    // The capsule query's marks: written by the physics task, drawn on the main thread.
    std::mutex m_debugLock;
    std::vector<std::pair<Vec3, Vec3>> m_debugLines;
    std::vector<std::pair<Vec3, float>> m_debugMarkers;

    Input* m_input = nullptr;
    Graphics* m_graphics = nullptr;
    DynamicAabbTree m_dynamicTree;
    DynamicAabbTree m_staticTree;
    CollisionPairs m_collisionPairs;
    ProxyMap m_dynamicProxies;
    ProxyMap m_staticProxies;
    PhysicsSystem* m_physics = nullptr;
};
}
