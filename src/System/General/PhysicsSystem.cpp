// The frame entry, the sub-steps and the end of the frame's physics.
#include "System/General/PhysicsSystem.h"

#include "Components/CharacterController.h"
#include "Components/Rigidbody.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Profiler.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Task/TaskScheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
// The library build's sections; the game program has no profiler.
Profiler* SectionsOf(Profiler* profiler) { return IsGameBuild() ? nullptr : profiler; }
}

PhysicsSystem::PhysicsSystem() = default;
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::InitializeSystem()
{
    m_gravity = Vec3(0, -10, 0);
    m_listener.Clear();
    if (m_systemEventManager)
    {
        m_listener.Register(m_systemEventManager, this, &PhysicsSystem::ListenCollisionFinish);
        m_listener.Register(m_systemEventManager, this, &PhysicsSystem::PhysicsDone);
    }
    // The scale edits come through the factory's own event manager, so the factory has to be set
    // before this runs; without it, ListenTransformEdit is never subscribed here.
    if (EventManager* transforms = m_factory ? m_factory->GetTransformEventManager() : nullptr)
        m_listener.Register(transforms, this, &PhysicsSystem::ListenTransformEdit);
}

void PhysicsSystem::SetGameObjectFactory(GameObjectFactory* factory)
{
    m_factory = factory;
    // The pool may not exist yet, in which case this stays null and Bodies() looks it up again on
    // a later call.
    m_bodies = factory ? factory->FindComponentPool<Rigidbody>() : nullptr;
}

void PhysicsSystem::SetCollisionSystem(CollisionSystem* collision)
{
    m_collision = collision;
    // Taken together with m_collision, so the two are null together; PostUpdate then finds no
    // manifolds and moves straight on to Continue.
    m_frameCollisions = collision ? collision->GetFrameCollisions() : nullptr;
}

Factory<Rigidbody>* PhysicsSystem::Bodies()
{
    // The library's host makes the pools after the systems start.
    if (!m_bodies && m_factory)
        m_bodies = m_factory->FindComponentPool<Rigidbody>();
    // Null until the pool exists; BeginIslands and ForEachLiveBody both test for that and visit
    // nothing.
    return m_bodies;
}

template <typename F>
void PhysicsSystem::ForEachLiveBody(F&& visit)
{
    if (Factory<Rigidbody>* bodies = Bodies())
        WalkPagesOfNow(*bodies, [&](Rigidbody& body) {
            if (body.GetIfEnabled())
                visit(body);
        });
}

void PhysicsSystem::Update(float dt)
{
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    if (Profiler* profiler = SectionsOf(m_profiler))
    {
        // The sections are opened and closed once up front, because the sub-steps only resume
        // them, several times a frame.
        profiler->BeginSection<PhysicsSystem>("Update");
        profiler->BeginSection<PhysicsSystem>("PostUpdate");
        profiler->BeginSection<CollisionSystem>("Update");
        profiler->BeginSection<CollisionSystem>("PostUpdate");
        profiler->EndSection<PhysicsSystem>("Update");
        profiler->EndSection<PhysicsSystem>("PostUpdate");
        profiler->EndSection<CollisionSystem>("Update");
        profiler->EndSection<CollisionSystem>("PostUpdate");
    }
    // A time that is not a number would never run out: the frame would step for ever.
    m_remainingTime = std::isnan(dt) ? 0.0f : std::min(dt, kMaxFrameTime);
    try
    {
        if (m_factory)
            WalkPagesOfNow(m_factory->GetComponentPool<CharacterController>(), [](CharacterController& controller) {
                if (controller.GetIfEnabled())
                    controller.Update();
            });
    }
    catch (...)
    {
        // The frame waits for the step's chain: it starts whatever happened.
        OE_ASSERT(m_scheduler != NULL);
        m_scheduler->AddTask(this, &PhysicsSystem::Step);
        throw;
    }
    OE_ASSERT(m_scheduler != NULL);
    // Queued after the controllers' walk has ended, so no controller is still being updated here
    // while the first sub-step moves the bodies.
    m_scheduler->AddTask(this, &PhysicsSystem::Step);
}

void PhysicsSystem::Step()
{
    Profiler* profiler = SectionsOf(m_profiler);
    if (profiler)
        profiler->ResumeSection<PhysicsSystem>("Update");
    // The last sub-step takes what is left. A frame of 0.04 runs steps of 0.017, 0.017 and 0.006,
    // while the remaining time goes to 0.023, 0.006 and -0.011, where Continue stops. A frame of
    // zero still runs one step, of length zero, since the time is tested only after a step.
    const float h = std::min(kSubStep, m_remainingTime);
    m_remainingTime -= kSubStep;
    m_islandsDone.store(0);
    // Set before the collision step starts: ListenCollisionFinish drops a finish event that
    // arrives in any other stage.
    m_stage.store(Stage::Colliding);
    try
    {
        // Moving a body enables or disables none: the live ones are looked up once.
        m_live.clear();
        ForEachLiveBody([this](Rigidbody& body) { m_live.push_back(&body); });
        // Three separate loops keep the order across bodies: every force is applied before the
        // first body moves, and the colliders are brought up to date only after the last one has
        // moved.
        for (Rigidbody* body : m_live)
            body->ApplyForces(h);
        for (Rigidbody* body : m_live)
            body->Update(m_gravity, h);
        if (m_collision)
            for (Rigidbody* body : m_live)
                m_collision->ColliderUpdateTask(body->GetAttachedGOID());
    }
    catch (const std::exception& e)
    {
        // The bodies after the failing one miss the rest of this step, but the collision step
        // still runs, so the chain of events goes on.
        std::cout << "Physics Error : a body failed to move: " << e.what() << std::endl;
    }
    if (profiler)
        profiler->EndSection<PhysicsSystem>("Update");
    if (!m_collision)
    {
        // Nothing would report the step's contacts.
        OE_ASSERT(m_systemEventManager != NULL);
        m_systemEventManager->QueueEvent<CollisionFinishEvent>();
        return;
    }
    try
    {
        m_collision->Update(h);
    }
    catch (const std::exception& e)
    {
        std::cout << "Physics Error : the collision step failed: " << e.what() << std::endl;
        m_stage.store(Stage::Solving);
        // PostUpdate is skipped for this step, so no contact is solved; the frame still goes on to
        // its next sub-step or to its PhysicsSyncEvent.
        Continue();
    }
}

void PhysicsSystem::ListenCollisionFinish(CollisionFinishEvent*)
{
    Stage expected = Stage::Colliding;
    // The exchange lets one finish event through per step; a second one finds Solving, or Idle
    // after the frame's end, and is ignored.
    if (!m_stage.compare_exchange_strong(expected, Stage::Solving))
        return;
    Profiler* profiler = SectionsOf(m_profiler);
    if (profiler)
        profiler->ResumeSection<PhysicsSystem>("PostUpdate");
    PostUpdate(m_remainingTime);
    if (profiler)
        profiler->EndSection<PhysicsSystem>("PostUpdate");
}

void PhysicsSystem::PhysicsDone(PhysicsUpdateEvent*)
{
    if (m_stage.load() != Stage::Solving)
        return;
    // SolveIslands reports each id, even a merged-away or failed one, so the total matches the ids
    // handed out. With three ids of which one was merged away, the third report adds to 2 and
    // moves the chain on, once.
    if (m_islandsDone.fetch_add(1) + 1 == m_islandCount.load())
        Continue();
}

void PhysicsSystem::Continue()
{
    if (m_remainingTime <= 0)
    {
        // Idle comes before the event is queued, so stray reports are already ignored when a
        // listener hears that the frame is done.
        m_stage.store(Stage::Idle);
        OE_ASSERT(m_systemEventManager != NULL);
        m_systemEventManager->QueueEvent<PhysicsSyncEvent>();
        return;
    }
    // Called directly, on the thread that brought the chain here; only the frame's first sub-step
    // is queued as a task.
    Step();
}

void PhysicsSystem::ListenTransformEdit(TransformScaleEvent* event)
{
    if (event && event->m_gameObject)
        if (Rigidbody* body = event->m_gameObject->GetComponent<Rigidbody>())
            body->CalculateMass();
}

void PhysicsSystem::DebugDraw()
{
    if (!m_graphics)
        return;
    ForEachLiveBody([this](Rigidbody& body) {
        GameObject* owner = body.GetOwner();
        Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
        if (!transform)
            return;
        const Vec3 position = transform->GetWorldPosition();
        m_graphics->DrawLine(position, position + body.GetVelocity(), Vec3(0, 1, 1), false);
    });
}
}
