// The asynchronous level load reads mesh renderers on its own thread while the main thread
// goes on delivering the system's events: nothing the loader does may touch the live
// managers.
#include "Components/MeshRenderer.h"

#include "Components/Mesh.h"
#include "System/Graphics/Model.h"

#include "Support/CollisionWorld.h"
#include "Support/RendererWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class MeshRendererConcurrency : public RendererWorld
{
};
}

TEST_F(MeshRendererConcurrency, TheLoaderThreadLeavesTheLiveManagersAlone)
{
    AddMaterial("default.mat");
    // "Blue.mat" is never added, so the even renderers still wait for it at the end while the odd
    // ones find "Red.mat".
    AddMaterial("Red.mat");
    constexpr int kRenderers = 100;
    for (int i = 0; i < kRenderers; ++i)
    {
        GameObject* object = Make("r" + std::to_string(i));
        object->AddComponent<MeshRenderer>();
        object->GetComponent<MeshRenderer>()->Deserialize(
            json{{"ModelName", "Body"}, {"MaterialName", i % 2 ? "Red.mat" : "Blue.mat"}});
    }
    const json section = json::parse(Saved());

    std::atomic<bool> read{false};
    std::thread loader([&] {
        factory.DeserializeAsync(section);
        read = true;
    });
    Model model;
    unsigned deliveries = 0;
    // At least ten rounds run even if the loader finishes first, so the main thread's side is
    // exercised in every run.
    while (!read || deliveries < 10)
    {
        // Live renderers answer this event by dropping their mesh, so a loader that subscribed its
        // own renderers would change the listeners during a delivery.
        systemEvents.QueueEvent<ResourceUnloadEvent<Model>>(&model);
        systemEvents.Update();
        resources.SynchronizeData();
        ++deliveries;
    }
    // The swap may start only when the loader has finished writing.
    loader.join();
    factory.SwapBuffer();

    auto body = MakeMesh("Body", {});
    for (int i = 0; i < kRenderers; ++i)
    {
        MeshRenderer* renderer = factory.GetGameObjectByName("r" + std::to_string(i))->GetComponent<MeshRenderer>();
        Announce(renderer->GetOwner(), body.get());
        ASSERT_EQ(renderer->GetMesh(), body.get()) << i;
        // The mesh's name is gone from the list after one announcement, which leaves the material
        // alone.
        EXPECT_EQ(Pending(*renderer), i % 2 ? Lines{} : Lines{"Blue.mat"}) << i;
    }
    // The swapped-in renderers must hear the system as well: one event takes the mesh from all
    // hundred.
    systemEvents.QueueEvent<ResourceUnloadEvent<Model>>(&model);
    systemEvents.Update();
    for (int i = 0; i < kRenderers; ++i)
        EXPECT_EQ(factory.GetGameObjectByName("r" + std::to_string(i))->GetComponent<MeshRenderer>()->GetMesh(),
                  nullptr);
}
