#pragma once

#include "Support/CollisionWorld.h"
#include "Support/WaitUntil.h"
#include "System/Event/FrameEvents.h"
#include "System/General/PhysicsSystem.h"
#include "System/Math/CollisionManifold.h"

#include <chrono>
#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace OrvaneEngine
{
// The solver's private operations and the step's islands, for tests.
struct PhysicsSystemTestHook
{
    static void Presolve(PhysicsSystem& physics, CollisionManifold& m) { physics.Presolve(m); }
    static void ApplyImpulse(PhysicsSystem& physics, CollisionManifold& m) { physics.ApplyImpulse(m); }
    // Queues the filed islands' tasks as the step does.
    static void LaunchIslands(PhysicsSystem& physics) { physics.LaunchIslands(); }
    // What the step does before it files its manifolds: no islands, no body in one.
    static void BeginIslands(PhysicsSystem& physics) { physics.BeginIslands(); }
    // How many passes an island of this many manifolds gets.
    static unsigned Passes(const PhysicsSystem& physics, unsigned manifolds)
    {
        return std::min(static_cast<unsigned>(physics.m_passFactor) * manifolds, PhysicsSystem::kMaxPasses);
    }
    // The islands filed so far by id, each in solving order.
    static std::map<unsigned, std::vector<CollisionManifold*>> Islands(const PhysicsSystem& physics)
    {
        std::map<unsigned, std::vector<CollisionManifold*>> islands;
        for (unsigned id = 0; id < physics.m_islandCount.load(); ++id)
        {
            const PhysicsSystem::Island& island = physics.m_islands[id];
            if (!island.present)
                continue;
            std::vector<CollisionManifold*>& list = islands[id];
            for (int k = island.head; k >= 0; k = physics.m_next[k])
                list.push_back(physics.m_prepared[k]);
        }
        return islands;
    }
};
}

namespace OrvaneTest
{
// The collision world with a physics system wired as the root wires it. A frame is the
// physics update run as the first sync point runs it, pumped until its PhysicsSyncEvent.
// Physics is the system or a test's variant of it.
template <typename Physics>
struct BasicPhysicsWorld : CollisionWorld
{
    Physics physics;
    OrvaneEngine::EventListener physicsListener;
    unsigned syncs = 0;
    unsigned islandReports = 0;
    // Runs at each step's CollisionFinishEvent before the physics system hears of it.
    std::function<void()> onCollisionStep;

    explicit BasicPhysicsWorld(unsigned workers = 1) : CollisionWorld(workers)
    {
        physicsListener.Register(&systemEvents, this, &BasicPhysicsWorld::OnCollisionFinish);
        physicsListener.Register(&systemEvents, this, &BasicPhysicsWorld::OnSync);
        physicsListener.Register(&systemEvents, this, &BasicPhysicsWorld::OnIslandReport);
        physics.SetCollisionSystem(&collision);
        physics.SetGameObjectFactory(&factory);
        physics.SetSystemEventManager(&systemEvents);
        physics.SetScheduler(&scheduler);
        physics.InitializeSystem();
    }
    // No task may outlive the physics system it calls.
    ~BasicPhysicsWorld() { scheduler.DrainTasks(); }
    BasicPhysicsWorld(const BasicPhysicsWorld&) = delete;
    BasicPhysicsWorld& operator=(const BasicPhysicsWorld&) = delete;

    void OnCollisionFinish(OrvaneEngine::CollisionFinishEvent*)
    {
        if (onCollisionStep)
            onCollisionStep();
    }
    void OnSync(OrvaneEngine::PhysicsSyncEvent*) { ++syncs; }
    void OnIslandReport(OrvaneEngine::PhysicsUpdateEvent*) { ++islandReports; }

    // One frame of dt; false when its PhysicsSyncEvent never comes.
    bool Frame(float dt = 1.0f / 60.0f)
    {
        systemEvents.Update();
        const unsigned before = syncs;
        scheduler.AddTask(&physics, &OrvaneEngine::PhysicsSystem::Update, dt);
        return OrvaneTest::WaitUntil([&] {
            systemEvents.Update();
            return syncs > before;
        });
    }
    // Frames of 1/60 s covering the given simulated time; false when one never ends.
    bool Run(float seconds, const std::function<void()>& afterFrame = {})
    {
        const int frames = static_cast<int>(seconds * 60.0f + 0.5f);
        for (int i = 0; i < frames; ++i)
        {
            if (!Frame())
                return false;
            if (afterFrame)
                afterFrame();
        }
        return true;
    }
    // Delivers what late tasks still post for a moment, so that a second sync event of a
    // frame would be counted.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            systemEvents.Update();
        }
    }

    // An object with a collider made first, so that the body's mass comes from it.
    OrvaneEngine::Rigidbody& AddBody(OrvaneEngine::GameObject* object) { return Add<OrvaneEngine::Rigidbody>(object); }
    OrvaneEngine::GameObject* Ball(const std::string& name, OrvaneEngine::Vec3 at, float radius)
    {
        OrvaneEngine::GameObject* object = Place(name, at);
        AddSphere(object, radius);
        AddBody(object);
        return object;
    }
    // Full size per axis.
    OrvaneEngine::GameObject* Crate(const std::string& name, OrvaneEngine::Vec3 at, OrvaneEngine::Vec3 size)
    {
        OrvaneEngine::GameObject* object = Place(name, at);
        AddBox(object, size);
        AddBody(object);
        return object;
    }
    // A static box without a body, its top face at height top.
    OrvaneEngine::GameObject* Ground(float top = 0, float half = 50)
    {
        OrvaneEngine::GameObject* object = Place("Ground", {0, top - 1, 0});
        AddBox(object, {2 * half, 2, 2 * half}).SetStatic(true);
        return object;
    }
    static OrvaneEngine::Rigidbody& BodyOf(OrvaneEngine::GameObject* object)
    {
        return *object->GetComponent<OrvaneEngine::Rigidbody>();
    }
    static OrvaneEngine::Vec3 At(OrvaneEngine::GameObject* object) { return TransformOf(object).GetWorldPosition(); }
};

using PhysicsWorld = BasicPhysicsWorld<OrvaneEngine::PhysicsSystem>;
}
