// One collision step of 10,000 bodies (spheres and turned boxes, in rows where each touches
// its two neighbours, all resting on a static floor) beside Bullet's btCollisionWorld with
// btDbvtBroadphase and btCollisionDispatcher on the same shapes and moves, in the same run.
// Each iteration moves every body a little, refreshes its collider, and runs the broad and
// narrow phase; the engine also does its contact bookkeeping and delivers every object's
// events until CollisionFinishEvent. The engine should stay within 2x of Bullet at 4 workers.
// The "listened" figures give every body a listener for its contact events, as a scene whose
// bodies all run collision scripts would; without one, nothing is posted to an object.
#include "BenchCollisionWorld.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/EventListener.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Bullet's headers, not ours: quiet what they trip once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletCollisionCommon.h>
#pragma GCC diagnostic pop

using namespace OrvaneEngine;

namespace
{
constexpr int kRows = 100;
constexpr int kPerRow = 100;
constexpr float kRadius = 0.5f;
constexpr float kBoxHalf = 0.42f;
// Neighbours in a row overlap a little; rows stay apart.
constexpr float kSpacing = 0.9f;
constexpr float kRowGap = 3.0f;
constexpr float kFloorTop = 0.0f;

struct Body
{
    bool sphere;
    Vec3 base;
    Vec3 degrees; // boxes only
    float phase;
};

std::vector<Body> MakeBodies()
{
    std::mt19937 rng(2023);
    std::uniform_real_distribution<float> turn(-180, 180), phase(0, 6.2831853f);
    std::vector<Body> bodies;
    bodies.reserve(kRows * kPerRow);
    for (int r = 0; r < kRows; ++r)
        for (int i = 0; i < kPerRow; ++i)
        {
            Body b;
            b.sphere = (r + i) % 2 == 0;
            const float height = b.sphere ? kRadius : kBoxHalf;
            b.base = Vec3(float(i) * kSpacing - 45, kFloorTop + height - 0.02f, float(r) * kRowGap - 150);
            if (!b.sphere)
            {
                // One draw per statement: the order of arguments' evaluation is open.
                b.degrees.x = turn(rng);
                b.degrees.y = turn(rng);
                b.degrees.z = turn(rng);
            }
            b.phase = phase(rng);
            bodies.push_back(b);
        }
    return bodies;
}

// A small sway along the row, different per body.
Vec3 PositionAt(const Body& b, int step)
{
    return b.base + Vec3(0.03f * std::sin(b.phase + 0.05f * float(step)), 0, 0);
}

// Hears one object's contact events.
struct ContactListener
{
    EventListener listener;
    unsigned heard = 0;
    void OnEnter(CollisionEnterEvent*) { ++heard; }
    void OnStay(CollisionEvent*) { ++heard; }
    void OnExit(CollisionExitEvent*) { ++heard; }
};

struct EngineScene : OrvaneBench::BenchCollisionWorld
{
    EventListener listener;
    std::vector<Body> bodies = MakeBodies();
    std::vector<GameObject*> objects;
    std::vector<std::unique_ptr<ContactListener>> listeners;
    unsigned finished = 0;
    int step = 0;

    EngineScene(unsigned workers, bool listened)
    {
        listener.Register(&systemEvents, this, &EngineScene::OnFinish);

        AddBox(Place(Vec3(0, kFloorTop - 0.5f, 0)), Vec3(120, 1, 320), true);
        for (const Body& b : bodies)
        {
            GameObject* o = Place(b.base, b.degrees);
            if (b.sphere)
                AddSphere(o, kRadius);
            else
                AddBox(o, Vec3(2, 2, 2) * kBoxHalf);
            objects.push_back(o);
            if (!listened)
                continue;
            auto& heard = *listeners.emplace_back(std::make_unique<ContactListener>());
            heard.listener.Register(o->GetEventManager(), &heard, &ContactListener::OnEnter);
            heard.listener.Register(o->GetEventManager(), &heard, &ContactListener::OnStay);
            heard.listener.Register(o->GetEventManager(), &heard, &ContactListener::OnExit);
        }
        Start(workers);
    }

    void OnFinish(CollisionFinishEvent*) { ++finished; }

    // What the physics step does for its bodies, then one collision step to its end.
    void Step()
    {
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            objects[i]->GetComponent<Transform>()->SetLocalPosition(PositionAt(bodies[i], step));
            collision.ColliderUpdateTask(objects[i]->GetID());
        }
        ++step;
        const unsigned before = finished;
        collision.Update(1.0f / 60.0f);
        while (finished == before)
            systemEvents.Update();
        // The refresh marked every transform edited; the frame's factory pass would take it.
        transformEvents.ClearEvents();
    }
};

struct BulletScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btSphereShape sphere{kRadius};
    btBoxShape box{btVector3(kBoxHalf, kBoxHalf, kBoxHalf)};
    btBoxShape floorShape{btVector3(60, 0.5f, 160)};
    btCollisionObject floor;
    std::vector<Body> bodies = MakeBodies();
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    int step = 0;

    static btTransform Place(const Vec3& at, const Vec3& degrees)
    {
        btQuaternion q;
        const float k = 3.1415927f / 180;
        q.setEulerZYX(degrees.z * k, degrees.y * k, degrees.x * k);
        return btTransform(q, btVector3(at.x, at.y, at.z));
    }

    BulletScene()
    {
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(Place(Vec3(0, kFloorTop - 0.5f, 0), Vec3(0, 0, 0)));
        floor.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        for (const Body& b : bodies)
        {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(b.sphere ? static_cast<btCollisionShape*>(&sphere) : &box);
            o->setWorldTransform(Place(b.base, b.degrees));
            world.addCollisionObject(o.get());
            objects.push_back(std::move(o));
        }
    }
    ~BulletScene()
    {
        for (auto& o : objects)
            world.removeCollisionObject(o.get());
        world.removeCollisionObject(&floor);
    }

    void Step()
    {
        for (std::size_t i = 0; i < objects.size(); ++i)
            objects[i]->getWorldTransform().setOrigin(
                [](const Vec3& v) { return btVector3(v.x, v.y, v.z); }(PositionAt(bodies[i], step)));
        ++step;
        world.performDiscreteCollisionDetection();
    }

    unsigned Contacts()
    {
        unsigned touching = 0;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
            touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
        return touching;
    }
};

void BM_EngineCollisionStep(benchmark::State& state)
{
    EngineScene scene(static_cast<unsigned>(state.range(0)), state.range(1) != 0);
    scene.Step();
    for (auto _ : state)
        scene.Step();
    state.counters["contacts"] = static_cast<double>(scene.collision.GetFrameCollisions()->size());
    state.counters["pairs"] = static_cast<double>(scene.collision.GetCollisionPairs().mResults.size());
    state.SetItemsProcessed(state.iterations() * kRows * kPerRow);
}
BENCHMARK(BM_EngineCollisionStep)
    ->ArgNames({"workers", "listened"})
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BulletCollisionStep(benchmark::State& state)
{
    BulletScene scene;
    scene.Step();
    for (auto _ : state)
        scene.Step();
    state.counters["contacts"] = static_cast<double>(scene.Contacts());
    state.counters["pairs"] = static_cast<double>(scene.broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    state.SetItemsProcessed(state.iterations() * kRows * kPerRow);
}
BENCHMARK(BM_BulletCollisionStep)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_MAIN();
