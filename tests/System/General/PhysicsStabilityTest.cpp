// Bodies left to gravity on a floor: stacks come to rest and stay, and nothing gains energy.
#include "Components/Rigidbody.h"
#include "Support/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::PhysicsWorld;

namespace
{
// Kinetic (linear and turning) plus potential energy against gravity (0, -10, 0).
float Energy(const std::vector<GameObject*>& objects)
{
    float total = 0;
    for (GameObject* o : objects)
    {
        const Rigidbody& body = PhysicsWorld::BodyOf(o);
        const Vec3 v = body.GetVelocity(), w = body.GetAngularMomentum();
        const Vec3 spin = body.GetWorldInertia() * w;
        total += 0.5f * body.GetMass() * (v * v) + 0.5f * (w * spin) + body.GetMass() * 10.0f * PhysicsWorld::At(o).y;
    }
    return total;
}
}

// A body at rest keeps the velocity that cancels the next step's gravity; what a player
// sees is whether it moves, so speeds are measured from the positions. The impulses start
// from zero each step, so a stack is never perfectly still: it creeps by a centimetre or two
// a second at most, where a box turned too easily or solved too few times falls within
// seconds (and a lone box crept over the floor at a decimetre a second).
TEST(PhysicsStability, BoxStacksComeToRestAndStay)
{
    for (int height : {1, 5, 10})
    {
        SCOPED_TRACE("stack of " + std::to_string(height));
        PhysicsWorld world(4);
        world.Ground();
        std::vector<GameObject*> boxes;
        for (int i = 0; i < height; ++i)
            boxes.push_back(world.Crate("Box" + std::to_string(i), {0, 0.5f + float(i) * 1.001f, 0}, {1, 1, 1}));
        ASSERT_TRUE(world.Run(4.0f));

        std::vector<Vec3> settled;
        for (GameObject* box : boxes)
            settled.push_back(PhysicsWorld::At(box));
        for (int second = 0; second < 3; ++second)
        {
            std::vector<Vec3> last;
            for (GameObject* box : boxes)
                last.push_back(PhysicsWorld::At(box));
            float fastest = 0;
            ASSERT_TRUE(world.Run(1.0f, [&] {
                for (int i = 0; i < height; ++i)
                {
                    const Vec3 at = PhysicsWorld::At(boxes[i]);
                    fastest = std::max(fastest, (at - last[i]).Length() * 60.0f);
                    last[i] = at;
                }
            }));
            EXPECT_LT(fastest, 0.05f) << "after " << second + 1 << " s more";
            for (int i = 0; i < height; ++i)
            {
                const Vec3 at = PhysicsWorld::At(boxes[i]);
                const Vec3 moved = at - settled[i];
                EXPECT_LT(std::hypot(at.x, at.z), 0.1f) << "box " << i << " left its column";
                EXPECT_LT(std::hypot(moved.x, moved.z), 0.05f) << "box " << i << " after " << second + 1 << " s more";
                EXPECT_NEAR(at.y, settled[i].y, 0.02f) << "box " << i << " after " << second + 1 << " s more";
                EXPECT_LT(PhysicsWorld::BodyOf(boxes[i]).GetAngularMomentum().Length(), 0.05f) << "box " << i;
                // On one another: each contact sinks in by a few hundredths at most.
                EXPECT_LT(at.y, 0.5f + float(i) + 0.01f) << "box " << i;
                EXPECT_GT(at.y, 0.5f + float(i) - 0.05f * float(i + 1)) << "box " << i;
            }
        }
    }
}

// Heavy bodies ride on the floor as light ones do.
TEST(PhysicsStability, LargeBodiesDoNotSinkIntoTheFloor)
{
    struct Case
    {
        const char* name;
        bool sphere;
        float half;
    };
    for (const Case& c : {Case{"sphere r 10", true, 10.0f}, Case{"cube h 12", false, 12.0f}})
    {
        PhysicsWorld world(2);
        world.Ground(0, 100);
        GameObject* body = c.sphere ? world.Ball("Heavy", {0, c.half + 0.5f, 0}, c.half)
                                    : world.Crate("Heavy", {0, c.half + 0.5f, 0}, {2 * c.half, 2 * c.half, 2 * c.half});
        ASSERT_TRUE(world.Run(3.0f));
        const Vec3 rested = PhysicsWorld::At(body);
        ASSERT_TRUE(world.Run(1.0f));
        EXPECT_NEAR(PhysicsWorld::At(body).y, c.half, 0.05f) << c.name;
        EXPECT_NEAR(PhysicsWorld::At(body).y, rested.y, 0.01f) << c.name;
    }
}

TEST(PhysicsStability, ADroppedBodyNeverBouncesAboveItsDropHeight)
{
    for (bool sphere : {true, false})
    {
        PhysicsWorld world;
        world.Ground();
        constexpr float kDrop = 3.0f;
        GameObject* body = sphere ? world.Ball("Dropped", {0, kDrop, 0}, 0.5f)
                                  : world.Crate("Dropped", {0, kDrop, 0}, {1, 1, 1});
        float highest = 0, lowest = kDrop;
        bool landed = false;
        ASSERT_TRUE(world.Run(4.0f, [&] {
            const float y = PhysicsWorld::At(body).y;
            lowest = std::min(lowest, y);
            landed = landed || y < 0.6f;
            if (landed)
                highest = std::max(highest, y);
        }));
        EXPECT_TRUE(landed) << sphere;
        EXPECT_GT(lowest, 0.4f) << sphere;
        EXPECT_LE(highest, kDrop) << sphere;
    }
}

TEST(PhysicsStability, AReleasedPileNeverGainsEnergy)
{
    PhysicsWorld world(4);
    world.Ground();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    std::vector<GameObject*> pile;
    for (int i = 0; i < 24; ++i)
    {
        const Vec3 at(spread(random), 1.0f + float(i) * 0.6f, spread(random));
        pile.push_back(i % 2 ? world.Ball("Ball" + std::to_string(i), at, 0.3f)
                             : world.Crate("Box" + std::to_string(i), at, {0.5f, 0.5f, 0.5f}));
    }
    const float start = Energy(pile);
    float highest = start;
    ASSERT_TRUE(world.Run(5.0f, [&] { highest = std::max(highest, Energy(pile)); }));
    EXPECT_LE(highest, start + 1e-3f * std::fabs(start));
    EXPECT_LT(Energy(pile), start);
    for (GameObject* o : pile)
        EXPECT_GT(PhysicsWorld::At(o).y, 0.0f) << o->GetName();
}
