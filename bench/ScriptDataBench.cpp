// Script data at the speed of what it stands beside, each pair timed alternately in the
// same iterations so that the load of a shared machine weighs on both alike:
// - the level-start scan of exposed variables, 500 objects x 3 scripts x 20 declarations,
//   against reading the same files line by line with std::getline; once over variables a
//   level loaded (kept as they are: the start of play) and once over empty ones (the first
//   scan of new components, every default converted);
// - ActionSystem::Update over 10,000 components holding three unfinished delays each,
//   against updating the same actions from one flat vector.
// Game build: scripts are read from "Scripts\" in a temporary working directory.
#include "Components/ActionControl.h"
#include "Components/ScriptComponent.h"
#include "Core/BuildKind.h"
#include "System/Action/ActionDelay.h"
#include "System/Action/ActionSystem.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Script/ScriptManager.h"

#include "AlternateTiming.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace OrvaneEngine;

// A working directory of its own, removed with it.
class WorkFolder
{
public:
    WorkFolder()
    {
        std::random_device seed;
        m_folder = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(m_folder / "Scripts");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }
    ~WorkFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_previous;
};

// Twenty declarations of every kind at the top of a script, then its code.
std::string ScriptText(int script)
{
    static const char* const kValues[] = {"5", "2.5", "\"text\"", "true", "false", "Math.Vec3(1, 2, 3)", "GameObject",
                                          "Material", "Mesh -- model", "Texture", "12 -- a count", "0.25"};
    std::string text = "-- script " + std::to_string(script) + "\n";
    for (int i = 0; i < 20; ++i)
        text += "--[[Public]] value" + std::to_string(i) + " = " + kValues[(i + script) % 12] + "\n";
    text += "\nlocal state = 0\n";
    for (int i = 0; i < 8; ++i)
        text += "function Step" + std::to_string(i) + "(dt)\n    state = state + dt * " + std::to_string(i) +
                "\n    return state\nend\n";
    return text;
}

constexpr int kScanObjects = 500;
constexpr int kScripts = 3;

struct ScanScene
{
    ScanScene()
    {
        SetBuildKind(BuildKind::GameProgram);
        for (int i = 0; i < kScripts; ++i)
        {
            names.push_back("Script" + std::to_string(i) + ".lua");
            std::ofstream("Scripts/" + names.back(), std::ios::binary) << ScriptText(i);
        }
        factory.SetSystemEventManager(&events);
        factory.SetScriptManager(&scripts);
        factory.MakeFactories();
        for (int i = 0; i < kScanObjects; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            object->AddComponent<ScriptComponent>();
            components.push_back(object->GetComponent<ScriptComponent>());
        }
    }
    ~ScanScene() { factory.ClearFactory(); }

    void Scan()
    {
        for (ScriptComponent* component : components)
            for (const std::string& name : names)
                component->ReadExposeVariables(name);
    }
    // The same files, line by line.
    std::size_t GetLines() const
    {
        std::size_t characters = 0;
        std::string line;
        for (std::size_t i = 0; i < components.size(); ++i)
            for (const std::string& name : names)
            {
                std::ifstream file("Scripts/" + name);
                while (std::getline(file, line))
                    characters += line.size();
            }
        return characters;
    }

    WorkFolder work;
    EventManager events;
    GameObjectFactory factory;
    ScriptManager scripts;
    std::vector<std::string> names;
    std::vector<ScriptComponent*> components;
};

void BM_ScanAgainstGetline(benchmark::State& state)
{
    const bool fresh = state.range(0) != 0;
    ScanScene scene;
    scene.Scan();
    const auto scan = [&] {
        if (fresh)
        {
            state.PauseTiming();
            for (ScriptComponent* component : scene.components)
                component->Deserialize(json::object());
            state.ResumeTiming();
        }
        scene.Scan();
    };
    TimeAlternately(state, "scan", scan, "getline", [&] { benchmark::DoNotOptimize(scene.GetLines()); }, 1e3, "ms");
    state.SetLabel(fresh ? "first scan" : "loaded variables");
}
BENCHMARK(BM_ScanAgainstGetline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kActionObjects = 10000;

struct ActionScene
{
    ActionScene()
    {
        SetBuildKind(BuildKind::GameProgram);
        factory.SetSystemEventManager(&events);
        system.SetGameObjectFactory(&factory);
        system.SetSystemEventManager(&events);
        system.SetupFunctionLibrary();
        factory.SetActionSystem(&system);
        factory.MakeFactories();
        system.InitializeSystem();
        for (int i = 0; i < kActionObjects; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            object->AddComponent<ActionControl>();
            ActionControl& control = *object->GetComponent<ActionControl>();
            for (int a = 0; a < 3; ++a)
            {
                auto* delay = new ActionDelay(1e30f);
                control.AddAction(delay);
                flat.push_back(delay);
            }
        }
    }
    ~ActionScene() { factory.ClearFactory(); }

    EventManager events;
    GameObjectFactory factory;
    ActionSystem system;
    std::vector<ActionBase*> flat;
};

// The same virtual call the engine makes on every action: the compiler, seeing only delays
// here, would otherwise guess their type and inline their update, which the engine's walk,
// compiled without them in sight, cannot.
#if defined(__GNUC__) && !defined(__clang__)
#define ORVANE_NO_GUESSED_TYPES [[gnu::noinline, gnu::optimize("no-devirtualize-speculatively")]]
#else
#define ORVANE_NO_GUESSED_TYPES
#endif
ORVANE_NO_GUESSED_TYPES bool UpdateFlat(const std::vector<ActionBase*>& flat, float dt)
{
    bool finished = false;
    for (ActionBase* action : flat)
        finished |= action->Update(dt);
    return finished;
}

void BM_ActionUpdateAgainstFlatVector(benchmark::State& state)
{
    ActionScene scene;
    const float dt = 1.0f / 60.0f;
    TimeAlternately(
        state, "system",
        [&] {
            scene.system.Update(dt);
            scene.events.Update();
        },
        "flat", [&] { benchmark::DoNotOptimize(UpdateFlat(scene.flat, dt)); }, 1e6, "us");
}
BENCHMARK(BM_ActionUpdateAgainstFlatVector)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
