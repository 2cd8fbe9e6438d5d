// Emitters updated by the real scheduler's workers frame after frame, with scripts' changes
// landing between the merge of the lists and the drawing.
#include "Components/Camera.h"
#include "Components/ParticleEmitter.h"
#include "System/Event/EventListener.h"
#include "System/Graphics/ParticleSystem.h"

#include "Support/SceneHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// At the frame's third game sync event (particles, trails and audio have all reported, so
// the lists are merged and no emitter task runs) and before the frame draws: reloads one
// emitter and resizes another, as a script may.
struct Meddler
{
    std::vector<ParticleEmitter*> emitters;
    unsigned syncs = 0, frames = 0;
    std::size_t listed = 0;
    ParticleSystem* particles = nullptr;
    EventListener listener;

    void OnGameSync(GameSyncEvent*)
    {
        if (++syncs % 3 != 0)
            return;
        ++frames;
        for (const auto& [camera, list] : particles->GetAdditiveLists())
            listed += list.size();
        ParticleEmitter* reloaded = emitters[frames % emitters.size()];
        reloaded->Deserialize(reloaded->Serialize());
        emitters[(frames + 7) % emitters.size()]->SetMaxParticles(frames % 2 ? 300 : 500);
    }
};

TEST(ParticleSystemConcurrency, ManyFramesOnTheWorkersWithReloadsBetweenTheMergeAndTheDraw)
{
    SceneHost host;
    ASSERT_TRUE(host.Begin());
    Orvane& engine = *host.engine;
    ASSERT_GE(engine.GetScheduler().GetNumOfThreads(), 2u);
    engine.StartGame();
    host.CameraAt("Eye", Vec3(0, 0, -30));

    Meddler meddler;
    meddler.particles = engine.GetSystem<ParticleSystem>();
    for (int i = 0; i < 20; ++i)
    {
        ParticleEmitter* emitter = host.Add<ParticleEmitter>(host.Object("Fountain", Vec3(float(i % 5) * 3, 0, float(i / 5) * 3)));
        emitter->SetEmissionRate(2000.0f);
        emitter->SetMinLifetime(0.2f);
        emitter->SetMaxLifetime(0.5f);
        emitter->SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(i % 3));
        emitter->SetBoxSize(Vec3(1, 1, 1));
        emitter->SetSize(0.1f);
        meddler.emitters.push_back(emitter);
    }
    meddler.listener.Register(&engine.GetSystemEventManager(), &meddler, &Meddler::OnGameSync);

    constexpr unsigned kFrames = 30;
    const unsigned before = meddler.particles->GetUpdateCount();
    for (unsigned i = 0; i < kFrames; ++i)
        engine.RunEngine();
    EXPECT_EQ(meddler.particles->GetUpdateCount() - before, kFrames);
    EXPECT_EQ(meddler.syncs, 3 * kFrames);
    EXPECT_GT(meddler.listed, 0u);
    EXPECT_GT(meddler.particles->GetDrawCount(), 0u);
    engine.StopGame();
}
}
