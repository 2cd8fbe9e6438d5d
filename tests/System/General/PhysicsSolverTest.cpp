// The contact solver on manifolds made by hand, and what it does for bodies in a running world.
#include "Components/Rigidbody.h"
#include "Support/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace OrvaneEngine;
using Hook = OrvaneEngine::PhysicsSystemTestHook;
using OrvaneTest::PhysicsWorld;

namespace
{
// One contact for Make: a position in world space and how deep the objects overlap there.
struct Point
{
    Vec3 at;
    float depth;
};

// Objects placed far apart, so that nothing but the manifolds made here touches them.
struct SolverBench
{
    PhysicsWorld world;
    int placed = 0;

    GameObject* Ball(float radius, Vec3 velocity = {}, Vec3 at = {})
    {
        GameObject* object = world.Ball("Ball" + std::to_string(placed++), at, radius);
        Rigidbody& body = PhysicsWorld::BodyOf(object);
        // Without gravity a velocity changes only through the passes a test applies, so it can be
        // checked against exact figures.
        body.SetIfAllowGravity(false);
        body.SetVelocity(velocity);
        return object;
    }
    // An object with a collider and no body.
    GameObject* Wall(Vec3 at = {})
    {
        GameObject* object = world.Place("Wall" + std::to_string(placed++), at);
        world.AddBox(object, {1, 1, 1});
        return object;
    }
    // A body without a collider: nothing gives it a mass.
    GameObject* Weightless(Vec3 at = {})
    {
        GameObject* object = world.Place("Weightless" + std::to_string(placed++), at);
        world.AddBody(object);
        return object;
    }

    // The normal points from a to b: a floor passed as a takes (0, 1, 0) to push the body above it
    // upwards. The collision's penetration becomes the deepest of the points.
    static CollisionManifold Make(GameObject* a, GameObject* b, Vec3 normal, const std::vector<Point>& points,
                                  float restitution = 0.2f)
    {
        Collision c;
        c.collisionNormal = normal;
        for (const Point& p : points)
        {
            c.AddContact(p.at, p.depth);
            c.penetration = std::max(c.penetration, p.depth);
        }
        CollisionManifold m(a->GetID(), b->GetID(), c);
        m.bodyA = a->GetComponent<Rigidbody>();
        m.bodyB = b->GetComponent<Rigidbody>();
        m.restitution = restitution;
        return m;
    }
    // Call this once before Passes. Presolve fills in the bias and the tangents that the tests
    // read and puts the manifold in an island, which is why the islands are begun first.
    void Prepare(CollisionManifold& m)
    {
        Hook::BeginIslands(world.physics);
        Hook::Presolve(world.physics, m);
    }
    // The accumulated impulses stay in the manifold from pass to pass, so two calls of 4 passes do
    // the same as one of 8.
    void Passes(CollisionManifold& m, int n)
    {
        for (int i = 0; i < n; ++i)
            Hook::ApplyImpulse(world.physics, m);
    }
};

Vec3 VelocityOf(GameObject* o) { return PhysicsWorld::BodyOf(o).GetVelocity(); }
// This is angular momentum and not angular velocity.
Vec3 SpinOf(GameObject* o) { return PhysicsWorld::BodyOf(o).GetAngularMomentum(); }
float MassOf(GameObject* o) { return PhysicsWorld::BodyOf(o).GetMass(); }
}

// A body resting on a wall below it: below the slop nothing pushes, above it the push grows
// with the depth.
TEST(PhysicsSolver, ResolvesPenetrationBeyondTheSlopOnly)
{
    // The push starts where 6 * depth passes 0.01, at about 0.00167, so 0.0016 and 0.0017 lie just
    // on either side of it.
    const std::vector<float> depths = {0.0f, 0.001f, 0.0016f, 0.0017f, 0.002f, 0.01f, 0.05f};
    for (float depth : depths)
    {
        SolverBench bench;
        GameObject* wall = bench.Wall({0, -1, 0});
        GameObject* ball = bench.Ball(0.5f);
        CollisionManifold m = SolverBench::Make(wall, ball, {0, 1, 0}, {{{0, -0.5f, 0}, depth}});
        bench.Prepare(m);
        // A positive bias is a closing speed still allowed, a negative one a speed to push apart
        // with: depth 0.001 gives 0.004 and depth 0.05 gives -0.29.
        EXPECT_NEAR(m.bias[0], 0.01f - 6 * depth, 1e-6f) << depth;
        bench.Passes(m, 8);
        const Vec3 v = VelocityOf(ball);
        // The ball starts at rest, so the restitution adds nothing. It stays put at 0.0016 and
        // leaves at 0.0002 for a depth of 0.0017, which the tolerance of 0.0001 can still tell
        // from zero.
        EXPECT_NEAR(v.y, std::max(0.0f, 6 * depth - 0.01f), 1e-4f) << depth;
        EXPECT_NEAR(v.x, 0.0f, 1e-6f) << depth;
        EXPECT_NEAR(v.z, 0.0f, 1e-6f) << depth;
        EXPECT_GE(m.m_collision.contacts[0].accumulatedImpulse.x, 0.0f) << depth;
    }
}

// Whatever comes in, the normal impulse never pulls and friction stays inside the cone of
// the normal impulse the pass started from.
TEST(PhysicsSolver, ImpulsesStayNonNegativeAndInsideTheFrictionCone)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto vec = [&](float scale) { return Vec3(unit(random), unit(random), unit(random)) * scale; };
    for (int trial = 0; trial < 40; ++trial)
    {
        SolverBench bench;
        GameObject* a = bench.Ball(0.3f + std::fabs(unit(random)), vec(3), {0, 0, 0});
        // Every third trial, starting with the first, meets a collider without a body, so the
        // solver also runs with one side missing.
        GameObject* b = trial % 3 == 0 ? bench.Wall({1, 0, 0}) : bench.Ball(0.3f + std::fabs(unit(random)), vec(3), {1, 0, 0});
        PhysicsWorld::BodyOf(a).SetAngularMomentum(vec(2));
        if (b->GetComponent<Rigidbody>())
            PhysicsWorld::BodyOf(b).SetAngularMomentum(vec(2));
        std::vector<Point> points;
        const int count = 1 + trial % 8;
        for (int i = 0; i < count; ++i)
            points.push_back({Vec3(0.5f, 0, 0) + vec(0.3f), 0.05f * std::fabs(unit(random))});
        // The normal is random and need not fit the positions: the limits must hold even for
        // contacts that make no geometric sense.
        CollisionManifold m = SolverBench::Make(a, b, vec(1).Unit(), points, std::fabs(unit(random)));
        bench.Prepare(m);
        for (int pass = 0; pass < 8; ++pass)
        {
            // In the accumulated impulse x is the sum along the normal, y and z the sums along the
            // two tangents. Friction is held to the normal sum from before the pass, so that is
            // saved first; it is zero before the first pass, which leaves no room for friction
            // there.
            std::vector<float> before;
            for (int i = 0; i < count; ++i)
                before.push_back(m.m_collision.contacts[i].accumulatedImpulse.x);
            Hook::ApplyImpulse(bench.world.physics, m);
            for (int i = 0; i < count; ++i)
            {
                const Vec3 sums = m.m_collision.contacts[i].accumulatedImpulse;
                EXPECT_GE(sums.x, 0.0f) << trial << " pass " << pass << " contact " << i;
                // The two small terms only absorb rounding. Each tangent is held to the limit on
                // its own, not the length of both together.
                const float limit = m.friction * before[i] * (1 + 1e-5f) + 1e-6f;
                EXPECT_LE(std::fabs(sums.y), limit) << trial << " pass " << pass << " contact " << i;
                EXPECT_LE(std::fabs(sums.z), limit) << trial << " pass " << pass << " contact " << i;
            }
        }
    }
}

// Two spheres meeting head on: momentum kept, and they part at about the restitution times
// the speed they met with.
TEST(PhysicsSolver, HeadOnSpheresKeepMomentumAndBounceByTheRestitution)
{
    SolverBench bench;
    // Radii 1 and 1.5 with centres at -1 and 1.5 make the spheres touch exactly at the origin,
    // with no overlap to add a push.
    GameObject* a = bench.Ball(1.0f, {1, 0, 0}, {-1, 0, 0});
    GameObject* b = bench.Ball(1.5f, {-1, 0, 0}, {1.5f, 0, 0});
    const Vec3 momentum = VelocityOf(a) * MassOf(a) + VelocityOf(b) * MassOf(b);
    CollisionManifold m = SolverBench::Make(a, b, {1, 0, 0}, {{{0, 0, 0}, 0.0f}});
    bench.Prepare(m);
    bench.Passes(m, 8);
    const Vec3 after = VelocityOf(a) * MassOf(a) + VelocityOf(b) * MassOf(b);
    // The tolerance is a thousandth of the momentum itself, since the masses differ with the
    // radii.
    EXPECT_NEAR(after.x, momentum.x, 1e-3f * std::fabs(momentum.x));
    EXPECT_NEAR(after.y, 0.0f, 1e-4f);
    EXPECT_NEAR(after.z, 0.0f, 1e-4f);
    const float parting = VelocityOf(b).x - VelocityOf(a).x;
    // They close at 2, so a restitution of 0.2 parts them at 0.4.
    EXPECT_NEAR(parting, 0.2f * 2.0f, 0.02f);
    // The contact lies on the line through both centres, so the impulse has no lever arm to turn
    // them.
    EXPECT_NEAR(SpinOf(a).Length(), 0.0f, 1e-5f);
}

TEST(PhysicsSolver, SpheresMeetingInAWorldPartNearTheRestitution)
{
    PhysicsWorld world(2);
    // The surfaces start 0.8 apart and close at 1, so they meet after about 0.8 of the 2 seconds
    // and have time left to part.
    GameObject* a = world.Ball("A", {-1.0f, 0, 0}, 0.5f);
    GameObject* b = world.Ball("B", {1.0f, 0, 0}, 0.7f);
    for (GameObject* o : {a, b})
        PhysicsWorld::BodyOf(o).SetIfAllowGravity(false);
    PhysicsWorld::BodyOf(a).SetVelocity({0.5f, 0, 0});
    PhysicsWorld::BodyOf(b).SetVelocity({-0.5f, 0, 0});
    const float momentum = MassOf(a) * 0.5f - MassOf(b) * 0.5f;
    ASSERT_TRUE(world.Run(2.0f));
    const float va = VelocityOf(a).x, vb = VelocityOf(b).x;
    EXPECT_NEAR(MassOf(a) * va + MassOf(b) * vb, momentum, 2e-3f * MassOf(b));
    // The approach was 1; the push out of the first step's overlap adds a little.
    EXPECT_GT(vb - va, 0.15f);
    EXPECT_LT(vb - va, 0.35f);
    // Centre plus radius of A against centre minus radius of B: the surfaces themselves must be
    // clear of each other.
    EXPECT_LT(PhysicsWorld::At(a).x + 0.5f, PhysicsWorld::At(b).x - 0.7f) << "they parted";
}

TEST(PhysicsSolver, AZeroNormalIsSolvedAlongUp)
{
    SolverBench bench;
    GameObject* wall = bench.Wall({0, -1, 0});
    GameObject* ball = bench.Ball(0.5f, {0.3f, -1, 0.2f});
    CollisionManifold m = SolverBench::Make(wall, ball, {0, 0, 0}, {{{0, -0.5f, 0}, 0.0f}});
    bench.Prepare(m);
    const Vec3 n = m.m_collision.collisionNormal;
    EXPECT_EQ(n, Vec3(0, 1, 0));
    // The tangents must be built from the replaced normal. Built from the zero one they could not
    // be unit vectors at right angles to it. The product of two vectors here is the dot product.
    EXPECT_NEAR(m.tangent.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(m.bitangent.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(m.tangent * n, 0.0f, 1e-6f);
    EXPECT_NEAR(m.bitangent * n, 0.0f, 1e-6f);
    EXPECT_NEAR(m.tangent * m.bitangent, 0.0f, 1e-6f);
    bench.Passes(m, 8);
    // The slop lets it close at 0.01 at most.
    EXPECT_NEAR(VelocityOf(ball).y, -0.01f, 1e-3f);
}

TEST(PhysicsSolver, ImmovablePairsAndEmptyManifoldsLeaveVelocitiesAlone)
{
    SolverBench bench;
    GameObject* heavy = bench.Weightless({0, 0, 0});
    GameObject* other = bench.Weightless({1, 0, 0});
    ASSERT_EQ(PhysicsWorld::BodyOf(heavy).GetInverseMass(), 0.0f);
    const Vec3 wall = VelocityOf(heavy);
    // Both contacts overlap well beyond the slop, so any movable pair would be pushed apart.
    CollisionManifold pair = SolverBench::Make(heavy, other, {1, 0, 0}, {{{0.5f, 0, 0}, 0.2f}, {{0.5f, 0.1f, 0}, 0.1f}});
    bench.Prepare(pair);
    bench.Passes(pair, 8);
    for (unsigned i = 0; i < pair.m_collision.contactCount; ++i)
        EXPECT_EQ(pair.m_collision.contacts[i].accumulatedImpulse, Vec3()) << i;
    EXPECT_EQ(VelocityOf(heavy), wall);
    EXPECT_EQ(VelocityOf(other), wall);

    // Against a collider without a body as well.
    CollisionManifold onWall = SolverBench::Make(heavy, bench.Wall({0, -1, 0}), {0, -1, 0}, {{{0, -0.5f, 0}, 0.3f}});
    // The normal points down this time because the body is side A and the wall below it is side B.
    bench.Prepare(onWall);
    bench.Passes(onWall, 8);
    EXPECT_EQ(onWall.m_collision.contacts[0].accumulatedImpulse, Vec3());
    // With no inverse mass on either side there is nothing to divide by, so a row that is not
    // skipped would show up here as an infinity or NaN.
    for (float value : {VelocityOf(heavy).x, VelocityOf(heavy).y, VelocityOf(heavy).z})
        EXPECT_TRUE(std::isfinite(value));

    // No contacts: the velocities go back exactly as they were.
    GameObject* a = bench.Ball(0.5f, {0.1f, 0.2f, 0.3f}, {5, 0, 0});
    GameObject* b = bench.Ball(0.5f, {-0.3f, 0.7f, 0.9f}, {6, 0, 0});
    PhysicsWorld::BodyOf(a).SetAngularMomentum({1, 2, 3});
    // With no points the loop in Make does nothing and the manifold has zero contacts. The exact
    // comparisons below allow no rounding on the way through the solver.
    CollisionManifold empty = SolverBench::Make(a, b, {1, 0, 0}, {});
    bench.Prepare(empty);
    bench.Passes(empty, 3);
    EXPECT_EQ(VelocityOf(a), Vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(VelocityOf(b), Vec3(-0.3f, 0.7f, 0.9f));
    EXPECT_EQ(SpinOf(a), Vec3(1, 2, 3));
}

// Heavy bodies have tiny effective masses along their friction rows; the normal row must
// still stop them.
TEST(PhysicsSolver, HeavyBodiesAreStoppedByTheFloor)
{
    SolverBench bench;
    GameObject* floor = bench.Wall({0, -100, 0});
    GameObject* sphere = bench.Ball(10.0f, {0.5f, -2, 0});
    CollisionManifold m = SolverBench::Make(floor, sphere, {0, 1, 0}, {{{0, -10, 0}, 0.0f}}, 0.0f);
    bench.Prepare(m);
    // One pass is enough for a single contact straight below the centre. Restitution 0 rules out a
    // bounce, so only the closing speed of 0.01 that the slop allows is left.
    bench.Passes(m, 1);
    EXPECT_NEAR(VelocityOf(sphere).y, -0.01f, 1e-3f);
    EXPECT_GT(m.m_collision.contacts[0].accumulatedImpulse.x, 0.0f);

    GameObject* cube = bench.world.Crate("Cube", {0, 50, 0}, {24, 24, 24});
    PhysicsWorld::BodyOf(cube).SetIfAllowGravity(false);
    PhysicsWorld::BodyOf(cube).SetVelocity({0, -2, 0.5f});
    // The cube's side is 24 and its centre is at y = 50, so its bottom corners lie at 38, 12 out
    // along x and z.
    std::vector<Point> corners;
    for (float x : {-12.0f, 12.0f})
        for (float z : {-12.0f, 12.0f})
            corners.push_back({{x, 38, z}, 0.0f});
    CollisionManifold box = SolverBench::Make(floor, cube, {0, 1, 0}, corners, 0.0f);
    // The floor object is far from the cube, which does not matter: the solver works on the
    // contact points given and the wall has no body.
    bench.Prepare(box);
    bench.Passes(box, 8);
    // Four corners solved one after another leave some of the fall; skipped rows left all of it.
    EXPECT_GT(VelocityOf(cube).y, -0.1f);
}
