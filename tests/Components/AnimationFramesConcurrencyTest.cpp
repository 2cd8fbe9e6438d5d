// Animations in a played engine: their tasks run on the workers while, in the same frames,
// the objects' own handlers restart clips, rebind the model and swap a child's mesh.
#include "Components/Animation.h"
#include "Components/Camera.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Core/Orvane.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/ResourceManager.h"

#include "Components/AnimationTestSupport.h"
#include "Support/EngineHost.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Carries no data; its type alone brings it to OnPoke.
class Poke : public Event
{
};

// Each poke, delivered on the animated object's own queue, changes what its task reads.
struct Meddler
{
    // The pointers are borrowed from the engine, while record is the meddler's own copy of a saved
    // state.
    Animation* animation = nullptr;
    MeshRenderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    Model* model = nullptr;
    json record;
    unsigned pokes = 0;
    EventListener listener;

    // The changes repeat with periods 2, 3 and 5, so all their combinations come round within 30
    // pokes and the 60 frames go through them twice. Poke 15, for example, plays Walk, blends Idle
    // with weight 0.5 at the knee, takes the mesh away and reloads the record.
    void OnPoke(Poke*)
    {
        ++pokes;
        const bool odd = pokes % 2 == 1;
        animation->PlayAnimation(odd ? "Walk" : "Idle", 0, 0, 0, true);
        animation->BlendAnimation(odd ? "Idle" : "Walk", 0, 0, 0, true);
        animation->SetBlendWeight("Knee", odd ? 0.5f : 0.25f);
        renderer->SetMesh(pokes % 3 == 0 ? nullptr : mesh);
        if (pokes % 5 == 0)
            animation->Deserialize(record);
        // Queued rather than called, so the response to the model comes from the object's queue
        // and not from inside this handler.
        animation->GetOwner()->GetEventManager()->QueueEvent<ResourceReadyEvent>(model);
    }
};

class AnimationFramesConcurrency : public ::testing::TestWithParam<BuildKind>
{
protected:
    // Set before the test body starts the engine and restored after the engine is gone, since the
    // body's locals are destroyed before the fixture.
    ScopedBuildKind m_kind{GetParam()};
};
}

TEST_P(AnimationFramesConcurrency, TasksNeverMeetTheMainThreadsChanges)
{
    EngineHost host;
    ASSERT_TRUE(host.Start()) << "no display";
    Orvane& engine = *host.engine;
    // Leaves a frame a budget of one microsecond, so the frame limiter hardly holds the test up.
    engine.GetFRC().SetFrameRate(1000000);
    engine.StartGame();
    host.Ticks(1);

    const auto file = WriteClipModel(host.Work() / "Assets");
    ASSERT_FALSE(file.empty());
    ResourceManager& resources = engine.GetResourceManager();
    resources.LoadAsync<Model>(file.string());
    // The load is asynchronous, so frames are played until the mesh is listed, and only then is
    // the model looked up.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetResource<Mesh>("FloorCol") != nullptr; }));
    Model* model = resources.GetResource<Model>("Knight.fbx");
    ASSERT_NE(model, nullptr);

    GameObjectFactory& factory = engine.GetGameObjectFactory();
    auto make = [&](const char* name, GameObject* parent) {
        GameObject* o = factory.CreateGameObject(GFactory::kAnyIndex);
        o->SetName(name);
        if (parent)
            parent->GetComponent<Transform>()->AddChild(
                OERef<Transform>(o->GetComponent<Transform>()->GetComponentID()));
        return o;
    };
    make("Eye", nullptr)->AddComponent<Camera>();
    const int kObjects = 6;
    // Given its full size at once and never grown: each listener registers the address of its
    // element, which a reallocation would leave dangling.
    std::vector<Meddler> meddlers(kObjects);
    for (int i = 0; i < kObjects; ++i)
    {
        GameObject* root = make("Knight", nullptr);
        root->GetComponent<Transform>()->SetLocalPosition(Vec3(float(i), 0, 10));
        GameObject* body = make("Body", root);
        make("FloorCol", root)->AddComponent<MeshRenderer>();
        body->AddComponent<MeshRenderer>();
        root->AddComponent<Animation>();
        Meddler& m = meddlers[static_cast<std::size_t>(i)];
        m.animation = root->GetComponent<Animation>();
        m.renderer = body->GetComponent<MeshRenderer>();
        m.mesh = resources.GetResource<Mesh>("Body");
        m.model = model;
        m.renderer->SetMesh(m.mesh);
        m.animation->SetAnimationModel(model);
        m.animation->PlayAnimation("Walk", 0, 0, 0, true);
        // Taken once the model is set and Walk is looping, so each later Deserialize brings back a
        // playing state.
        m.record = m.animation->Serialize();
        m.listener.Register(root->GetEventManager(), &m, &Meddler::OnPoke);
    }

    // One baseline serves all six objects, because no frame has run since they were made.
    const unsigned before = meddlers[0].animation->GetUpdateCount();
    const int kFrames = 60;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // One poke per object is queued ahead of each frame, so the poke count must end equal to
        // the number of frames.
        for (Meddler& m : meddlers)
            m.animation->GetOwner()->GetEventManager()->QueueEvent<Poke>();
        engine.RunEngine();
    }
    for (Meddler& m : meddlers)
    {
        EXPECT_EQ(m.pokes, static_cast<unsigned>(kFrames));
        EXPECT_EQ(m.animation->GetUpdateCount() - before, static_cast<unsigned>(kFrames)) << "one task a frame";
        // Unregisters while the meddler still exists; meddlers is destroyed before host and its
        // event managers.
        m.listener.Clear();
    }
    // Poke 60 is a multiple of 2, 3 and 5: it started Idle, then reloaded the record taken while
    // Walk was looping, and the animation must still be playing after that.
    EXPECT_TRUE(meddlers[0].animation->IsPlaying());
}

// Runs the whole test once for each build kind, with a readable suffix in place of the parameter's
// index.
INSTANTIATE_TEST_SUITE_P(Builds, AnimationFramesConcurrency,
                         testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         [](const testing::TestParamInfo<BuildKind>& info) {
                             return info.param == BuildKind::GameProgram ? "Game" : "Library";
                         });
