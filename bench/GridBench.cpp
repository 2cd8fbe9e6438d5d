// Path finding across a 64 x 64 grid with a third of its cells blocked by tagged boxes
// (filed through the collision system's box query), between random pairs of cells, and
// one Update that tests every cell against the scene.
#include "BenchCollisionWorld.h"
#include "Components/Grid.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "System/Graphics/Model.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace OrvaneEngine;

namespace
{
// Times two grid operations on a GridScene that each benchmark function builds before its timed
// loop, so the set-up stays out of the figures. The constructor works in a fixed order: floor and
// grid, then walls, then an event pass and a grid update, and last the trips, which ask the
// updated grid which cells are walkable. PathFind cycles through those stored trips, while
// UpdateAfterRebuild works on the grid alone.
constexpr int kCells = 64;

struct GridScene : OrvaneBench::BenchCollisionWorld
{
    Model model;
    std::unique_ptr<Mesh> mesh;
    Grid* grid = nullptr;
    std::vector<std::pair<Vec3, Vec3>> trips;

    GridScene()
    {
        factory.AddTag("Wall");

        // Four corners of a flat square from (0, 0, 0) to (64, 0, 64), with normals up. The index
        // list stays empty.
        std::vector<Vertex> corners;
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(kCells, 0, 0), Vec3(kCells, 0, kCells), Vec3(0, 0, kCells)})
            corners.push_back({p, Vec3(0, 1, 0), Vec2()});
        mesh = std::make_unique<Mesh>(model, "Floor", corners, std::vector<unsigned>{}, std::vector<VertexBoneData>{},
                                      std::vector<BoneInfo>{}, std::vector<PhysicalTriangleMesh>{},
                                      std::map<std::string, unsigned>{}, Mat4x4(), AABB());
        GameObject* floor = Place(Vec3());
        floor->AddComponent<MeshRenderer>();
        floor->GetComponent<MeshRenderer>()->SetMesh(mesh.get());
        floor->AddComponent<Grid>();
        grid = floor->GetComponent<Grid>();
        grid->SetPhysics(&collision);
        grid->Deserialize(json{{"Grid_X", kCells}, {"Grid_Z", kCells}, {"Tag", "Wall"}});

        // The fixed seed gives the same walls and trips from run to run with the same standard
        // library, so timings can be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int ix = 0; ix < kCells; ++ix)
            for (int iz = 0; iz < kCells; ++iz)
                if (unit(random) < 0.3f)
                {
                    GameObject* wall = Place(grid->GetPosition(ix, iz));
                    wall->SetTag("Wall");
                    AddBox(wall, Vec3(0.5f, 1, 0.5f));
                }
        // Events are pumped before the grid update, and both come before the first IsWalkable call
        // below.
        systemEvents.Update();
        grid->Update();
        std::uniform_int_distribution<int> cell(0, kCells - 1);
        while (trips.size() < 64)
        {
            // Only the goal (c, d) has to be walkable. The start (a, b) may lie in a blocked cell,
            // and a trip may repeat or start at its own goal.
            const int a = cell(random), b = cell(random), c = cell(random), d = cell(random);
            if (grid->IsWalkable(c, d))
                trips.emplace_back(grid->GetPosition(a, b), grid->GetPosition(c, d));
        }
    }
    // The renderer lets go of the mesh before the mesh goes.
    ~GridScene() { factory.ClearFactory(); }
};

void PathFind(benchmark::State& state)
{
    GridScene scene;
    size_t next = 0, found = 0, points = 0;
    for (auto _ : state)
    {
        // The index wraps round: with 64 trips, iteration 64 takes trip 0 again.
        const auto& [from, to] = scene.trips[next++ % scene.trips.size()];
        const std::vector<Vec3> path = scene.grid->PathFind(from, to);
        found += path.empty() ? 0 : 1;
        points += path.size();
        benchmark::DoNotOptimize(path.data());
    }
    // The share of searches that gave a path: 48 non-empty paths in 64 iterations read 0.75. The
    // points average below also divides by all iterations, so empty paths pull it down.
    state.counters["found"] = benchmark::Counter(double(found) / double(state.iterations()));
    state.counters["points"] = benchmark::Counter(double(points) / double(state.iterations()));
}
BENCHMARK(PathFind)->Unit(benchmark::kMicrosecond);

void UpdateAfterRebuild(benchmark::State& state)
{
    GridScene scene;
    for (auto _ : state)
        scene.grid->ResizeX(kCells); // rebuild, then every cell tested
}
BENCHMARK(UpdateAfterRebuild)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
