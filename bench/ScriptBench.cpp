// The script manager's frame against the C loop it stands for: ScriptManager::Update over
// 5,000 components whose one script has a trivial Update(dt, c), beside 5,000 lua_pcalls of
// the same functions with the references and arguments prepared beforehand, in the same
// state and the same iterations; the C++ heap allocations an update makes once warm (none
// expected); and the full collection of a state holding 1,000 object environments. Game build.
#include "Components/ScriptComponent.h"
#include "Core/BuildKind.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Script/ScriptManager.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace
{
using namespace OrvaneEngine;

// A scene of scripted objects in a temporary working directory, removed with it.
class ScriptedScene
{
public:
    explicit ScriptedScene(unsigned objects)
    {
        SetBuildKind(BuildKind::GameProgram);
        std::random_device seed;
        m_folder = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(m_folder / "Scripts");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
        std::ofstream("Scripts/Trivial.lua") << "function Update(dt, c) end\n";

        factory.MakeFactories();
        factory.SetSystemEventManager(&events);
        factory.SetScriptManager(&scripts);
        scripts.SetGameObjectFactory(&factory);
        scripts.InitializeSystem();
        for (unsigned i = 0; i < objects; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            object->AddComponent<ScriptComponent>();
            object->GetComponent<ScriptComponent>()->GetScripts().push_back("Trivial.lua");
        }
        scripts.InitializeScripts();
        scripts.PostInitializeScripts();
    }
    ~ScriptedScene()
    {
        factory.ClearFactory();
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    EventManager events;
    GameObjectFactory factory;
    ScriptManager scripts;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
};

constexpr unsigned kComponents = 5000;

// The same functions and components, called straight from C with prepared references.
class PreparedCalls
{
public:
    explicit PreparedCalls(ScriptedScene& scene) : L(scene.scripts.GetLuaState())
    {
        for (ScriptComponent& component : scene.factory.GetComponentPool<ScriptComponent>())
        {
            if (!component.GetIfAlive())
                continue;
            component.GetCallbacks().begin()->second.entries[ScriptCallbacks::Update].Push(L);
            const int function = luaL_ref(L, LUA_REGISTRYINDEX);
            LuaBind::LuaRef::FromValue(L, &component).Push(L);
            m_calls.emplace_back(function, luaL_ref(L, LUA_REGISTRYINDEX));
        }
    }

    void Run(float dt) const
    {
        for (const auto& [function, component] : m_calls)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_pushnumber(L, dt);
            lua_rawgeti(L, LUA_REGISTRYINDEX, component);
            if (lua_pcall(L, 2, 0, 0) != LUA_OK)
                lua_pop(L, 1);
        }
    }

private:
    lua_State* L;
    std::vector<std::pair<int, int>> m_calls;
};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Both, alternately in every iteration, so that the load of a shared machine weighs on the
// two alike: the counters give each one's time per frame and their ratio.
void BM_UpdateAgainstPreparedPcalls(benchmark::State& state)
{
    ScriptedScene scene(kComponents);
    const PreparedCalls calls(scene);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 10; ++i)
        scene.scripts.Update(dt);
    double manager = 0, loop = 0;
    unsigned long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = BenchAllocations::Now();
        const auto start = std::chrono::steady_clock::now();
        scene.scripts.Update(dt);
        const auto middle = std::chrono::steady_clock::now();
        allocations += BenchAllocations::Now() - before;
        calls.Run(dt);
        const auto end = std::chrono::steady_clock::now();
        manager += Seconds(middle - start);
        loop += Seconds(end - middle);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["manager us"] = manager / frames * 1e6;
    state.counters["C loop us"] = loop / frames * 1e6;
    state.counters["ratio"] = manager / loop;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
}
BENCHMARK(BM_UpdateAgainstPreparedPcalls)->Unit(benchmark::kMicrosecond);

void BM_FullCollection(benchmark::State& state)
{
    ScriptedScene scene(1000);
    for (auto _ : state)
        scene.scripts.CollectGarbage();
    state.counters["Lua KB"] = lua_gc(scene.scripts.GetLuaState(), LUA_GCCOUNT, 0);
}
BENCHMARK(BM_FullCollection)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
