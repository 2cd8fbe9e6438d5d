/*
 * Runs the particle system without a window loop: the tests step its update and the event passes
 * by hand, then look at the particles and the per-camera lists. In a frame, enabled emitters are
 * updated in page tasks that each send a report, and the last report leads to the sync event the
 * engine's frame waits on. The tests check that this chain completes with no emitters, many or a
 * throwing one, and how distance, build kind and disabling change what is born and listed.
 */
#include "Support/ParticleWorld.h"
#include "Support/ScopedBuildKind.h"

#include "System/Event/EventListener.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Counts the frame's reports and sync events on the system manager.
struct Reports
{
    unsigned pages = 0, syncs = 0;
    EventListener listener;
    // Both handlers are registered with this object's address, so it has to stay where it is for
    // as long as the manager delivers events.
    explicit Reports(EventManager& manager)
    {
        listener.Register(&manager, this, &Reports::Page);
        listener.Register(&manager, this, &Reports::Sync);
    }
    void Page(PageTaskDoneEvent<ParticleEmitter>*) { ++pages; }
    void Sync(GameSyncEvent*) { ++syncs; }
};

class ParticleSystemTest : public testing::Test, public ParticleWorld
{
protected:
    void FullFrame(float dt)
    {
        particles.Update(dt);
        // The last report queues the sync event, delivered with the next pass.
        systemEvents.Update();
        systemEvents.Update();
    }
    ParticleEmitter* Still(const Vec3& position)
    {
        ParticleEmitter* emitter = Emitter(position);
        emitter->SetVelocityMin(Vec3(0, 0, 0));
        emitter->SetVelocityMax(Vec3(0, 0, 0));
        emitter->SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(9)); // at the origin
        return emitter;
    }
    // Counts over the whole pool, dead slots included, by adding each flag as 0 or 1.
    static std::size_t Live(const ParticleEmitter& emitter)
    {
        std::size_t n = 0;
        for (const Particle& particle : emitter.GetParticles())
            n += particle.alive;
        return n;
    }
};

TEST_F(ParticleSystemTest, EveryFrameGetsOneSyncEventWithNoneAndWithManyEmitters)
{
    Reports reports(systemEvents);
    FullFrame(0.1f);
    // Even without emitters one page goes out; otherwise no report would come and the sync event
    // would never be queued.
    EXPECT_EQ(reports.pages, 1u);
    EXPECT_EQ(reports.syncs, 1u);
    EXPECT_EQ(particles.GetPageCount(), 1u);

    for (int i = 0; i < 5; ++i)
        Still(Vec3(float(i), 0, 0));
    Still(Vec3(9, 0, 0))->SetIfEnabled(false);
    FullFrame(0.1f);
    // The running total is 1 + 5: the disabled sixth emitter gets no page. The system's own page
    // count below covers the last frame only, hence 5.
    EXPECT_EQ(reports.pages, 6u);
    EXPECT_EQ(reports.syncs, 2u);
    EXPECT_EQ(particles.GetPageCount(), 5u);
    EXPECT_EQ(particles.GetUpdateCount(), 2u);
}

TEST_F(ParticleSystemTest, FarEmittersEmitAtTheInverseSquareOfTheNearestCamera)
{
    CameraAt("Eye", Vec3(0, 0, 0));
    ParticleEmitter* near = Still(Vec3(100, 0, 0));
    ParticleEmitter* far = Still(Vec3(150, 0, 0));
    FullFrame(1.0f);
    // At distance 100 the emitter still gives its full 100 births for one second. At 150 the share
    // is 0.444, and the 44.4 births are cut to 44.
    EXPECT_EQ(Live(*near), 100u);
    // 10000 / 22500 of the rate.
    EXPECT_EQ(Live(*far), 44u);
}

TEST_F(ParticleSystemTest, TheEditorCameraMakesNothingEmitInTheLibraryButCountsInTheGame)
{
    for (BuildKind kind : {BuildKind::SharedLibrary, BuildKind::GameProgram})
    {
        ScopedBuildKind scoped(kind);
        CameraAt("_EDITORCAMERA", Vec3(0, 0, 0));
        ParticleEmitter* emitter = Still(Vec3(5, 0, 0));
        emitter->Update(0.1f); // ten live particles
        ASSERT_EQ(Live(*emitter), 10u);
        // Remembered to show that living particles go on ageing under both build kinds; only the
        // ten new births depend on the kind.
        const float age = emitter->GetParticles()[0].age;
        FullFrame(0.1f);
        EXPECT_FLOAT_EQ(emitter->GetParticles()[0].age, age + 0.1f);
        EXPECT_EQ(Live(*emitter), kind == BuildKind::GameProgram ? 20u : 10u);
        // Switches this pass's emitter off, so that it takes no part in the next pass.
        emitter->GetOwner()->SetIfEnabled(false);
    }
}

TEST_F(ParticleSystemTest, DisabledEmittersStayFrozenAndListNothing)
{
    const Camera* camera = CameraAt("Eye", Vec3(0, 0, -10));
    ParticleEmitter* off = Still(Vec3(0, 0, 0));
    ParticleEmitter* ownerOff = Still(Vec3(0, 0, 1));
    for (ParticleEmitter* emitter : {off, ownerOff})
        emitter->Update(0.1f);
    // The two ways of being off: the component itself, and the object that owns it.
    off->SetIfEnabled(false);
    ownerOff->GetOwner()->SetIfEnabled(false);
    FullFrame(0.1f);
    for (ParticleEmitter* emitter : {off, ownerOff})
    {
        EXPECT_EQ(Live(*emitter), 10u);
        // Age 0 is what the births left behind; a single further update would have made it 0.1.
        EXPECT_FLOAT_EQ(emitter->GetParticles()[0].age, 0.0f);
    }
    // A camera may keep its entry in the map, so the lists have to be empty, not absent.
    for (const ParticleSystem::Lists* lists : {&particles.GetAlphaLists(), &particles.GetAdditiveLists()})
        for (const auto& [id, list] : *lists)
            EXPECT_TRUE(list.empty()) << id << " " << camera->GetComponentID();
}

TEST_F(ParticleSystemTest, AdditiveAndAlphaParticlesGoToTheirOwnListsBackToFront)
{
    const Camera* camera = CameraAt("Eye", Vec3(0, 0, -10));
    ParticleEmitter* glow = Still(Vec3(0, 0, 0));
    ParticleEmitter* smoke = Still(Vec3(0, 0, 5));
    smoke->SetAdditiveBlending(false);
    // Particles spread along z by their own velocities.
    for (ParticleEmitter* emitter : {glow, smoke})
    {
        emitter->SetVelocityMin(Vec3(0, 0, -3));
        emitter->SetVelocityMax(Vec3(0, 0, 3));
    }
    for (int i = 0; i < 5; ++i)
        FullFrame(0.1f);
    // Births come after the listing: a frame without births lists them all.
    glow->Stop();
    smoke->Stop();
    FullFrame(0.1f);
    const unsigned id = camera->GetComponentID();
    const auto& additive = particles.GetAdditiveLists().at(id);
    const auto& alpha = particles.GetAlphaLists().at(id);
    EXPECT_EQ(additive.size(), Live(*glow));
    EXPECT_EQ(alpha.size(), Live(*smoke));
    // Compares neighbours, the farther one first; equal depths are allowed. The random z speeds
    // give the particles different depths to sort.
    for (const ParticleSystem::List* list : {&additive, &alpha})
        for (std::size_t i = 1; i < list->size(); ++i)
            ASSERT_GE((*list)[i - 1].depth, (*list)[i].depth);
    // An entry points straight into its emitter's particle array, so the distance from the start
    // is the particle's index and has to be below the pool size.
    for (const ParticleSystem::Entry& entry : additive)
        EXPECT_LT(entry.particle - glow->GetParticles().data(), glow->GetMaxParticles());

    // A level load empties the lists and kills the particles; the settings stay.
    particles.ClearParticles();
    // The camera's list is emptied but stays in the map, or at() would throw.
    EXPECT_TRUE(particles.GetAdditiveLists().at(id).empty());
    EXPECT_EQ(Live(*glow), 0u);
    EXPECT_FALSE(smoke->GetAdditiveBlending());
}

TEST_F(ParticleSystemTest, AThrowingUpdateStillReportsAndNamesItsOwner)
{
    Reports reports(systemEvents);
    // A renderer whose factory has no camera pool: the emitter's update throws.
    GameObjectFactory bare;
    // The throw happens while the emitter's page is being worked on. If it kept the page from
    // reporting, the sync event would not come and the count below would stay 0.
    Graphics lost;
    lost.SetGameObjectFactory(&bare);
    ParticleEmitter* emitter = Still(Vec3(0, 0, 0));
    emitter->GetOwner()->SetName("Torch");
    emitter->SetGraphicsInstance(&lost);
    testing::internal::CaptureStdout();
    FullFrame(0.1f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ParticleSystem: the emitter of object " + std::to_string(emitter->GetOwner()->GetID()) +
                       " \"Torch\" failed its update: "),
              std::string::npos)
        << out;
    EXPECT_EQ(reports.pages, 1u);
    EXPECT_EQ(reports.syncs, 1u);
    // lost and bare end with this test body while the emitter lives on in the fixture, so its
    // pointer is set back to the fixture's own renderer.
    emitter->SetGraphicsInstance(&graphics);
}
}
