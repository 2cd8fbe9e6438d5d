#pragma once

#include "Core/System.h"
#include "System/Math/CollisionManifold.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Vec3.h"

#include <tbb/concurrent_vector.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class CollisionFinishEvent;
class CollisionSystem;
class GameObject;
class Graphics;
class PhysicsUpdateEvent;
class Rigidbody;
class TransformScaleEvent;
template <typename T>
class Factory;

// Advances the rigid bodies and character controllers once per frame in fixed sub-steps.
// Each sub-step integrates the bodies, lets the collision step find the contacts, groups
// them into islands that share no body and solves every island as a task of its own. The
// chain is carried by events; the frame's last step posts the one PhysicsSyncEvent.
class PhysicsSystem : public System
{
public:
    static constexpr float kSubStep = 0.017f;
    static constexpr float kMaxFrameTime = 0.5f;
    // Passes per island: min(pass factor x manifolds, this). The impulses start from zero each
    // step, so a resting stack needs its whole weight carried again every step: ten boxes on a
    // floor want about sixty passes to keep still.
    static constexpr unsigned kMaxPasses = 60;
    // Two passes a manifold left a lone box creeping over the floor at centimetres a second.
    static constexpr unsigned kPassFactor = 6;

    PhysicsSystem();
    ~PhysicsSystem() override;

    // Gravity (0, -10, 0) and the subscriptions to the step's events.
    void InitializeSystem() override;
    // Frame entry, a worker task: the controllers, then the first sub-step as a task.
    void Update(float dt) override;
    // Main thread, after a sub-step's collision pass: the islands built and their tasks queued.
    void PostUpdate(float) override;
    void TerminateSystem() override {}
    void SetGameObjectFactory(GameObjectFactory* factory) override;

    void SetCollisionSystem(CollisionSystem* collision);
    void SetGraphics(Graphics* graphics) { m_graphics = graphics; }

    // One sub-step: forces, integration, proxies, then the collision step.
    void Step();
    // Task body: solves the islands of ids [first, last), then reports each id, whatever happened.
    void SolveIslands(unsigned first, unsigned last);
    // The bodies of from move to into; from's manifolds go before into's, each in its order.
    void MergeIslands(unsigned into, unsigned from);

    void ListenCollisionFinish(CollisionFinishEvent* event);
    void PhysicsDone(PhysicsUpdateEvent* event);
    void ListenTransformEdit(TransformScaleEvent* event);
    // Each live body's velocity as a line from its object's position.
    void DebugDraw();

    const Vec3& GetGravity() const { return m_gravity; }
    // Frames entered.
    unsigned GetUpdateCount() const { return m_updates.load(); }
    // Island ids handed out in the current step, merged-away ones included.
    unsigned GetIslandCount() const { return m_islandCount.load(); }
    // Frame time not yet simulated.
    float GetRemainingTime() const { return m_remainingTime; }

private:
    friend struct PhysicsSystemTestHook;

    // An island of the step: its bodies, and its manifolds as a chain through m_next, so
    // that a merge moves neither the manifolds nor the bodies of the island it joins.
    struct Island
    {
        bool present = false;
        int head = -1;
        int tail = -1;
        unsigned size = 0;
        // Its manifolds in m_solveOrder, once the step's islands are launched.
        unsigned begin = 0;
        unsigned end = 0;
        // Its bodies' slots among the step's joined bodies.
        std::vector<unsigned> bodies;
    };
    // Where the chain stands, so that a collision step or island report the physics did not
    // ask for cannot move it on.
    enum class Stage
    {
        Idle,
        Colliding,
        Solving
    };

    // Prepares m for the passes and files it into an island.
    void Presolve(CollisionManifold& m);
    // One pass over m's contacts. Virtual so that a test can make an island task fail.
    virtual void ApplyImpulse(CollisionManifold& m);

    // No islands, and no body in one.
    void BeginIslands();
    void FileIntoIsland(CollisionManifold& m);
    unsigned NewIsland();
    // A body's first island of the step: it takes the next slot among the step's bodies.
    void Join(Rigidbody& body, unsigned id);
    // The slot of a body that joined an island this step.
    int SlotOf(const Rigidbody& body) const;
    // The island's passes over its solver bodies, copied in before and written back after.
    void SolveIsland(const Island& island);
    SolverBody SolverBodyOf(const Rigidbody* body) const;
    static void WriteBack(Rigidbody* body, const SolverBody& solved);
    // Lays the islands' manifolds out in solving order and queues their tasks, each taking
    // a run of ids.
    void LaunchIslands();
    unsigned PassesOf(const Island& island) const;
    // The passes' manifold visits, as the weight of the island's task.
    std::uint64_t WorkOf(const Island& island) const;
    // True for the one caller that takes the step's run first.
    bool ClaimRun(std::uint64_t step, unsigned run);
    // A run's task: solves its ids unless another thread took them already.
    void SolveRun(std::uint64_t step, unsigned run, unsigned first, unsigned last);
    // The next sub-step, or the frame's PhysicsSyncEvent once its time is used up.
    void Continue();
    // Each live body, in pool order.
    template <typename F>
    void ForEachLiveBody(F&& visit);
    Factory<Rigidbody>* Bodies();
    // The body still attached to the object of id, or null: a callback may have removed it.
    static Rigidbody* CurrentBody(Rigidbody* body, unsigned objectId);
    Vec3 PositionOf(unsigned objectId);

    Vec3 m_gravity{0, -10, 0};
    // The inverse inertia of a missing body.
    const Mat3x3 m_zeroInertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    Factory<Rigidbody>* m_bodies = nullptr;
    CollisionSystem* m_collision = nullptr;
    tbb::concurrent_vector<CollisionManifold>* m_frameCollisions = nullptr;
    Graphics* m_graphics = nullptr;
    int m_passFactor = kPassFactor;
    std::atomic<unsigned> m_islandCount{0};
    std::atomic<unsigned> m_islandsDone{0};
    float m_remainingTime = 0;
    std::atomic<Stage> m_stage{Stage::Idle};
    std::atomic<unsigned> m_updates{0};

    // The step's live bodies, in pool order.
    std::vector<Rigidbody*> m_live;
    // By id; only the first m_islandCount are this step's. Kept between steps for their storage.
    std::vector<Island> m_islands;
    // The step's prepared manifolds in filing order, and the chain links between them.
    std::vector<CollisionManifold*> m_prepared;
    std::vector<int> m_next;
    std::vector<CollisionManifold*> m_solveOrder;
    // The bodies that joined an island this step by slot, each slot by component id (checked
    // against the body: another pool may reuse an id), and the passes' copies by slot.
    std::vector<Rigidbody*> m_joined;
    // Ids past this (none, or a pool larger than any scene) are found by search instead.
    static constexpr unsigned kMaxIndexedComponent = 1u << 22;
    std::vector<unsigned> m_slotOf;
    std::vector<SolverBody> m_solverBodies;
    // The step's runs of island ids [first, last), and which step last claimed each run
    // (read by tasks that may run after their step: never reallocated).
    static constexpr unsigned kMaxRuns = 64;
    std::vector<std::pair<unsigned, unsigned>> m_runs;
    std::uint64_t m_runStep = 0;
    std::array<std::atomic<std::uint64_t>, kMaxRuns> m_runClaims{};
    // Runs of the current step solved; the launching thread waits on it.
    std::atomic<unsigned> m_runsDone{0};
};
}
