// Played frames of a physics scene while it changes under the step: contact handlers add and
// remove rigid bodies and colliders and spawn and destroy objects, and character controllers
// walk through the pile. The island tasks run on the workers meanwhile.
#include "Components/BoxCollider.h"
#include "Components/CharacterController.h"
#include "Components/MeshRenderer.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "Core/Orvane.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/FrameEvents.h"
#include "System/General/CollisionSystem.h"
#include "System/General/PhysicsSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/EngineHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace OrvaneEngine;

namespace
{
bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class PhysicsHost : public OrvaneTest::EngineHost
{
public:
    GameObjectFactory& Factory() { return engine->GetGameObjectFactory(); }
    PhysicsSystem& Physics() { return *engine->GetSystem<PhysicsSystem>(); }
    CollisionSystem& Collision() { return *engine->GetSystem<CollisionSystem>(); }

    GameObject* Place(const std::string& name, Vec3 at)
    {
        GameObject* object = Factory().CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        Transform& t = *object->GetComponent<Transform>();
        t.SetLocalPosition(at);
        t.UpdateMatrix();
        return object;
    }
    // Full size per axis.
    GameObject* Box(const std::string& name, Vec3 at, Vec3 size, bool body)
    {
        GameObject* object = Place(name, at);
        object->AddComponent<BoxCollider>();
        object->GetComponent<BoxCollider>()->SetScale(size);
        if (body)
            object->AddComponent<Rigidbody>();
        return object;
    }
};

// What one body's contact handler does, in turn, each time it hears a contact: the changes
// a collision script makes to the scene between the step's collision pass and its islands.
struct Meddler
{
    PhysicsHost& host;
    GameObject* self;
    std::vector<GameObject*>& spawned;
    EventListener listener;
    unsigned heard = 0;
    unsigned bodiesAdded = 0, bodiesRemoved = 0, collidersAdded = 0, collidersRemoved = 0;
    unsigned spawns = 0, destroys = 0;

    Meddler(PhysicsHost& h, GameObject* o, std::vector<GameObject*>& s) : host(h), self(o), spawned(s)
    {
        listener.Register(o->GetEventManager(), this, &Meddler::OnEnter);
        listener.Register(o->GetEventManager(), this, &Meddler::OnStay);
    }
    void OnEnter(CollisionEnterEvent*) { Meddle(); }
    void OnStay(CollisionEvent*) { Meddle(); }

    void Meddle()
    {
        switch (heard++ % 8)
        {
        case 0: // the body goes while its contacts are already in the step's list
            if (self->GetComponent<Rigidbody>())
            {
                self->RemoveComponent<Rigidbody>();
                ++bodiesRemoved;
            }
            break;
        case 1: // a second collider beside the box
            if (!self->GetComponent<SphereCollider>())
            {
                self->AddComponent<SphereCollider>();
                self->GetComponent<SphereCollider>()->SetRadius(0.45f);
                ++collidersAdded;
            }
            break;
        case 2: // a new body falls in, taking a slot the removals freed
        {
            if (spawned.size() >= 12)
                break;
            const float x = float(spawns % 5) - 2;
            spawned.push_back(host.Box("spawn", Vec3(x, 4, float(spawns % 3) - 1), Vec3(0.6f, 0.6f, 0.6f), true));
            ++spawns;
            break;
        }
        case 3:
            if (!self->GetComponent<Rigidbody>())
            {
                self->AddComponent<Rigidbody>();
                ++bodiesAdded;
            }
            break;
        case 4:
            if (self->GetComponent<SphereCollider>())
            {
                self->RemoveComponent<SphereCollider>();
                ++collidersRemoved;
            }
            break;
        case 5: // the oldest spawned object goes, body and collider with it
            if (spawned.size() > 6)
            {
                spawned.front()->Destroy();
                spawned.erase(spawned.begin());
                ++destroys;
            }
            break;
        default: // a push, as a script's AddForce or SetVelocity would give, either way
            if (Rigidbody* body = self->GetComponent<Rigidbody>())
            {
                const float side = heard % 16 < 8 ? 0.5f : -0.5f;
                body->AddImpulse(Vec3(side, 2, -side));
                body->SetVelocity(body->GetVelocity() + Vec3(0, 0.5f, 0));
            }
            break;
        }
    }
};

// Moves the controllers on the main thread once each frame is over.
struct Walkers
{
    std::vector<GameObject*> controllers;
    EventListener listener;
    unsigned frames = 0;

    void OnEventSync(EventSyncEvent*)
    {
        ++frames;
        const float sway = (frames / 60) % 2 == 0 ? 0.05f : -0.05f;
        for (GameObject* o : controllers)
            o->GetComponent<CharacterController>()->Move(Vec3(sway, -0.02f, 0.03f * sway));
    }
};
}

TEST(PhysicsConcurrency, PlayedFramesWhileContactHandlersChangeTheScene)
{
    PhysicsHost host;
    ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
    host.engine->GetFRC().SetFrameRate(1000000); // the limiter never sleeps
    // The step takes the measured frame time, up to 30 sub-steps; a sanitizer build's long
    // frames would take them all. Scaled down, each frame is a sub-step or two.
    host.engine->GetFRC().SetTimeScale(0.05f);
    host.engine->StartGame();

    // Frames are as long as they take, so a slow build simulates minutes: the floor is wide.
    GameObject* floor = host.Box("floor", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), false);
    floor->GetComponent<BoxCollider>()->SetStatic(true);

    std::vector<GameObject*> spawned;
    std::vector<std::unique_ptr<Meddler>> meddlers;
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            // Columns of two, close enough that neighbours touch: islands merge and split.
            for (int k = 0; k < 2; ++k)
            {
                GameObject* o = host.Box("body", Vec3(float(i) * 1.05f - 1.5f, 0.5f + float(k) * 1.05f,
                                                      float(j) * 1.05f - 1.5f),
                                         Vec3(1, 1, 1), true);
                bodies.push_back(o);
                if (k == 0)
                    meddlers.push_back(std::make_unique<Meddler>(host, o, spawned));
            }
        }

    Walkers walkers;
    walkers.listener.Register(&host.engine->GetSystemEventManager(), &walkers, &Walkers::OnEventSync);
    for (float x : {-4.0f, 4.0f, 0.0f})
    {
        GameObject* o = host.Place("walker", Vec3(x, 1.6f, x == 0 ? 4.0f : 0.0f));
        o->AddComponent<CharacterController>();
        o->GetComponent<CharacterController>()->SetCollision(&host.Collision());
        walkers.controllers.push_back(o);
    }

    // Every kind of change happens within the first frames; more only slows the sanitizer run.
    constexpr unsigned kFrames = 60;
    const unsigned before = host.Physics().GetUpdateCount();
    for (unsigned frame = 0; frame < kFrames; ++frame)
    {
        host.engine->RunEngine();
        ASSERT_EQ(host.Physics().GetUpdateCount(), before + frame + 1) << "frame " << frame;
    }

    unsigned removed = 0, added = 0, collidersAdded = 0, collidersRemoved = 0, spawns = 0, destroys = 0;
    for (const auto& m : meddlers)
    {
        removed += m->bodiesRemoved;
        added += m->bodiesAdded;
        collidersAdded += m->collidersAdded;
        collidersRemoved += m->collidersRemoved;
        spawns += m->spawns;
        destroys += m->destroys;
    }
    // The scene did change under the step, in every way the handlers know.
    EXPECT_GT(removed, 0u);
    EXPECT_GT(added, 0u);
    EXPECT_GT(collidersAdded, 0u);
    EXPECT_GT(collidersRemoved, 0u);
    EXPECT_GT(spawns, 0u);
    EXPECT_GT(destroys, 0u);
    EXPECT_EQ(walkers.frames, kFrames);

    std::vector<GameObject*> watched = bodies;
    watched.insert(watched.end(), spawned.begin(), spawned.end());
    for (GameObject* o : watched)
    {
        const Vec3 at = o->GetComponent<Transform>()->GetWorldPosition();
        EXPECT_TRUE(Finite(at)) << o->GetID();
        EXPECT_GT(at.y, -0.5f) << "object " << o->GetID() << " went through the floor";
        if (const Rigidbody* body = o->GetComponent<Rigidbody>())
        {
            EXPECT_TRUE(Finite(body->GetVelocity())) << o->GetID();
            EXPECT_TRUE(Finite(body->GetAngularMomentum())) << o->GetID();
        }
    }
    for (GameObject* o : walkers.controllers)
    {
        const Vec3 at = o->GetComponent<Transform>()->GetWorldPosition();
        EXPECT_TRUE(Finite(at));
        EXPECT_GT(at.y, 0.0f) << "a walker went through the floor";
    }
}

// At the start of a frame the renderer refreshes its culling boxes from the drawn objects'
// transforms on one worker while the physics step moves the same objects on another.
TEST(PhysicsConcurrency, PlayedFramesOfBodiesThatAreDrawn)
{
    // Made before the host: the renderers let go of it when the engine ends.
    const std::unique_ptr<Mesh> mesh = OrvaneTest::MakeMesh("Crate", {});
    PhysicsHost host;
    ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
    host.engine->GetFRC().SetFrameRate(1000000);
    host.engine->GetFRC().SetTimeScale(0.05f);
    host.engine->StartGame();

    GameObject* floor = host.Box("floor", Vec3(0, -0.5f, 0), Vec3(400, 1, 400), false);
    floor->GetComponent<BoxCollider>()->SetStatic(true);
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 12; ++i)
    {
        GameObject* o = host.Box("drawn", Vec3(float(i % 4) * 1.5f - 2, 0.6f + float(i / 4) * 1.2f, 0), Vec3(1, 1, 1),
                                 true);
        o->AddComponent<MeshRenderer>();
        o->GetComponent<MeshRenderer>()->SetMesh(mesh.get());
        bodies.push_back(o);
    }

    constexpr unsigned kFrames = 30;
    const unsigned before = host.Physics().GetUpdateCount();
    for (unsigned frame = 0; frame < kFrames; ++frame)
    {
        host.engine->RunEngine();
        ASSERT_EQ(host.Physics().GetUpdateCount(), before + frame + 1) << "frame " << frame;
    }
    for (GameObject* o : bodies)
    {
        const Vec3 at = o->GetComponent<Transform>()->GetWorldPosition();
        EXPECT_TRUE(Finite(at)) << o->GetID();
        EXPECT_GT(at.y, -0.5f) << "object " << o->GetID() << " went through the floor";
    }
}
