#include "Components/Transform.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr unsigned kDepth = 10;

// Objects in chains of ten, each link a little off its parent.
struct Scene
{
    EventManager systemEvents;
    EventManager transformEvents;
    GameObjectFactory factory;
    std::vector<Transform*> roots;

    explicit Scene(unsigned objects)
    {
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.MakeFactories();
        Transform* parent = nullptr;
        for (unsigned i = 0; i < objects; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            Transform* t = object->GetComponent<Transform>();
            t->SetLocalPosition(1, 0.5f, 0);
            t->SetLocalRotation(Vec3(5, 10, 15));
            if (i % kDepth == 0)
                roots.push_back(t);
            else
                parent->ForceChild(OERef<Transform>(t->GetComponentID()));
            parent = t;
        }
        systemEvents.ClearEvents();
        RebuildDirty();
    }

    // The frame's transform pass: every live, enabled, dirty transform of an enabled object.
    // The dirty flag is tested first: it is in the transform, the owner's flag is not.
    void RebuildDirty()
    {
        Factory<Transform>& pool = factory.GetComponentPool<Transform>();
        for (auto it = pool.begin(); it != pool.end(); ++it)
            if (it->GetIfDirty() && it->GetIfEnabled())
                it->UpdateMatrix();
    }
};

void BM_RebuildEveryRootDirty(benchmark::State& state)
{
    Scene scene(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        for (Transform* root : scene.roots)
            root->SetLocalPosition(root->GetLocalPosition());
        scene.RebuildDirty();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RebuildNothingDirty(benchmark::State& state)
{
    Scene scene(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
    {
        scene.RebuildDirty();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Resolving the last object and the last transform must cost the same at any pool size.
void BM_ResolveReferences(benchmark::State& state)
{
    Scene scene(static_cast<unsigned>(state.range(0)));
    const OEGORef object(static_cast<unsigned>(state.range(0) - 1));
    const OERef<Transform> transform(static_cast<unsigned>(state.range(0) - 1));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(object.Get());
        benchmark::DoNotOptimize(transform.Get());
    }
}
}

BENCHMARK(BM_RebuildEveryRootDirty)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RebuildNothingDirty)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResolveReferences)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
