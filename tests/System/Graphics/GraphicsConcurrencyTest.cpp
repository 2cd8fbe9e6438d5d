// The update task refreshes the culling boxes on a worker while the main thread's handlers
// file, move and drop renderers: both go through one lock.
#include "System/Graphics/Graphics.h"

#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "System/Graphics/Model.h"

#include "Support/FactoryFixture.h"
#include "Support/GraphicsInternals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

// Pits a worker thread that keeps calling Graphics::Update against a main thread that makes 3000
// random changes through events, static flags and EditorUpdate. Beside the real trees the test
// keeps its own set of the IDs that should be filed, updated with each change. Once the worker has
// joined, that set is split by static flag and compared with the leaves of both trees.
TEST(GraphicsConcurrency, HandlersAndTheUpdateTaskShareTheTreesUnderOneLock)
{
    World world;
    Graphics graphics;
    graphics.SetGameObjectFactory(&world.factory);
    graphics.SetSystemEventManager(&world.systemEvents);
    world.factory.SetGraphicsSystem(&graphics);
    graphics.InitializeSystem();
    Model model;
    Mesh mesh(model, "Crate", {}, {}, {}, {}, {}, {}, Mat4x4(), AABB(Vec3(0, 0, 0), Vec3(10, 10, 10)));

    // Every renderer exists before the worker starts: only the trees and maps change.
    std::vector<MeshRenderer*> renderers;
    for (int i = 0; i < 200; ++i)
    {
        GameObject* object = world.Create();
        TransformOf(object).SetLocalPosition(Vec3(static_cast<float>(i), 0, 0));
        TransformOf(object).ForceUpdate();
        object->AddComponent<MeshRenderer>();
        MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
        renderer->SetMesh(&mesh);
        renderers.push_back(renderer);
    }
    world.systemEvents.Update();

    std::atomic<bool> stop{false};
    std::atomic<unsigned> refreshes{0};
    std::thread worker([&] {
        while (!stop.load())
        {
            graphics.Update(0.016f);
            refreshes.fetch_add(1);
        }
    });
    // The fixed seed repeats the same changes in every run; only their interleaving with the
    // worker varies.
    std::mt19937 random(7);
    std::set<unsigned> filed;
    for (MeshRenderer* r : renderers)
        filed.insert(r->GetComponentID());
    for (int step = 0; step < 3000; ++step)
    {
        MeshRenderer* r = renderers[random() % renderers.size()];
        const unsigned id = r->GetComponentID();
        const unsigned owner = r->GetOwner()->GetID();
        switch (random() % 5)
        {
        case 0:
            // Only the event is sent. The renderer itself stays usable, so a later created event
            // can file the same ID again.
            world.systemEvents.QueueEvent<ComponentDestroyedEvent<MeshRenderer>>(OERef<MeshRenderer>(id), owner);
            filed.erase(id);
            break;
        case 1:
            world.systemEvents.QueueEvent<ComponentCreatedEvent<MeshRenderer>>(OERef<MeshRenderer>(id), owner);
            filed.insert(id);
            break;
        case 2:
            // A flip files the renderer under its new flag even if it had been dropped before, so
            // the ID joins the set either way.
            r->SetStatic(!r->GetIfStatic());
            filed.insert(id);
            break;
        case 3:
            // 30 of the 3000 steps pass this test and about a fifth of those draw this case, so
            // roughly six level loads happen.
            if (step % 100 == 0)
            {
                world.systemEvents.QueueEvent<LevelLoadedEvent>();
                for (MeshRenderer* all : renderers)
                    filed.insert(all->GetComponentID());
            }
            break;
        default:
            graphics.EditorUpdate(0.016f);
            break;
        }
        world.systemEvents.Update();
    }
    // Let the worker overlap the last changes, then stop it.
    while (refreshes.load() < 10)
        std::this_thread::yield();
    // The worker tests the flag before each pass, so a running pass still finishes. The join has
    // to come before the trees are read below.
    stop.store(true);
    worker.join();

    // Each filed renderer sits in exactly the tree its flag names, once.
    std::vector<unsigned> expectedStatic, expectedDynamic;
    for (MeshRenderer* r : renderers)
        if (filed.count(r->GetComponentID()))
            (r->GetIfStatic() ? expectedStatic : expectedDynamic).push_back(r->GetComponentID());
    for (bool inStatic : {false, true})
    {
        // Sorting removes the tree's own order from the comparison, while a renderer filed twice
        // still shows as an extra ID.
        std::vector<unsigned> leaves = Internals::Leaves(graphics, inStatic);
        std::sort(leaves.begin(), leaves.end());
        std::vector<unsigned>& expected = inStatic ? expectedStatic : expectedDynamic;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(leaves, expected) << (inStatic ? "static" : "dynamic");
        EXPECT_EQ(Internals::ProxyCount(graphics, inStatic), expected.size());
    }
    // Locals die in reverse order, the mesh first, so the factory is emptied while the mesh and
    // graphics are still there.
    world.factory.ClearFactory();
}
