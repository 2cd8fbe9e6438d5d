// A script component read on the loader thread of an asynchronous level load while the
// main thread finishes resources and announces them.
#include "Components/ScriptComponent.h"
#include "System/Graphics/Material.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptManager.h"

#include "Support/FactoryFixture.h"
#include "Support/ResourceHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
std::string MaterialPath(int i)
{
    return "Assets\\m" + std::to_string(i) + ".mat";
}

TEST(ScriptSettingsConcurrency, TheLoaderWaitsForResourcesTheMainThreadAnnounces)
{
    constexpr int kObjects = 200;
    World world;
    ScriptManager scripts;
    ResourceHarness resources;
    scripts.SetResouceManager(&resources.manager);
    scripts.SetGameObjectFactory(&world.factory);
    world.factory.SetScriptManager(&scripts);
    world.factory.SetResourceManager(&resources.manager);

    // The level: each object's script names a material and the object before it. A level
    // names its resources as the manager keeps them, by file name.
    std::deque<Material> names;
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject* object = world.Create();
        object->AddComponent<ScriptComponent>();
        ScriptComponent& script = *object->GetComponent<ScriptComponent>();
        script.GetScripts().push_back("A.lua");
        auto& variables = script.GetExposedVariables()["A.lua"];
        Material& named = names.emplace_back();
        named.SetName(Resource::FileName(MaterialPath(i)));
        variables.emplace("look", ExposeVariable(&named));
        variables.emplace("previous", ExposeVariable(OGameObjectHandler(world.factory.GetGameObject(i == 0 ? 0 : i - 1))));
    }
    json section;
    world.factory.Serialize(section);

    // Half the materials are in before the load starts, most of the rest arrive during it,
    // and the last ones only once the level is swapped in: the swap keeps the waits of the
    // objects it brings in.
    for (int i = 0; i < kObjects / 2; ++i)
        resources.manager.LoadAsync<Material>(MaterialPath(i));
    ASSERT_TRUE(resources.SyncAll());
    std::atomic<bool> read{false};
    std::thread thread([&] {
        world.factory.DeserializeAsync(section, "Levels\\async.lvl");
        read.store(true);
    });
    constexpr int kAfterSwap = kObjects - 10;
    for (int i = kObjects / 2; i < kAfterSwap; ++i)
        resources.manager.LoadAsync<Material>(MaterialPath(i));
    while (!read.load())
    {
        resources.manager.SynchronizeData();
        world.factory.Update();
        world.systemEvents.Update();
    }
    thread.join();
    world.factory.SwapBuffer();
    world.factory.PostDeserialize();
    for (int i = kAfterSwap; i < kObjects; ++i)
        resources.manager.LoadAsync<Material>(MaterialPath(i));
    ASSERT_TRUE(resources.SyncAll());
    world.factory.Update();

    for (int i = 0; i < kObjects; ++i)
    {
        SCOPED_TRACE(i);
        ScriptComponent* script = world.factory.GetGameObject(i)->GetComponent<ScriptComponent>();
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->GetPendingResourceVariables().empty());
        const ExposeVariableMap& variables = script->GetExposedVariables().at("A.lua");
        ASSERT_EQ(variables.count("look"), 1u);
        Material* material = *variables.at("look").Get<Material*>();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetName(), "m" + std::to_string(i) + ".mat");
        EXPECT_EQ(material->GetReferenceCount(), 1);
        const OGameObjectHandler& previous = *variables.at("previous").Get<OGameObjectHandler>();
        EXPECT_TRUE(previous.IsValid());
        EXPECT_EQ(previous.GetObject(), world.factory.GetGameObject(i == 0 ? 0 : i - 1));
    }
    world.factory.ClearFactory();
}
}
