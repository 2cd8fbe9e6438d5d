// Contact islands: which manifolds are solved together, in which order, and by which task.
#include "Components/Rigidbody.h"
#include "Support/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using Hook = OrvaneEngine::PhysicsSystemTestHook;
using OrvaneTest::PhysicsWorld;

namespace
{
// Bodies and body-less colliders far apart, linked only by the manifolds a test makes.
template <typename Physics>
struct BasicGraph
{
    OrvaneTest::BasicPhysicsWorld<Physics> world;
    std::vector<GameObject*> bodies;
    std::vector<GameObject*> statics;
    // Per manifold: the body index of each side, -1 for a static one.
    std::vector<std::pair<int, int>> edges;
    // The physics system's island lists hold addresses into this vector once File has run, so link
    // everything first: a later push_back may move the manifolds and leave those pointers
    // dangling.
    std::vector<CollisionManifold> manifolds;

    // Bodies of radius 0.5 stand 10 apart and the static boxes lie 10 below them, so no two
    // objects touch on their own.
    BasicGraph(int bodyCount, int staticCount, unsigned workers = 1) : world(workers)
    {
        for (int i = 0; i < bodyCount; ++i)
            bodies.push_back(world.Ball("Body" + std::to_string(i), {float(i) * 10, 0, 0}, 0.5f));
        for (int i = 0; i < staticCount; ++i)
        {
            GameObject* object = world.Place("Static" + std::to_string(i), {float(i) * 10, -10, 0});
            world.AddBox(object, {1, 1, 1});
            statics.push_back(object);
        }
    }
    // A manifold between body a (or static ~a when a < 0) and body b (or static ~b).
    void Link(int a, int b)
    {
        // The complement lets one int name either kind of object: ~0 is -1 and means static 0, ~2
        // is -3 and means static 2, while 0 stays free for body 0. The edge stores plain -1 for
        // such a side, so it no longer tells which static it was.
        Collision c;
        c.collisionNormal = Vec3(0, 1, 0);
        c.AddContact({0, 0, 0}, 0.0f);
        GameObject* objectA = a >= 0 ? bodies[a] : statics[~a];
        GameObject* objectB = b >= 0 ? bodies[b] : statics[~b];
        CollisionManifold m(objectA->GetID(), objectB->GetID(), c);
        // A static object has no Rigidbody, so its side of the manifold holds a null body.
        m.bodyA = objectA->GetComponent<Rigidbody>();
        m.bodyB = objectB->GetComponent<Rigidbody>();
        manifolds.push_back(m);
        edges.push_back({a >= 0 ? a : -1, b >= 0 ? b : -1});
    }
    // Files every manifold as the step does; the islands as manifold indices.
    std::map<unsigned, std::vector<int>> File()
    {
        // The manifolds are presolved in the order they were linked. That order decides which id
        // an island gets and how its list is sorted, and the tests compare both exactly.
        Hook::BeginIslands(world.physics);
        for (CollisionManifold& m : manifolds)
            Hook::Presolve(world.physics, m);
        std::map<unsigned, std::vector<int>> islands;
        // An entry is made only when a manifold is found for it, so an id left with an empty list
        // by a merge does not show up in the result, just as Reference erases it.
        for (const auto& [id, list] : Hook::Islands(world.physics))
            for (CollisionManifold* m : list)
                islands[id].push_back(static_cast<int>(m - manifolds.data()));
        return islands;
    }
    // The result is -1 for a body that no manifold touched.
    int IslandOf(int body) const { return PhysicsWorld::BodyOf(bodies[body]).GetIslandID(); }
    // count links drawn from random: six in ten between two bodies, the rest a body and a
    // static collider, either way round.
    void LinkAtRandom(std::mt19937& random, int count)
    {
        // The bounds are inclusive, hence the -1. The graph needs at least one static collider, or
        // the range of wall is empty, and at least two bodies, or the redraw of b below never
        // ends.
        std::uniform_int_distribution<int> body(0, static_cast<int>(bodies.size()) - 1),
            wall(0, static_cast<int>(statics.size()) - 1), kind(0, 9);
        for (int k = 0; k < count; ++k)
        {
            // Rolls 0 to 5 link two bodies, 6 and 7 put the static collider on side A, 8 and 9 put
            // it on side B.
            const int roll = kind(random);
            if (roll < 6)
            {
                int a = body(random), b = body(random);
                while (b == a)
                    b = body(random);
                Link(a, b);
            }
            else if (roll < 8)
                Link(~wall(random), body(random));
            else
                Link(body(random), ~wall(random));
        }
    }
};
using Graph = BasicGraph<PhysicsSystem>;

// The islands as the rules state them, walked the slow way: every body relabelled on a merge,
// the merged island's list put in front.
struct Reference
{
    // The island id of each body, -1 until its first manifold.
    std::vector<int> id;
    std::map<unsigned, std::vector<int>> islands;
    // Ids handed out so far. A merge does not lower it, so an erased id is not used again and the
    // count can exceed the number of islands left.
    unsigned count = 0;

    Reference(int bodyCount, const std::vector<std::pair<int, int>>& edges) : id(bodyCount, -1)
    {
        for (int k = 0; k < static_cast<int>(edges.size()); ++k)
        {
            const auto [a, b] = edges[k];
            if (a >= 0 && b >= 0)
            {
                if (id[a] < 0 && id[b] < 0)
                {
                    id[a] = id[b] = static_cast<int>(count++);
                    islands[id[a]].push_back(k);
                }
                else if (id[a] < 0)
                {
                    id[a] = id[b];
                    islands[id[b]].push_back(k);
                }
                else if (id[b] < 0)
                {
                    id[b] = id[a];
                    islands[id[a]].push_back(k);
                }
                else if (id[a] != id[b])
                {
                    // Side A's island goes into side B's, whichever is older or larger. With edges
                    // (2,3), (0,1), (0,2) the third finds body 0 in island 1 and body 2 in island
                    // 0, so island 1 is the one to vanish.
                    const int into = id[b], from = id[a];
                    for (int& x : id)
                        if (x == from)
                            x = into;
                    std::vector<int>& target = islands[into];
                    // The moved manifolds keep their own order ahead of the target's, and the
                    // joining one goes last: lists {1} and {0} become {1, 0, 2}.
                    target.insert(target.begin(), islands[from].begin(), islands[from].end());
                    islands.erase(from);
                    target.push_back(k);
                }
                else
                    islands[id[a]].push_back(k);
            }
            else
            {
                // Exactly one side is a body here. A link between two statics would leave x at -1
                // and index outside id, so edges must not contain one.
                const int x = a >= 0 ? a : b;
                if (id[x] < 0)
                    id[x] = static_cast<int>(count++);
                islands[id[x]].push_back(k);
            }
        }
    }
};

// Connected components over body-body links only: a static collider links nothing.
std::vector<int> Components(int bodyCount, const std::vector<std::pair<int, int>>& edges)
{
    // Union-find: each body starts as its own root, find shortens the path as it climbs, and each
    // body-body edge hangs one root under the other.
    std::vector<int> parent(bodyCount);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int x) {
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    for (const auto& [a, b] : edges)
        if (a >= 0 && b >= 0)
            parent[find(a)] = find(b);
    // Resolving each body to its root lets callers compare two entries directly to see whether the
    // bodies are connected.
    std::vector<int> component(bodyCount);
    for (int i = 0; i < bodyCount; ++i)
        component[i] = find(i);
    return component;
}
}

TEST(PhysicsIslands, RandomContactGraphsGroupIntoTheirConnectedComponents)
{
    constexpr int kBodies = 24, kStatics = 3;
    for (unsigned seed = 1; seed <= 25; ++seed)
    {
        std::mt19937 random(seed);
        Graph graph(kBodies, kStatics);
        // From 7 links for the first seed to 55 for the last over 24 bodies, so the graphs range
        // from sparse ones with lone bodies to dense ones with many merges.
        graph.LinkAtRandom(random, 5 + static_cast<int>(seed) * 2);
        const std::map<unsigned, std::vector<int>> islands = graph.File();
        const Reference reference(kBodies, graph.edges);
        // This compares the order inside each list as well as its members, since solving goes
        // through the manifolds in that order.
        EXPECT_EQ(islands, reference.islands) << "seed " << seed;
        // The count covers merged-away ids too, so it is checked against the ids handed out and
        // not against islands.size().
        EXPECT_EQ(graph.world.physics.GetIslandCount(), reference.count) << "seed " << seed;

        const std::vector<int> component = Components(kBodies, graph.edges);
        std::vector<int> seen(graph.manifolds.size(), 0);
        for (const auto& [id, list] : islands)
            for (int k : list)
            {
                ++seen[k];
                // Every body of an island's manifolds carries that island's id.
                for (int side : {graph.edges[k].first, graph.edges[k].second})
                {
                    if (side >= 0)
                    {
                        EXPECT_EQ(graph.IslandOf(side), static_cast<int>(id)) << "seed " << seed;
                    }
                }
            }
        // No manifold may be lost in a merge or filed in two islands.
        EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << "seed " << seed;
        for (int i = 0; i < kBodies; ++i)
        {
            EXPECT_EQ(graph.IslandOf(i), reference.id[i]) << "seed " << seed << " body " << i;
            for (int j = i + 1; j < kBodies; ++j)
            {
                // Bodies without a manifold all carry -1 though each is a component of its own, so
                // comparing their ids would say nothing.
                if (graph.IslandOf(i) >= 0 && graph.IslandOf(j) >= 0)
                {
                    EXPECT_EQ(graph.IslandOf(i) == graph.IslandOf(j), component[i] == component[j])
                        << "seed " << seed << " bodies " << i << " " << j;
                }
            }
        }
    }
}

TEST(PhysicsIslands, AMergePutsTheMergedIslandFirstAndItsTaskStillReports)
{
    Graph graph(4, 0);
    graph.Link(2, 3); // island 0
    graph.Link(0, 1); // island 1
    graph.Link(0, 2); // joins 1 into 0
    graph.Link(3, 1);
    const auto islands = graph.File();
    // Link 2 puts island 1's list {1} before island 0's {0} and adds itself, giving {1, 0, 2}.
    // Link 3 joins two bodies already in island 0 and is simply appended.
    EXPECT_EQ(islands, (std::map<unsigned, std::vector<int>>{{0, {1, 0, 2, 3}}}));
    EXPECT_EQ(graph.world.physics.GetIslandCount(), 2u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graph.IslandOf(i), 0) << i;

    // One task per id handed out: the merged-away one solves nothing and still reports.
    PhysicsWorld& world = graph.world;
    Hook::LaunchIslands(world.physics);
    ASSERT_TRUE(OrvaneTest::WaitUntil([&] {
        world.systemEvents.Update();
        return world.islandReports >= 2;
    }));
    // The wait ends at two reports and would not notice a third, so the exact count is taken only
    // after settling.
    world.Settle();
    EXPECT_EQ(world.islandReports, 2u);
    EXPECT_EQ(world.syncs, 0u) << "islands launched outside a step end no frame";
}

namespace
{
// Counts the passes each manifold gets instead of solving it.
struct CountingPhysics : PhysicsSystem
{
    // Island tasks on several workers call ApplyImpulse at once, and all of them write to the one
    // map.
    std::mutex mutex;
    std::map<const CollisionManifold*, unsigned> passes;
    void ApplyImpulse(CollisionManifold& m) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ++passes[&m];
    }
};
}

// Tasks take several islands each, and a task may run after its step: still every island gets
// its passes exactly once a step and every id one report, for any number of islands and workers.
TEST(PhysicsIslands, EachIslandIsSolvedOnceAStepWhicheverTaskTakesIt)
{
    struct Case
    {
        unsigned workers;
        int bodies, statics, links;
    };
    for (const Case& c : {Case{1, 3, 1, 2}, Case{2, 12, 2, 6}, Case{3, 120, 4, 60}, Case{4, 200, 6, 500},
                          Case{6, 300, 8, 150}})
    {
        const std::string name = std::to_string(c.workers) + " workers, " + std::to_string(c.links) + " links";
        // Seeding with the link count gives each case its own graph, the same on every run.
        std::mt19937 random(c.links);
        BasicGraph<CountingPhysics> graph(c.bodies, c.statics, c.workers);
        graph.LinkAtRandom(random, c.links);
        const std::map<unsigned, std::vector<int>> islands = graph.File();
        // Merged-away ids report as well, so the reports to wait for follow this number and not
        // the size of islands.
        const unsigned ids = graph.world.physics.GetIslandCount();
        ASSERT_GT(ids, 0u) << name;

        constexpr unsigned kSteps = 4;
        for (unsigned step = 1; step <= kSteps; ++step)
        {
            // The islands are filed once and launched again for each step. The report counter runs
            // on, so step 3 waits for 3 * ids, and no launch starts before the reports of the one
            // before it are in.
            Hook::LaunchIslands(graph.world.physics);
            ASSERT_TRUE(OrvaneTest::WaitUntil([&] {
                graph.world.systemEvents.Update();
                return graph.world.islandReports >= step * ids;
            })) << name;
        }
        graph.world.Settle();
        EXPECT_EQ(graph.world.islandReports, kSteps * ids) << name;

        CountingPhysics& physics = graph.world.physics;
        // A task may still be running after the last report, so the map is read under the same
        // lock the tasks write it with.
        const std::lock_guard<std::mutex> lock(physics.mutex);
        std::size_t solved = 0;
        for (const auto& [id, list] : islands)
            for (int k : list)
            {
                // The number of passes depends on how many manifolds the island holds, so it is
                // asked for per island.
                const unsigned passes = Hook::Passes(physics, static_cast<unsigned>(list.size()));
                EXPECT_EQ(physics.passes[&graph.manifolds[k]], kSteps * passes) << name << " island " << id;
                ++solved;
            }
        // The loop above looked up every filed manifold, so a larger map would mean that something
        // else was given a pass.
        EXPECT_EQ(physics.passes.size(), solved) << name;
    }
}

// An island's task solves it on copies of its bodies' velocities: each body ends exactly as
// the same passes of ApplyImpulse, one manifold at a time on the bodies themselves, leave it,
// through merges and bodies on static colliders.
TEST(PhysicsIslands, IslandTasksMoveBodiesAsPassesOnTheBodiesDo)
{
    for (unsigned workers : {1u, 3u})
    {
        auto build = [](Graph& graph) {
            // The fixed seed gives both graphs the same links and the same starting velocities and
            // spins. What differs is only who runs the passes.
            std::mt19937 random(11);
            graph.LinkAtRandom(random, 40);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            for (GameObject* o : graph.bodies)
            {
                Rigidbody& body = PhysicsWorld::BodyOf(o);
                body.SetVelocity({unit(random), unit(random), unit(random)});
                body.SetAngularMomentum({unit(random), unit(random), unit(random)});
            }
        };
        Graph tasks(30, 3, workers), alone(30, 3, workers);
        build(tasks);
        build(alone);

        tasks.File();
        const unsigned ids = tasks.world.physics.GetIslandCount();
        Hook::LaunchIslands(tasks.world.physics);
        ASSERT_TRUE(OrvaneTest::WaitUntil([&] {
            tasks.world.systemEvents.Update();
            return tasks.world.islandReports >= ids;
        }));
        tasks.world.Settle();

        for (const auto& [id, list] : alone.File())
        {
            // Every pass goes through the whole list before the next begins. Each manifold starts
            // from the velocities the one before it left, so another order would give other
            // results.
            const unsigned passes = Hook::Passes(alone.world.physics, static_cast<unsigned>(list.size()));
            for (unsigned pass = 0; pass < passes; ++pass)
                for (int k : list)
                    Hook::ApplyImpulse(alone.world.physics, alone.manifolds[k]);
        }

        for (std::size_t i = 0; i < tasks.bodies.size(); ++i)
        {
            const Rigidbody& solved = PhysicsWorld::BodyOf(tasks.bodies[i]);
            const Rigidbody& expected = PhysicsWorld::BodyOf(alone.bodies[i]);
            // The comparison is exact, without a tolerance: the copies must go through the same
            // arithmetic in the same order as the bodies.
            EXPECT_EQ(solved.GetVelocity(), expected.GetVelocity()) << workers << " workers, body " << i;
            EXPECT_EQ(solved.GetAngularMomentum(), expected.GetAngularMomentum()) << workers << " workers, body " << i;
        }
        for (std::size_t k = 0; k < tasks.manifolds.size(); ++k)
        {
            // The impulse sums are kept in the manifold and not in a body, so they are compared
            // separately.
            EXPECT_EQ(tasks.manifolds[k].m_collision.contacts[0].accumulatedImpulse,
                      alone.manifolds[k].m_collision.contacts[0].accumulatedImpulse)
                << workers << " workers, manifold " << k;
            EXPECT_EQ(tasks.manifolds[k].solverA, nullptr) << "no manifold keeps the passes' copies";
            EXPECT_EQ(tasks.manifolds[k].solverB, nullptr);
        }
    }
}

TEST(PhysicsIslands, BodiesOnOneStaticColliderStayApart)
{
    // The static collider is side A of one manifold and side B of the other, so neither side may
    // pass an island on to the second body.
    Graph graph(2, 1);
    graph.Link(~0, 0);
    graph.Link(1, ~0);
    const auto islands = graph.File();
    EXPECT_EQ(islands, (std::map<unsigned, std::vector<int>>{{0, {0}}, {1, {1}}}));
    EXPECT_NE(graph.IslandOf(0), graph.IslandOf(1));
}

// Nothing is kept from one step to the next: a body joins the island of what strikes it in
// that step, and leaves it in the step after they part.
TEST(PhysicsIslands, IslandsAreRebuiltEveryStep)
{
    PhysicsWorld world(2);
    // The surfaces start 0.2 apart and close at 2, so the first frames see no contact and the
    // meeting comes after about 0.1 seconds.
    GameObject* striker = world.Ball("Striker", {-1.2f, 0, 0}, 0.5f);
    GameObject* target = world.Ball("Target", {0, 0, 0}, 0.5f);
    GameObject* far = world.Ball("Far", {20, 0, 0}, 0.5f);
    for (GameObject* o : {striker, target, far})
        PhysicsWorld::BodyOf(o).SetIfAllowGravity(false);
    PhysicsWorld::BodyOf(striker).SetVelocity({2, 0, 0});

    // The pair may be listed with either object as key A, so both orders count.
    auto touching = [&] {
        for (const CollisionManifold& m : *world.collision.GetFrameCollisions())
            if ((m.keyA == striker->GetID() && m.keyB == target->GetID()) ||
                (m.keyA == target->GetID() && m.keyB == striker->GetID()))
                return true;
        return false;
    };
    bool met = false, parted = false;
    for (int frame = 0; frame < 120 && !parted; ++frame)
    {
        ASSERT_TRUE(world.Frame());
        const int s = PhysicsWorld::BodyOf(striker).GetIslandID();
        const int t = PhysicsWorld::BodyOf(target).GetIslandID();
        // This body meets nothing, so it must stay without an island even while the other two
        // share one.
        EXPECT_EQ(PhysicsWorld::BodyOf(far).GetIslandID(), -1);
        if (touching())
        {
            met = true;
            EXPECT_GE(s, 0) << frame;
            EXPECT_EQ(s, t) << frame;
        }
        else
        {
            EXPECT_EQ(s, -1) << frame;
            EXPECT_EQ(t, -1) << frame;
            // Being apart counts as parted only once they have met; otherwise the loop would end
            // on its first frame.
            parted = met;
        }
    }
    EXPECT_TRUE(met);
    EXPECT_TRUE(parted);
}
