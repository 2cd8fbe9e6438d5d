// The script manager's frame against the C loop it stands for: ScriptManager::Update over
// 5,000 components whose one script has a trivial Update(dt, c), beside 5,000 lua_pcalls of
// the same functions with the references and arguments prepared beforehand, in the same
// state; the C++ heap allocations an update makes once warm (none expected); and the full
// collection of a state holding 1,000 object environments. Game build.
#include "Components/ScriptComponent.h"
#include "Core/BuildKind.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Script/ScriptManager.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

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

void BM_ScriptManagerUpdate(benchmark::State& state)
{
    ScriptedScene scene(kComponents);
    for (int i = 0; i < 10; ++i)
        scene.scripts.Update(1.0f / 60.0f);
    const unsigned long long before = OrvaneBench::Allocations();
    for (auto _ : state)
        scene.scripts.Update(1.0f / 60.0f);
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(OrvaneBench::Allocations() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * kComponents);
}
BENCHMARK(BM_ScriptManagerUpdate)->Unit(benchmark::kMicrosecond);

// The same functions and components, called straight from C.
void BM_PreparedPcallLoop(benchmark::State& state)
{
    ScriptedScene scene(kComponents);
    lua_State* L = scene.scripts.GetLuaState();
    std::vector<std::pair<int, int>> calls;
    for (ScriptComponent& component : scene.factory.GetComponentPool<ScriptComponent>())
    {
        if (!component.GetIfAlive())
            continue;
        component.GetCallbacks().begin()->second.entries[ScriptCallbacks::Update].Push(L);
        const int function = luaL_ref(L, LUA_REGISTRYINDEX);
        LuaBind::LuaRef::FromValue(L, &component).Push(L);
        calls.emplace_back(function, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    for (auto _ : state)
        for (const auto& [function, component] : calls)
        {
            lua_rawgeti(L, LUA_REGISTRYINDEX, function);
            lua_pushnumber(L, 1.0 / 60.0);
            lua_rawgeti(L, LUA_REGISTRYINDEX, component);
            if (lua_pcall(L, 2, 0, 0) != LUA_OK)
                lua_pop(L, 1);
        }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * kComponents);
}
BENCHMARK(BM_PreparedPcallLoop)->Unit(benchmark::kMicrosecond);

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
