// The physics frame: sub-steps, the chain of events that carries it, and its one sync event.
#include "Components/BoxCollider.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Core/Orvane.h"
#include "Support/EngineHost.h"
#include "Support/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::BasicPhysicsWorld;
using OrvaneTest::PhysicsWorld;

namespace
{
// A body drifting at one unit a second along x: each sub-step moves it by the step's length.
struct Drifter
{
    // Declared before body, whose initialiser already calls world.Ball. Members are built in this
    // order, so swapping the two would use a world that does not exist yet.
    PhysicsWorld world;
    GameObject* body = world.Ball("Drifter", {0, 0, 0}, 0.5f);
    std::vector<float> xs;

    Drifter()
    {
        // With gravity off and nothing to hit, the velocity stays at one unit a second, so a
        // distance along x reads directly as a time in seconds.
        Rigidbody& rb = PhysicsWorld::BodyOf(body);
        rb.SetIfAllowGravity(false);
        rb.SetVelocity({1, 0, 0});
        // The hook keeps this, so a Drifter has to stay where it was built; a copy or a move would
        // leave the hook writing to the old object.
        world.onCollisionStep = [this] { xs.push_back(PhysicsWorld::At(body).x); };
    }
    // The lengths of the sub-steps of one frame.
    std::vector<float> Steps(float dt)
    {
        xs.clear();
        // Read before the frame runs, since the first sub-step has no earlier sample in xs to be
        // measured from.
        const float start = PhysicsWorld::At(body).x;
        EXPECT_TRUE(world.Frame(dt));
        std::vector<float> lengths;
        float last = start;
        for (float x : xs)
        {
            lengths.push_back(x - last);
            last = x;
        }
        return lengths;
    }
};
}

TEST(PhysicsStep, FrameTimeCutsIntoFixedSubSteps)
{
    struct Case
    {
        float dt;
        std::size_t steps;
        float last;
    };
    // The expected counts follow from a sub-step of 0.017. A frame of 0.02 gives 0.017 and a rest
    // of 0.003. Frames of 2.0 and 0.5 give the same result, because time beyond half a second is
    // dropped: 29 steps make 0.493 and the thirtieth has 0.007 left. Exactly 0.017 must not leave
    // an empty second step, while zero time still runs one step of no length.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {0.016f, 1, 0.016f},        {0.02f, 2, 0.003f}, {2.0f, 30, 0.007f}, {0.5f, 30, 0.007f},
        {1.0f / 60.0f, 1, 1.0f / 60.0f}, {0.0f, 1, 0.0f},   {0.017f, 1, 0.017f},
        // A time that is no number would never run out: it counts as none.
        {nan, 1, 0.0f},
    };
    Drifter drifter;
    for (const Case& c : cases)
    {
        const std::vector<float> steps = drifter.Steps(c.dt);
        ASSERT_EQ(steps.size(), c.steps) << "dt " << c.dt;
        // Checks every step but the last, which alone may be shorter than kSubStep.
        for (std::size_t i = 0; i + 1 < steps.size(); ++i)
            EXPECT_NEAR(steps[i], PhysicsSystem::kSubStep, 1e-5f) << "dt " << c.dt << " step " << i;
        EXPECT_NEAR(steps.back(), c.last, 1e-5f) << "dt " << c.dt;
        // No time may be left over, or the next case, run on the same drifter, would get an extra
        // or longer step.
        EXPECT_LE(drifter.world.physics.GetRemainingTime(), 0.0f);
    }
    // One drifter serves all the cases, so these totals show that a frame of 30 sub-steps counts
    // as one update and one sync, just like a frame of one.
    EXPECT_EQ(drifter.world.syncs, cases.size());
    EXPECT_EQ(drifter.world.physics.GetUpdateCount(), cases.size());
}

TEST(PhysicsStep, EveryFrameEndsWithOneSyncEvent)
{
    // Empty, bodies apart (no pairs), bodies in contact (islands to solve), and paused.
    struct Scene
    {
        const char* name;
        int bodies;
        bool touching;
        float dt;
    };
    // The long frame of 0.3 s is cut into 18 sub-steps (17 full ones make 0.289), and still may
    // send one sync only.
    for (const Scene& scene : {Scene{"empty", 0, false, 1.0f / 60}, Scene{"apart", 3, false, 1.0f / 60},
                               Scene{"touching", 3, true, 1.0f / 60}, Scene{"paused", 3, true, 0.0f},
                               Scene{"long frame", 3, true, 0.3f}})
    {
        PhysicsWorld world(3);
        if (scene.touching)
            world.Ground();
        // Balls of radius 0.5 placed 5 apart never meet each other. At height 0.49 each is sunk
        // 0.01 into the floor, so there is a contact from the first step on.
        for (int i = 0; i < scene.bodies; ++i)
            world.Ball("Ball" + std::to_string(i), {float(i) * 5, scene.touching ? 0.49f : 10.0f, 0}, 0.5f);
        // Steps run before the frames, if there are any, must not count, so only the difference is
        // compared below.
        const unsigned stepsBefore = world.finished;
        for (unsigned frame = 1; frame <= 6; ++frame)
        {
            ASSERT_TRUE(world.Frame(scene.dt)) << scene.name;
            EXPECT_EQ(world.syncs, frame) << scene.name;
        }
        // Counted once more after settling, so that a surplus sync arriving late is caught too.
        world.Settle();
        EXPECT_EQ(world.syncs, 6u) << scene.name;
        // Each frame runs at least one collision step, also without bodies or time.
        EXPECT_GE(world.finished - stepsBefore, 6u) << scene.name;
        // This includes the paused scene: contacts are solved and reported even when the frame has
        // no time.
        if (scene.touching)
        {
            EXPECT_GT(world.islandReports, 0u) << scene.name;
        }
    }
}

namespace
{
// Throws from inside the solving of a contact, so every island that has one fails in its task.
struct FailingPhysics : PhysicsSystem
{
    void ApplyImpulse(CollisionManifold&) override { throw std::runtime_error("solver broke"); }
};
}

TEST(PhysicsStep, AFailingIslandTaskStillEndsTheFrame)
{
    // The balls touch only the static floor, which does not join them, so each frame has two
    // islands and both fail.
    BasicPhysicsWorld<FailingPhysics> world(2);
    world.Ground();
    world.Ball("A", {0, 0.45f, 0}, 0.5f);
    world.Ball("B", {5, 0.45f, 0}, 0.5f);
    testing::internal::CaptureStdout();
    for (unsigned frame = 1; frame <= 3; ++frame)
    {
        ASSERT_TRUE(world.Frame());
        EXPECT_EQ(world.syncs, frame);
    }
    world.Settle();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.syncs, 3u);
    // Two islands a frame, one line each.
    std::size_t lines = 0;
    // Each search resumes one character past the last hit, so every message is counted once: 3
    // frames of 2 islands make 6.
    for (std::size_t at = out.find("solver broke"); at != std::string::npos; at = out.find("solver broke", at + 1))
        ++lines;
    EXPECT_EQ(lines, 6u) << out;
    // As many line ends as messages means that nothing else was printed.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6) << out;
    // A failed task still has to report its island. The frame waits for these reports, and without
    // them its sync would not come.
    EXPECT_EQ(world.islandReports, 6u);
}

TEST(PhysicsStep, StrayCollisionStepsAndReportsDoNotMoveTheChain)
{
    PhysicsWorld world;
    world.Ground();
    world.Ball("A", {0, 0.45f, 0}, 0.5f);
    ASSERT_TRUE(world.Frame());
    // A collision step the physics did not ask for, and a report no island sent.
    ASSERT_TRUE(world.Step());
    // If this report were counted, it could end the next frame too early or sync twice; the frame
    // below must add exactly one.
    world.systemEvents.QueueEvent<PhysicsUpdateEvent>();
    world.Settle();
    EXPECT_EQ(world.syncs, 1u);
    ASSERT_TRUE(world.Frame());
    world.Settle();
    EXPECT_EQ(world.syncs, 2u);
}

// A line runs from the body's position to position plus velocity: (1, 2, 3) with (0, 1, 2) ends at
// (1, 3, 5). The other three are left out for different reasons: a disabled body, a disabled owner
// and a removed component.
TEST(PhysicsStep, DebugDrawShowsLiveBodiesVelocities)
{
    PhysicsWorld world;
    OrvaneTest::DebugRecorder graphics;
    world.physics.SetGraphics(&graphics);
    GameObject* moving = world.Ball("Moving", {1, 2, 3}, 0.5f);
    GameObject* off = world.Ball("Off", {4, 5, 6}, 0.5f);
    GameObject* ownerOff = world.Ball("OwnerOff", {7, 8, 9}, 0.5f);
    GameObject* removed = world.Ball("Removed", {7, 8, 9}, 0.5f);
    PhysicsWorld::BodyOf(moving).SetVelocity({0, 1, 2});
    PhysicsWorld::BodyOf(off).SetIfEnabled(false);
    ownerOff->SetIfEnabled(false);
    removed->RemoveComponent<Rigidbody>();
    world.physics.DebugDraw();
    EXPECT_EQ(graphics.Queued(), (OrvaneTest::Lines{"line 1 2 3 > 1 3 5 colour 0 1 1"}));
}

// Mass is the box's volume at density one: 2 * 2 * 2 = 8, then 2 * 4 * 6 = 48 once the queued
// scale event has been handled by Update.
TEST(PhysicsStep, ScaleEventRecomputesTheMass)
{
    PhysicsWorld world;
    GameObject* crate = world.Crate("Crate", {0, 0, 0}, {2, 2, 2});
    Rigidbody& body = PhysicsWorld::BodyOf(crate);
    EXPECT_NEAR(body.GetMass(), 8.0f, 1e-4f);
    crate->GetComponent<BoxCollider>()->SetScale({2, 4, 6});
    world.transformEvents.QueueEvent<TransformScaleEvent>(crate);
    world.transformEvents.Update();
    EXPECT_NEAR(body.GetMass(), 48.0f, 1e-3f);
    // An object without a body is no error.
    GameObject* plain = world.Place("Plain", {});
    world.transformEvents.QueueEvent<TransformScaleEvent>(plain);
    world.transformEvents.Update();
}

// The root runs the physics inside every played frame.
TEST(PhysicsStep, PlayedFramesDropABodyOntoTheFloor)
{
    OrvaneTest::EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    engine.StartGame();
    // The objects below are created only after the Default level is in place.
    ASSERT_TRUE(host.PlayUntil([&] { return engine.GetGSM().GetLevel().GetLevelName() == "Default"; }));
    host.Ticks(2);

    GameObjectFactory& factory = engine.GetGameObjectFactory();
    GameObject* ground = factory.CreateGameObject(GFactory::kAnyIndex);
    ground->GetComponent<Transform>()->SetLocalPosition(Vec3(0, -1, 0));
    ground->GetComponent<Transform>()->UpdateMatrix();
    ground->AddComponent<BoxCollider>();
    ground->GetComponent<BoxCollider>()->SetStatic(true);
    // Two units high and centred at y = -1, the box has its top at y = 0, so a ball of radius 0.5
    // comes to rest with its centre at 0.5.
    ground->GetComponent<BoxCollider>()->SetScale({20, 2, 20});
    GameObject* ball = factory.CreateGameObject(GFactory::kAnyIndex);
    ball->GetComponent<Transform>()->SetLocalPosition(Vec3(0, 2, 0));
    ball->GetComponent<Transform>()->UpdateMatrix();
    ball->AddComponent<SphereCollider>();
    ball->GetComponent<SphereCollider>()->SetRadius(0.5f);
    ball->AddComponent<Rigidbody>();

    PhysicsSystem& physics = *engine.GetSystem<PhysicsSystem>();
    const unsigned before = physics.GetUpdateCount();
    host.Ticks(150);
    // Exactly one physics update for each tick, however many sub-steps a tick needs.
    EXPECT_EQ(physics.GetUpdateCount(), before + 150);
    const Vec3 rested = ball->GetComponent<Transform>()->GetWorldPosition();
    EXPECT_NEAR(rested.y, 0.5f, 0.05f);
    host.Ticks(30);
    EXPECT_LT((ball->GetComponent<Transform>()->GetWorldPosition() - rested).Length(), 0.01f);
}
