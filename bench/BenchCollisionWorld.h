#pragma once

#include "Components/BoxCollider.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/CollisionSystem.h"
#include "System/Task/TaskScheduler.h"

namespace OrvaneBench
{
// A factory with its two event managers and a collision system, wired as the root wires them,
// and a scheduler that has no workers until Start. Derived scenes that queue tasks of their
// own systems drain the scheduler in their destructor, before those systems go.
struct BenchCollisionWorld
{
    OrvaneEngine::EventManager systemEvents;
    OrvaneEngine::EventManager transformEvents;
    OrvaneEngine::GameObjectFactory factory;
    OrvaneEngine::TaskScheduler scheduler;
    OrvaneEngine::CollisionSystem collision;

    BenchCollisionWorld()
    {
        factory.MakeFactories();
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetCollisionSystem(&collision);
        collision.SetGameObjectFactory(&factory);
        collision.SetSystemEventManager(&systemEvents);
        collision.SetScheduler(&scheduler);
        collision.InitializeSystem();
    }
    ~BenchCollisionWorld()
    {
        scheduler.DrainTasks();
        scheduler.DestroyThreads();
        factory.ClearFactory();
    }
    BenchCollisionWorld(const BenchCollisionWorld&) = delete;
    BenchCollisionWorld& operator=(const BenchCollisionWorld&) = delete;

    // Once the scene is built: the creation events filed (proxies), the edits the building
    // marked dropped, then the workers.
    void Start(unsigned workers)
    {
        systemEvents.Update();
        transformEvents.ClearEvents();
        scheduler.CreateWorkerThreads(workers);
    }

    // An object at position turned by Euler degrees, its matrix built.
    OrvaneEngine::GameObject* Place(const OrvaneEngine::Vec3& position, const OrvaneEngine::Vec3& degrees = {})
    {
        OrvaneEngine::GameObject* object = factory.CreateGameObject(OrvaneEngine::GFactory::kAnyIndex);
        OrvaneEngine::Transform& t = *object->GetComponent<OrvaneEngine::Transform>();
        t.SetLocalPosition(position);
        t.SetLocalRotation(degrees.x, degrees.y, degrees.z);
        t.UpdateMatrix();
        return object;
    }
    static void AddSphere(OrvaneEngine::GameObject* object, float radius)
    {
        object->AddComponent<OrvaneEngine::SphereCollider>();
        object->GetComponent<OrvaneEngine::SphereCollider>()->SetRadius(radius);
    }
    // Full size per axis.
    static void AddBox(OrvaneEngine::GameObject* object, const OrvaneEngine::Vec3& size, bool fixed = false)
    {
        object->AddComponent<OrvaneEngine::BoxCollider>();
        OrvaneEngine::BoxCollider& box = *object->GetComponent<OrvaneEngine::BoxCollider>();
        box.SetScale(size);
        box.SetStatic(fixed);
    }
};
}
