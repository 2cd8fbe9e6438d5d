/*
 * Drives particle emitters and single particles by hand-fed time steps and checks what comes out:
 * how many are born and when, where they are born, how their values change with age and which
 * cameras list them. The emitter tests take an emitter from the fixture, set it up, call Update
 * themselves and then read the particle array. Births happen inside Update, so settings have to be
 * in place before it. The keyframe test skips the emitter and builds particles directly, so its
 * numbers follow from the step lists alone.
 */
#include "Support/ParticleWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

// Every check here holds whatever the random draws give: counts, schedules and the
// invariants of the birth shapes.
namespace
{
// Shares Still and Live among the tests, and takes the objects, transforms and cameras they need
// from ParticleWorld.
class ParticleEmission : public testing::Test, public ParticleWorld
{
protected:
    // An emitter that births at rest, with lifetimes long enough to count births.
    ParticleEmitter* Still(const Vec3& position = Vec3(0, 0, 0), const Vec3& degrees = Vec3(0, 0, 0))
    {
        // Velocity bounds of zero keep a particle where it was born, so its position can be
        // checked after later updates. The 100 second lifetime outlasts the updates that follow a
        // birth, the longest row running 9 * 0.25 = 2.25 seconds.
        ParticleEmitter* emitter = Emitter(position, degrees);
        emitter->SetVelocityMin(Vec3(0, 0, 0));
        emitter->SetVelocityMax(Vec3(0, 0, 0));
        emitter->SetMinLifetime(100.0f);
        emitter->SetMaxLifetime(100.0f);
        return emitter;
    }
    // The pointers lead into the emitter's own particle array. They are good only while that array
    // is neither resized nor destroyed, so take a new list after such a change.
    static std::vector<const Particle*> Live(const ParticleEmitter& emitter)
    {
        std::vector<const Particle*> live;
        for (const Particle& particle : emitter.GetParticles())
            if (particle.alive)
                live.push_back(&particle);
        return live;
    }
};

// A birth drops the time left over instead of carrying it. Six updates of 1/60 at rate 100 cover
// 0.1 seconds, which would make ten births if the rest were kept, but six are expected. At rate 2
// the interval is 0.5 seconds: 0.25 and 0.5 are not past it, 0.75 is, and counting starts again
// from zero, so births fall on updates 3, 6 and 9.
TEST_F(ParticleEmission, BirthsFollowTheRateTheArrayAndTheDuration)
{
    struct Row
    {
        const char* what;
        float rate, dt;
        int maxParticles;
        bool looping;
        float duration;
        // Its length also sets how many updates the row runs.
        std::vector<std::size_t> liveAfterEachUpdate;
    };
    // In the third row 1000 * 0.1 asks for 100 births and the three slots limit them. In the last
    // row each update adds 100 * 0.25 = 25 until four updates have used up the one second, and the
    // count then stays at 100 although 500 slots exist.
    const std::vector<Row> rows = {
        {"rate 100 at 60 updates a second: one a frame", 100, 1.0f / 60, 500, true, 5, {1, 2, 3, 4, 5, 6}},
        {"rate 2 at 0.25: the third update births one", 2, 0.25f, 500, true, 5, {0, 0, 1, 1, 1, 2, 2, 2, 3}},
        {"a full array births nothing", 1000, 0.1f, 3, true, 5, {3, 3, 3}},
        {"a duration's end still births that update", 100, 0.25f, 500, false, 1, {25, 50, 75, 100, 100, 100}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        ParticleEmitter* emitter = Still();
        emitter->SetEmissionRate(row.rate);
        emitter->SetMaxParticles(row.maxParticles);
        emitter->SetIsLooping(row.looping);
        emitter->SetDuration(row.duration);
        emitter->Play();
        std::vector<std::size_t> live;
        for (std::size_t i = 0; i < row.liveAfterEachUpdate.size(); ++i)
        {
            emitter->Update(row.dt);
            live.push_back(Live(*emitter).size());
        }
        EXPECT_EQ(live, row.liveAfterEachUpdate);
        // The one row that does not loop runs 6 * 0.25 = 1.5 seconds, past its duration of 1, so
        // it must have stopped. The looping rows must still be playing.
        EXPECT_EQ(emitter->GetIfPlaying(), row.looping);
    }
}

// The number of births has to be limited while it is still a float, because values this large do
// not fit an integer. For the last pair even rate times dt is beyond the range of a float.
TEST_F(ParticleEmission, HugeTimeStepsAndRatesBirthNoMoreThanTheArrayHolds)
{
    for (const auto& [rate, dt] : std::vector<std::pair<float, float>>{
             {1e30f, 1.0f / 60}, {100.0f, 1e30f}, {std::numeric_limits<float>::max(), 1e38f}})
    {
        ParticleEmitter* emitter = Still();
        emitter->SetMaxParticles(50);
        emitter->SetEmissionRate(rate);
        emitter->Update(dt);
        // A step of 1e30 seconds is far longer than the 100 second lifetime, yet 50 particles are
        // alive. Particles are therefore not aged by the same update that births them.
        EXPECT_EQ(Live(*emitter).size(), 50u) << rate << " " << dt;
    }
    // Zero and negative rates birth nothing.
    for (float rate : {0.0f, -10.0f})
    {
        ParticleEmitter* emitter = Still();
        emitter->SetEmissionRate(rate);
        for (int i = 0; i < 10; ++i)
            emitter->Update(0.1f);
        EXPECT_TRUE(Live(*emitter).empty()) << rate;
    }
}

// Each block sets up one shape, births a large sample in a single update and checks every particle
// against the geometry of that shape.
TEST_F(ParticleEmission, BirthsStayInsideTheirShapes)
{
    const float kTol = 1e-4f;
    // One update at this rate asks for a million births, so the array of 2000 is filled at once.
    // The sample is large because the checks for both signs and for a depth beyond the unscaled
    // box each need at least one birth of that kind.
    auto births = [&](ParticleEmitter* emitter) {
        emitter->SetMaxParticles(2000);
        emitter->SetEmissionRate(1e6f);
        emitter->Update(1.0f);
        return Live(*emitter);
    };

    // A box on its shell: two coordinates at +h or -h of their axes, both signs seen.
    ParticleEmitter* shell = Still();
    shell->SetEmitterType(ParticleEmitter::BOX);
    shell->SetBoxSize(Vec3(1, 2, 3));
    shell->SetEmitOnShell(true);
    // The same numbers as the box size, since the size counts from the centre to a face: a size of
    // 1 in x allows -1 to 1.
    const float h[3] = {1, 2, 3};
    bool negative[3] = {}, positive[3] = {};
    for (const Particle* p : births(shell))
    {
        const float c[3] = {p->position.x, p->position.y, p->position.z};
        int onFace = 0;
        for (int a = 0; a < 3; ++a)
        {
            ASSERT_LE(std::fabs(c[a]), h[a] + kTol);
            // The conditional picks the array by sign and then marks the axis. A birth at (-1, 2,
            // 0.4) marks negative[0] and positive[1] and leaves onFace at 2.
            if (std::fabs(std::fabs(c[a]) - h[a]) < kTol)
            {
                ++onFace;
                (c[a] < 0 ? negative : positive)[a] = true;
            }
        }
        // Two coordinates at their limits put the birth on an edge of the box. Three are accepted
        // as well, since the free coordinate may land within the tolerance of its own limit.
        ASSERT_GE(onFace, 2);
    }
    for (int a = 0; a < 3; ++a)
        EXPECT_TRUE(negative[a] && positive[a]) << a;

    // A scaled box's volume.
    ParticleEmitter* volume = Still();
    volume->SetEmitterType(ParticleEmitter::BOX);
    volume->SetBoxSize(Vec3(1, 2, 3));
    // The scale doubles the limits to 2, 4 and 6, and it is set before the births because they
    // depend on the transform.
    TransformOf(volume->GetOwner()).SetLocalScale(Vec3(2, 2, 2));
    TransformOf(volume->GetOwner()).ForceUpdate();
    bool beyondUnscaled = false;
    for (const Particle* p : births(volume))
    {
        ASSERT_LE(std::fabs(p->position.x), 2 + kTol);
        ASSERT_LE(std::fabs(p->position.z), 6 + kTol);
        // A depth over 3 cannot come from the unscaled box, so one such birth proves that the
        // scale was applied and the limits above were not met just by staying small.
        beyondUnscaled |= std::fabs(p->position.z) > 3;
    }
    EXPECT_TRUE(beyondUnscaled);

    // Sphere shell and ball around an emitter away from the origin; direction points out.
    for (bool onShell : {true, false})
    {
        // No type is set here, so this also relies on the sphere being what an emitter starts
        // with.
        ParticleEmitter* sphere = Still(Vec3(10, 0, 0));
        sphere->SetRadius(2.0f);
        sphere->SetEmitOnShell(onShell);
        for (const Particle* p : births(sphere))
        {
            const Vec3 offset = p->position - Vec3(10, 0, 0);
            if (onShell)
            {
                ASSERT_NEAR(offset.Length(), 2.0f, kTol);
            }
            else
            {
                ASSERT_LE(offset.Length(), 2.0f + kTol);
            }
            // A birth at the very centre has no outward direction, and dividing by its length
            // would divide by zero. The tolerance is wider than kTol because rounding in positions
            // near x = 10 grows when it is divided by a short offset.
            if (offset.Length() > kTol)
            {
                ASSERT_NEAR((offset / offset.Length() - p->direction).Length(), 0.0f, 1e-3f);
            }
        }
    }

    // A circle turned 90 degrees about x lies in the world x-y plane; on its rim at R.
    ParticleEmitter* circle = Still(Vec3(0, 0, 0), Vec3(90, 0, 0));
    circle->SetEmitterType(ParticleEmitter::CIRCLE);
    circle->SetRadius(3.0f);
    circle->SetEmitOnShell(true);
    // Column 1 is the emitter's own y axis in world space, the normal of the circle. A dot product
    // of zero with it means that the birth lies in the plane, and after the turn that normal runs
    // along z.
    const Vec3 normal = TransformOf(circle->GetOwner()).GetRotationMatrix3().GetCol3(1);
    for (const Particle* p : births(circle))
    {
        ASSERT_NEAR(p->position * normal, 0.0f, kTol);
        ASSERT_NEAR(std::fabs(p->position.z), 0.0f, kTol);
        if (p->position.Length() > kTol)
        {
            ASSERT_NEAR(p->position.Length(), 3.0f, kTol);
        }
    }
}

// The second update gives the force a chance to act on the particles born in the first. They can
// stay exactly at the centre only if their direction is zero, so an infinite or NaN radius must
// not leak into position or direction.
TEST_F(ParticleEmission, ARadiusOfZeroOrBeyondTheFloatsBirthsAtTheCentreWithoutForce)
{
    const float kInf = std::numeric_limits<float>::infinity();
    for (float radius : {0.0f, kInf, -kInf, std::numeric_limits<float>::quiet_NaN()})
        for (bool onShell : {false, true})
        {
            ParticleEmitter* emitter = Still(Vec3(1, 2, 3));
            emitter->SetRadius(radius);
            emitter->SetEmitOnShell(onShell);
            emitter->SetForce(10.0f);
            emitter->SetMaxParticles(20);
            emitter->Update(1.0f);
            emitter->Update(1.0f);
            const auto live = Live(*emitter);
            ASSERT_EQ(live.size(), 20u);
            for (const Particle* p : live)
            {
                EXPECT_EQ(p->position, Vec3(1, 2, 3)) << radius;
                EXPECT_EQ(p->direction, Vec3(0, 0, 0));
            }
        }
}

// The lifetime is 1 second except for the last particle, so age and share of life are the same
// number. Only the list under test is passed, the others are null.
TEST_F(ParticleEmission, KeyframesInterpolateBetweenTheStepsAroundTheAge)
{
    Particle::FloatSteps sizes = {{0, 1}, {0.5f, 3}, {1, 0}};
    Particle p(Vec3(), Vec4(1, 1, 1, 1), 0, 0, 1.0f, Vec3(), nullptr, &sizes, nullptr, nullptr, 0, Vec3(), 0,
               nullptr, Vec3(), 1.0f);
    // Age 0.25 is halfway from size 1 at 0 to size 3 at 0.5, which gives 2. Age 0.75 is halfway
    // from 3 to 0, which gives 1.5. Age 1.25 is past the lifetime.
    p.Update(0.25f);
    EXPECT_FLOAT_EQ(p.size, 2.0f);
    p.Update(0.5f);
    EXPECT_FLOAT_EQ(p.size, 1.5f);
    p.Update(0.5f);
    EXPECT_FALSE(p.alive);

    Particle::FloatSteps late = {{0.2f, 5}, {1, 0}};
    Particle young(Vec3(), Vec4(), 0, 0, 1.0f, Vec3(), nullptr, &late, nullptr, nullptr, 0, Vec3(), 0, nullptr,
                   Vec3(), 4.0f);
    // Age 0.1 comes before the first step at 0.2, so there is nothing to interpolate from and the
    // birth size of 4 stays.
    young.Update(0.1f);
    EXPECT_FLOAT_EQ(young.size, 4.0f);

    // Velocity: the first update keeps the birth velocity and aims at the last range;
    // the later ones move towards it.
    const Vec3 target(5, 5, 5);
    // Both bounds of each range are equal, which leaves the random draw within the range a single
    // possible result.
    Particle::VelocitySteps velocities = {{0, {Vec3(), Vec3()}}, {1, {target, target}}};
    Particle moving(Vec3(), Vec4(), 0, 0, 1.0f, Vec3(1, 0, 0), &velocities, nullptr, nullptr, nullptr, 0, Vec3(),
                    0, nullptr, Vec3(), 1.0f);
    moving.Update(0.25f);
    EXPECT_EQ(moving.velocity, Vec3(1, 0, 0));
    EXPECT_EQ(moving.velocityTo, target);
    moving.Update(0.25f);
    EXPECT_NEAR((moving.velocity - (Vec3(1, 0, 0) * 0.5f + target * 0.5f)).Length(), 0.0f, 1e-5f);
    // The first update moves by 0.25 * 1. At age 0.5 the x velocity is 1 * 0.5 + 5 * 0.5 = 3, and
    // it is already used for that update's move, so velocity changes before position.
    EXPECT_NEAR(moving.position.x, 0.25f + 0.25f * 3.0f, 1e-5f);

    // Colours component-wise; rotation wraps once a step; zero lifetime dies at once.
    Particle::ColorSteps colors = {{0, Vec4(0, 0, 0, 1)}, {1, Vec4(1, 0.5f, 0, 0)}};
    Particle turning(Vec3(), Vec4(), 350, 40, 1.0f, Vec3(), nullptr, nullptr, &colors, nullptr, 0, Vec3(), 0,
                     nullptr, Vec3(), 1.0f);
    // The rotation goes from 350 by 40 * 0.5 to 370 and wraps to 10. The colour is halfway between
    // its two steps.
    turning.Update(0.5f);
    EXPECT_EQ(turning.color, Vec4(0.5f, 0.25f, 0, 0.5f));
    EXPECT_FLOAT_EQ(turning.rotation, 10.0f);
    Particle instant(Vec3(), Vec4(), 0, 0, 0.0f, Vec3(), nullptr, nullptr, nullptr, nullptr, 0, Vec3(), 0, nullptr,
                     Vec3(), 1.0f);
    instant.Update(0.1f);
    EXPECT_FALSE(instant.alive);
}

TEST_F(ParticleEmission, LocalParticlesMoveWithTheEmitterAndWorldOnesStay)
{
    for (bool local : {true, false})
    {
        ParticleEmitter* emitter = Still(Vec3(1, 0, 0));
        emitter->SetLocalParticles(local);
        emitter->SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(7)); // births at the origin
        // With one slot and a long lifetime, the particle from the first update fills the array
        // and the second update births none. The particle that is checked is thus the one born
        // before the move.
        emitter->SetMaxParticles(1);
        emitter->Update(0.1f);
        Place(emitter->GetOwner(), Vec3(4, 0, 0));
        emitter->Update(0.1f);
        const auto live = Live(*emitter);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(live[0]->GetWorldPosition(), local ? Vec3(4, 0, 0) : Vec3(1, 0, 0)) << local;
    }
}

// Depth runs along z from the camera. Eye is 5 in front of the emitter called ahead and level with
// the other one, Behind has both at negative depths, and Off would see them if it were enabled.
TEST_F(ParticleEmission, CamerasListWhatIsInFrontWithItsDepth)
{
    const Camera* camera = CameraAt("Eye", Vec3(0, 0, -5));
    CameraAt("Behind", Vec3(0, 0, 10));
    CameraAt("Off", Vec3(0, 0, -100))->SetIfEnabled(false);
    ParticleEmitter* level = Still(Vec3(0, 0, -5));
    ParticleEmitter* ahead = Still(Vec3(0, 0, 0));
    for (ParticleEmitter* emitter : {level, ahead})
    {
        emitter->SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(7));
        emitter->SetMaxParticles(1);
        emitter->Update(0.1f);
        emitter->Update(0.1f);
    }
    // Depth 0 is not in front.
    for (const auto& [id, list] : level->GetCameraLists())
        EXPECT_TRUE(list.empty() || id != camera->GetComponentID());
    const auto& lists = ahead->GetCameraLists();
    ASSERT_EQ(lists.count(camera->GetComponentID()), 1u);
    const auto& list = lists.at(camera->GetComponentID());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FLOAT_EQ(list[0].first, 5.0f);
    // Entries are summed over all cameras instead of counting keys, so a camera may keep an empty
    // list. A total of 1 shows that Behind and Off added nothing.
    std::size_t listed = 0;
    for (const auto& [id, entries] : lists)
        listed += entries.size();
    EXPECT_EQ(listed, 1u);
}
}
