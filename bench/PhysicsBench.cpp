// Ten simulated seconds of rigid bodies in fixed 0.017 s steps beside Bullet's
// btDiscreteDynamicsWorld (btDbvtBroadphase, btSequentialImpulseConstraintSolver, its
// defaults) in the same run, both built from one table of bodies: the same shapes, masses
// (density 1) and gravity (0, -10, 0), and the engine's contact material (friction 1,
// restitution 0.2) given to Bullet's bodies. Bullet computes its own inertia of the shape,
// the same solid-body values the engine's bodies get.
//   stack: ten columns of ten unit boxes on a static floor;
//   cloud: 1,000 spheres and turned boxes falling from a seeded random cloud onto a floor.
// The engine's step runs from PhysicsSystem::Update to its PhysicsSyncEvent at 4 workers and
// should stay within 2x of Bullet's stepSimulation. Each iteration simulates the whole ten
// seconds from a fresh scene; the reported time is that of the steps alone.
// Counters: per_step and per_sim_s (seconds of run time); for the stack the largest horizontal
// drift of a box from its start, the lowest top box and "stands" (1 when every column's top is
// still at its height and no box has moved half its width); for the cloud the bodies sunk
// below the floor's top and the fastest body at the end. rows_per_step counts the solver's row
// solves of a step: the engine's three a contact (two friction, one normal) times its island's
// passes, Bullet's contact and friction rows times its iterations (10 by default; the
// iterations:60 runs give Bullet the engine's largest pass count). Bullet's solver_ns_per_row
// times its iterations alone; BM_EngineSolverPasses times the engine's passes alone over the
// islands of a scene's last step, so the two read as the cost of one row solve.
#include "BenchCollisionWorld.h"
#include "Components/Rigidbody.h"
#include "System/Event/EventListener.h"
#include "System/Event/FrameEvents.h"
#include "System/General/PhysicsSystem.h"
#include "System/Math/CollisionManifold.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

// Bullet's headers, not ours: quiet what they trip once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

using namespace OrvaneEngine;

namespace
{
constexpr float kStep = 0.017f;
constexpr int kSteps = 589; // ten simulated seconds: ceil(10 / 0.017)
constexpr float kGravity = -10.0f;
constexpr float kFriction = 1.0f;
constexpr float kRestitution = 0.2f;
constexpr float kFloorTop = 0.0f;

// One body of a scene as both sides build it.
struct BodySpec
{
    bool sphere;
    Vec3 half;     // half extents; a sphere's radius in x
    Vec3 position; // centre
    Vec3 degrees;  // Euler angles of the engine's Transform
    bool fixed;    // static collider, no rigid body

    float Mass() const
    {
        return sphere ? 1.3333334f * 3.1415927f * half.x * half.x * half.x : 8 * half.x * half.y * half.z;
    }
};

struct SceneSpec
{
    std::vector<BodySpec> bodies;
    // Stack scenes: the indices of each column's boxes, bottom first.
    std::vector<std::vector<std::size_t>> columns;
};

BodySpec Floor(float halfWidth)
{
    return {false, Vec3(halfWidth, 0.5f, halfWidth), Vec3(0, kFloorTop - 0.5f, 0), Vec3(), true};
}

constexpr int kColumns = 10;
constexpr int kColumnHeight = 10;
constexpr float kColumnGap = 2.0f;

// gap: the space left between boxes of a column, so that none starts in contact.
SceneSpec StackScene(float gap)
{
    SceneSpec scene;
    scene.bodies.push_back(Floor(50));
    for (int c = 0; c < kColumns; ++c)
    {
        auto& column = scene.columns.emplace_back();
        for (int i = 0; i < kColumnHeight; ++i)
        {
            column.push_back(scene.bodies.size());
            const Vec3 at(float(c - kColumns / 2) * kColumnGap, kFloorTop + 0.5f + float(i) * (1 + gap), 0);
            scene.bodies.push_back({false, Vec3(0.5f, 0.5f, 0.5f), at, Vec3(), false});
        }
    }
    return scene;
}

constexpr int kCloudSide = 10; // 10 x 10 x 10 bodies
constexpr float kCloudSpacing = 2.4f;

// Sizes 0.3 to 0.6 on a jittered lattice whose cells keep even the largest turned boxes apart.
SceneSpec CloudScene()
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> size(0.3f, 0.6f), jitter(-0.15f, 0.15f), turn(-180, 180);
    SceneSpec scene;
    scene.bodies.push_back(Floor(100));
    for (int i = 0; i < kCloudSide; ++i)
        for (int j = 0; j < kCloudSide; ++j)
            for (int k = 0; k < kCloudSide; ++k)
            {
                BodySpec b{};
                b.sphere = (i + j + k) % 2 == 0;
                // One draw per statement: the order of arguments' evaluation is open.
                b.half.x = size(rng);
                b.half.y = b.sphere ? b.half.x : size(rng);
                b.half.z = b.sphere ? b.half.x : size(rng);
                const float half = float(kCloudSide - 1) * kCloudSpacing / 2;
                b.position.x = float(i) * kCloudSpacing - half + jitter(rng);
                b.position.y = kFloorTop + 2 + float(j) * kCloudSpacing + jitter(rng);
                b.position.z = float(k) * kCloudSpacing - half + jitter(rng);
                if (!b.sphere)
                {
                    b.degrees.x = turn(rng);
                    b.degrees.y = turn(rng);
                    b.degrees.z = turn(rng);
                }
                scene.bodies.push_back(b);
            }
    return scene;
}

// What the counters read of a side after its run: the centre of each body of the table.
using Centres = std::vector<Vec3>;

void ReportStack(benchmark::State& state, const SceneSpec& scene, const Centres& at)
{
    float drift = 0, lowestTop = 1e30f;
    int standing = 0;
    for (const auto& column : scene.columns)
    {
        standing += std::abs(at[column.back()].y - scene.bodies[column.back()].position.y) < 0.1f;
        for (std::size_t i : column)
        {
            const Vec3 d = at[i] - scene.bodies[i].position;
            drift = std::max(drift, std::sqrt(d.x * d.x + d.z * d.z));
        }
        lowestTop = std::min(lowestTop, at[column.back()].y);
    }
    const float standingTop = scene.bodies[scene.columns[0].back()].position.y;
    state.counters["drift"] = drift;
    state.counters["top_min"] = lowestTop;
    state.counters["columns_standing"] = standing;
    state.counters["stands"] = drift < 0.5f && std::abs(lowestTop - standingTop) < 0.1f;
}

void ReportCloud(benchmark::State& state, const SceneSpec& scene, const Centres& at, const Centres& velocities)
{
    int sunk = 0;
    float fastest = 0;
    for (std::size_t i = 0; i < scene.bodies.size(); ++i)
    {
        if (scene.bodies[i].fixed)
            continue;
        sunk += at[i].y < kFloorTop;
        const Vec3 v = velocities[i];
        fastest = std::max(fastest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
    state.counters["sunk"] = sunk;
    state.counters["speed_max"] = fastest;
}

btVector3 ToBullet(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
Vec3 FromBullet(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}

// Bullet's solver as it is, counting the rows of each iteration and timing the iterations.
struct CountingSolver : btSequentialImpulseConstraintSolver
{
    std::uint64_t rows = 0;
    double seconds = 0;

    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override
    {
        const auto start = std::chrono::steady_clock::now();
        const btScalar residual = btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rows += std::uint64_t(m_tmpSolverContactConstraintPool.size()) + m_tmpSolverContactFrictionConstraintPool.size() +
                m_tmpSolverContactRollingFrictionConstraintPool.size() + m_tmpSolverNonContactConstraintPool.size();
        return residual;
    }
};

struct BulletWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    CountingSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletWorld(const SceneSpec& scene, bool sleeping, int iterations)
    {
        world.setGravity(btVector3(0, kGravity, 0));
        world.getSolverInfo().m_numIterations = iterations;
        // Bullet multiplies the two bodies' values: these give the engine's per contact.
        const float restitution = std::sqrt(kRestitution);
        for (const BodySpec& b : scene.bodies)
        {
            if (b.sphere)
                shapes.push_back(std::make_unique<btSphereShape>(b.half.x));
            else
                shapes.push_back(std::make_unique<btBoxShape>(ToBullet(b.half)));
            btQuaternion q;
            const float k = 3.1415927f / 180;
            q.setEulerZYX(b.degrees.z * k, b.degrees.y * k, b.degrees.x * k);
            const float mass = b.fixed ? 0 : b.Mass();
            btVector3 inertia(0, 0, 0);
            if (!b.fixed)
                shapes.back()->calculateLocalInertia(mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform = btTransform(q, ToBullet(b.position));
            info.m_friction = kFriction;
            info.m_restitution = restitution;
            auto body = std::make_unique<btRigidBody>(info);
            if (!sleeping)
                body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~BulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void Step() { world.stepSimulation(kStep, 0); }
    std::uint64_t Rows() const { return solver.rows; }
    void Report(benchmark::State& state) const
    {
        if (solver.rows)
            state.counters["solver_ns_per_row"] = solver.seconds * 1e9 / double(solver.rows);
    }

    Centres Positions() const
    {
        Centres at;
        for (const auto& body : bodies)
            at.push_back(FromBullet(body->getWorldTransform().getOrigin()));
        return at;
    }
    Centres Velocities() const
    {
        Centres v;
        for (const auto& body : bodies)
            v.push_back(FromBullet(body->getLinearVelocity()));
        return v;
    }
};

// The systems of the physics chain wired as the root wires them; each step is one frame of
// 0.017 s, from PhysicsSystem::Update until its PhysicsSyncEvent is delivered.
struct EngineWorld : OrvaneBench::BenchCollisionWorld
{
    PhysicsSystem physics;
    EventListener listener;
    std::vector<GameObject*> objects;
    unsigned synced = 0;

    EngineWorld(const SceneSpec& scene, unsigned workers)
    {
        physics.SetGameObjectFactory(&factory);
        physics.SetSystemEventManager(&systemEvents);
        physics.SetScheduler(&scheduler);
        collision.SetPhysics(physics);
        physics.SetCollisionSystem(&collision);
        physics.InitializeSystem();
        listener.Register(&systemEvents, this, &EngineWorld::OnSync);

        for (const BodySpec& b : scene.bodies)
        {
            GameObject* o = Place(b.position, b.degrees);
            if (b.sphere)
                AddSphere(o, b.half.x);
            else
                AddBox(o, b.half * 2, b.fixed);
            // After the collider: the body takes its mass from it.
            if (!b.fixed)
                o->AddComponent<Rigidbody>();
            objects.push_back(o);
        }
        Start(workers);
    }
    // No task may outlive the physics system it calls.
    ~EngineWorld() { scheduler.DrainTasks(); }
    EngineWorld(const EngineWorld&) = delete;
    EngineWorld& operator=(const EngineWorld&) = delete;

    void OnSync(PhysicsSyncEvent*) { ++synced; }

    void Step()
    {
        const unsigned before = synced;
        physics.Update(kStep);
        while (synced == before)
            systemEvents.Update();
        // The step marked the bodies' transforms edited; the frame's factory pass would take them.
        transformEvents.ClearEvents();
    }
    // The row solves of the last sub-step's islands.
    std::uint64_t LastStepRows() { return SolvedRows(*collision.GetFrameCollisions()); }
    std::uint64_t Rows() const { return rows; }
    void Report(benchmark::State&) const {}

    // Three rows a contact times the passes of its island, the manifolds linked through
    // shared bodies as the step links them.
    template <typename Manifolds>
    static std::uint64_t SolvedRows(Manifolds& manifolds)
    {
        std::map<const Rigidbody*, const Rigidbody*> up;
        auto root = [&](const Rigidbody* body) {
            const Rigidbody* r = up.try_emplace(body, body).first->second;
            while (r != up[r])
                r = up[r];
            up[body] = r;
            return r;
        };
        for (const CollisionManifold& m : manifolds)
            if (m.bodyA && m.bodyB)
                up[root(m.bodyA)] = root(m.bodyB);
        struct Island
        {
            std::uint64_t manifolds = 0, contacts = 0;
        };
        std::map<const Rigidbody*, Island> islands;
        for (const CollisionManifold& m : manifolds)
            if (m.bodyA || m.bodyB)
            {
                Island& island = islands[root(m.bodyA ? m.bodyA : m.bodyB)];
                ++island.manifolds;
                island.contacts += std::min(m.m_collision.contactCount, Collision::MaxContacts);
            }
        std::uint64_t rows = 0;
        for (const auto& [body, island] : islands)
            rows += 3 * island.contacts *
                    std::min<std::uint64_t>(PhysicsSystem::kPassFactor * island.manifolds, PhysicsSystem::kMaxPasses);
        return rows;
    }
    std::uint64_t rows = 0;

    Centres Positions() const
    {
        Centres at;
        for (GameObject* o : objects)
            at.push_back(o->GetComponent<Transform>()->GetWorldPosition());
        return at;
    }
    Centres Velocities() const
    {
        Centres v;
        for (GameObject* o : objects)
        {
            const Rigidbody* body = o->GetComponent<Rigidbody>();
            v.push_back(body ? body->GetVelocity() : Vec3());
        }
        return v;
    }
};

// Runs the scene's ten seconds per iteration on a fresh World(scene, args...), timing the
// steps only, then lets report read the last world.
template <typename World, typename Report, typename... Args>
void Simulate(benchmark::State& state, const SceneSpec& scene, Report report, Args... args)
{
    std::unique_ptr<World> world;
    for (auto _ : state)
    {
        world.reset();
        world = std::make_unique<World>(scene, args...);
        double seconds = 0;
        for (int i = 0; i < kSteps; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            world->Step();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Untimed: the engine's rows are counted from the step's manifolds.
            if constexpr (std::is_same_v<World, EngineWorld>)
                world->rows += world->LastStepRows();
        }
        state.SetIterationTime(seconds);
    }
    report(*world);
    world->Report(state);
    state.counters["rows_per_step"] = double(world->Rows()) / kSteps;
    const double steps = double(state.iterations()) * kSteps;
    state.counters["per_step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_sim_s"] =
        benchmark::Counter(steps * kStep, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The stack with its boxes touching (gap 0) or 1 mm apart (gap 1).
const SceneSpec& Stack(benchmark::State& state)
{
    static const SceneSpec touching = StackScene(0), apart = StackScene(0.001f);
    return state.range(1) ? apart : touching;
}
const SceneSpec& Cloud()
{
    static const SceneSpec scene = CloudScene();
    return scene;
}

void BM_EngineStack(benchmark::State& state)
{
    Simulate<EngineWorld>(
        state, Stack(state), [&](const EngineWorld& w) { ReportStack(state, Stack(state), w.Positions()); },
        static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_EngineStack)->ArgNames({"workers", "gap_mm"})->ArgsProduct({{4, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_EngineCloud(benchmark::State& state)
{
    Simulate<EngineWorld>(
        state, Cloud(), [&](const EngineWorld& w) { ReportCloud(state, Cloud(), w.Positions(), w.Velocities()); },
        static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_EngineCloud)->ArgName("workers")->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

// The engine's passes alone: the scene run at one worker (the stack 2 s, the cloud 5 s, once
// it lies on the floor), then its last step's islands solved again and again on this thread
// (the rows the step built kept).
void BM_EngineSolverPasses(benchmark::State& state)
{
    EngineWorld world(state.range(0) ? Cloud() : Stack(state), 1);
    for (int i = 0, settle = state.range(0) ? 294 : 118; i < settle; ++i)
        world.Step();
    const std::uint64_t rows = world.LastStepRows();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        world.physics.SolveIslands(0, world.physics.GetIslandCount());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        // The reports of a finished step start nothing.
        world.systemEvents.Update();
    }
    state.counters["rows"] = double(rows);
    state.counters["solver_ns_per_row"] = seconds * 1e9 / (double(rows) * double(state.iterations()));
}
BENCHMARK(BM_EngineSolverPasses)->ArgNames({"cloud", "gap_mm"})->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseManualTime();

// sleeping 1 is Bullet's default; 0 keeps every body awake, as the engine does. iterations 60
// is the engine's largest pass count, for the cost of a row beside the engine's.
void BM_BulletStack(benchmark::State& state)
{
    Simulate<BulletWorld>(
        state, Stack(state), [&](const BulletWorld& w) { ReportStack(state, Stack(state), w.Positions()); },
        state.range(0) != 0, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_BulletStack)
    ->ArgNames({"sleeping", "gap_mm", "iterations"})
    ->ArgsProduct({{1, 0}, {0, 1}, {10}})
    ->Args({0, 0, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_BulletCloud(benchmark::State& state)
{
    Simulate<BulletWorld>(
        state, Cloud(), [&](const BulletWorld& w) { ReportCloud(state, Cloud(), w.Positions(), w.Velocities()); },
        state.range(0) != 0, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_BulletCloud)
    ->ArgNames({"sleeping", "iterations"})
    ->Args({1, 10})
    ->Args({0, 10})
    ->Args({0, 60})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
}

BENCHMARK_MAIN();
