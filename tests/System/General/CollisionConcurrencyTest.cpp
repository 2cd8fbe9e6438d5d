/*
 * Checks that collision results stay correct when the work is spread over threads. The first test
 * arranges for one object pair to be handled by two tasks and counts the events each object hears
 * over many steps. The second runs capsule queries on one thread while another draws the debug
 * marks, with an atomic stop flag and query counter linking the two.
 */
#include "System/General/CollisionSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Counts the kinds of event each object hears.
struct Tally
{
    std::map<std::string, unsigned> counts;
    EventListener listener;
    explicit Tally(GameObject* o)
    {
        // The event type in each handler's signature is what tells the three registrations apart.
        listener.Register(o->GetEventManager(), this, &Tally::OnEnter);
        listener.Register(o->GetEventManager(), this, &Tally::OnStay);
        listener.Register(o->GetEventManager(), this, &Tally::OnExit);
    }
    void OnEnter(CollisionEnterEvent*) { ++counts["enter"]; }
    void OnStay(CollisionEvent*) { ++counts["stay"]; }
    void OnExit(CollisionExitEvent*) { ++counts["exit"]; }
};
}

// Two collider pairs of one object pair, in two tasks on many workers, step after step:
// one enter per object, then stays, and no exit while they touch.
TEST(CollisionConcurrency, AnObjectPairInTwoTasksIsEnteredOnce)
{
    CollisionWorld w(8);
    GameObject* a = w.Place("a", Vec3(0, 0, 0));
    GameObject* b = w.Place("b", Vec3(1.5f, 0, 0));
    w.AddBox(a, Vec3(2, 2, 2));
    w.AddBox(b, Vec3(2, 2, 2));
    std::vector<GameObject*> fillers;
    // Makes 80 rows of two overlapping spheres, 1.5 apart with radius 1. Rows stand 10 apart, so
    // each sphere touches only its partner, and together they fill the pair list between the two
    // contacts of a and b.
    for (int i = 1; i <= 80; ++i)
        for (float x : {0.0f, 1.5f})
        {
            fillers.push_back(w.Place("filler", Vec3(x, 0, 10.0f * float(i))));
            w.AddSphere(fillers.back(), 1);
        }
    // The offset of -1.5 cancels b's own x of 1.5, so both spheres are centred at (0, 0, 810),
    // beyond the last row at 800.
    w.AddSphere(a, 1).SetOffset(Vec3(0, 0, 810));
    w.AddSphere(b, 1).SetOffset(Vec3(-1.5f, 0, 810));
    Tally atA(a), atB(b), atFiller(fillers[17]);
    constexpr unsigned kSteps = 1000;
    for (unsigned step = 0; step < kSteps; ++step)
        ASSERT_TRUE(w.Step()) << "step " << step;

    // A pair's index divided by the chunk size gives its task. Without this check the test could
    // pass with both pairs in one task and prove nothing about concurrency.
    const auto& pairs = w.collision.GetCollisionPairs().mResults;
    std::vector<unsigned> chunks;
    for (unsigned i = 0; i < pairs.size(); ++i)
        if (CollisionSystem::IdOf(pairs[i].first) == a->GetID())
            chunks.push_back(i / CollisionSystem::kChunkSize);
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_NE(chunks[0], chunks[1]) << "the two pairs share a task";
    for (Tally* tally : {&atA, &atB, &atFiller})
    {
        EXPECT_EQ(tally->counts["enter"], 1u);
        EXPECT_EQ(tally->counts["stay"], kSteps - 1);
        EXPECT_EQ(tally->counts["exit"], 0u);
    }
    EXPECT_EQ(w.finished, kSteps);
}

// The capsule query writes its marks on the physics task while the editor draws them.
TEST(CollisionConcurrency, QueryMarksAreDrawnWhileTheyAreWritten)
{
    CollisionWorld w(1);
    auto floor = MakeMesh("FloorCol", Floor(3, 0, 4));
    GameObject* ground = w.Place("ground", Vec3(0, 0, 0));
    w.AddMesh(ground, *floor);
    w.systemEvents.Update();
    std::atomic<bool> stop{false};
    std::atomic<unsigned> queries{0};
    std::thread physics([&] {
        while (!stop.load())
        {
            const float x = 0.1f * float(queries.load() % 20);
            // A non-fatal failure lets the thread carry on and count the query, so the drawing
            // loop below can still reach its 100.
            if (w.collision.GetCollision(MakeCapsule(0.5f, 0.5f, Vec3(x - 1, 0.9f, 0.3f), Vec3(0, 1, 0)), 99, 0).empty())
                ADD_FAILURE() << "the capsule stands on the floor";
            queries.fetch_add(1);
        }
    });
    unsigned drawn = 0;
    // Draws at least 2000 times and waits for at least 100 queries, so a slow start of the thread
    // cannot leave the two without overlap.
    for (int i = 0; i < 2000 || queries.load() < 100; ++i)
    {
        DebugRecorder graphics;
        w.collision.DebugDraw(&graphics);
        drawn += static_cast<unsigned>(graphics.Count());
    }
    stop.store(true);
    physics.join();
    EXPECT_GT(drawn, 0u);
}
