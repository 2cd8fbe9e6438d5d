// Frame passes and level load/save of the game-object factory. Loading a level (the engine's
// checked parse and the section) should stay within 1.5 parses of its JSON; BM_ParseLevelJson
// measures the library's parse alone.
#include "Components/Transform.h"
#include "Core/JsonFile.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace OrvaneEngine;

namespace
{
struct Scene
{
    EventManager systemEvents;
    EventManager transformEvents;
    GameObjectFactory factory;

    explicit Scene(int objects)
    {
        factory.MakeFactories();
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        // Chains of four: a root and three descendants.
        GameObject* parent = nullptr;
        for (int i = 0; i < objects; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            object->GetComponent<Transform>()->SetLocalPosition(Vec3(float(i), 0, 0));
            if (i % 4 != 0)
                parent->GetComponent<Transform>()->AddChild(
                    OERef<Transform>(object->GetComponent<Transform>()->GetComponentID()));
            parent = object;
        }
        systemEvents.ClearEvents();
        transformEvents.ClearEvents();
    }
    ~Scene() { factory.ClearFactory(); }
};

void BM_FramePasses(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    // The first frame rebuilds every new transform and announces every edit: warm up past it,
    // so that the figure is the steady per-frame cost at any iteration count.
    scene.factory.DestroyUpdate();
    scene.factory.Update();
    scene.transformEvents.ClearEvents();
    for (auto _ : state)
    {
        scene.factory.DestroyUpdate();
        scene.factory.Update();
        scene.transformEvents.ClearEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FramePasses)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

std::string SavedLevel(int objects)
{
    Scene scene(objects);
    json level;
    scene.factory.Serialize(level["GameObjectFactory"]);
    return level.dump(kJsonIndent);
}

void BM_SaveLevel(benchmark::State& state)
{
    Scene scene(10000);
    for (auto _ : state)
    {
        json level;
        scene.factory.Serialize(level["GameObjectFactory"]);
        benchmark::DoNotOptimize(level.dump(kJsonIndent));
    }
}
BENCHMARK(BM_SaveLevel)->Unit(benchmark::kMillisecond);

void BM_ParseLevelJson(benchmark::State& state)
{
    const std::string text = SavedLevel(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ParseLevelJson)->Unit(benchmark::kMillisecond);

// Parse and load, as the level code does it: the engine's checked parse, then the section.
void BM_LoadLevel(benchmark::State& state)
{
    const std::string text = SavedLevel(10000);
    Scene scene(0);
    for (auto _ : state)
    {
        json level;
        std::string error;
        if (!ParseJson(text, level, error))
            state.SkipWithError(error.c_str());
        scene.factory.Deserialize(level["GameObjectFactory"]);
        scene.factory.PostDeserialize();
    }
}
BENCHMARK(BM_LoadLevel)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
