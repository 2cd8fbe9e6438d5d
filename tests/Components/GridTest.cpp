// The path grid over a mesh made in code under a MeshRenderer, blocked through the real
// collision system's box query by tagged box colliders.
#include "Components/Grid.h"

#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "System/Graphics/Model.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// A flat rectangle's corners, in the order given, plus a raised point inside: the grid
// looks at X and Z only.
std::unique_ptr<Mesh> Rectangle(float x0, float x1, float z0, float z1)
{
    static Model model;
    std::vector<Vertex> vertices;
    for (const Vec3& p : {Vec3(x0, 0, z0), Vec3(x1, 0, z0), Vec3(x1, 0, z1), Vec3(x0, 0, z1),
                          Vec3((x0 + x1) / 2, 7, (z0 + z1) / 2)})
        vertices.push_back({p, Vec3(0, 1, 0), Vec2()});
    const AABB bounds = Mesh::BoundsOf(vertices);
    return std::make_unique<Mesh>(model, "GridFloor", std::move(vertices), std::vector<unsigned>{0, 1, 2, 0, 2, 3},
                                  std::vector<VertexBoneData>(5), std::vector<BoneInfo>{},
                                  std::vector<PhysicalTriangleMesh>{}, std::map<std::string, unsigned>{}, Mat4x4(),
                                  bounds);
}

json Settings(int x, int z, const std::string& tag) { return json{{"Grid_X", x}, {"Grid_Z", z}, {"Tag", tag}}; }

json With(json record, const char* key, json value)
{
    record[key] = std::move(value);
    return record;
}

struct GridWorld : CollisionWorld
{
    std::vector<std::unique_ptr<Mesh>> meshes;

    GridWorld() { factory.AddTag("Crate"); }

    // An object carrying a renderer with the mesh (none when mesh is null) and a grid read
    // from settings.
    Grid& MakeGrid(const Mesh* mesh, const json& settings, Vec3 position = {}, Vec3 scale = {1, 1, 1})
    {
        GameObject* object = Place("floor", position, scale);
        if (mesh)
            Add<MeshRenderer>(object).SetMesh(mesh);
        Grid& grid = Add<Grid>(object);
        grid.SetPhysics(&collision);
        grid.Deserialize(settings);
        return grid;
    }
    // The grid of the edge case: X from -10 to 10, Z from 0 to 40.
    Grid& Floor(int x = 20, int z = 20, const std::string& tag = "Crate")
    {
        meshes.push_back(Rectangle(-10, 10, 0, 40));
        return MakeGrid(meshes.back().get(), Settings(x, z, tag));
    }
    // A box a quarter of the cell's size on that cell, filed in the trees.
    GameObject* Block(const Grid& grid, int ix, int iz, const std::string& tag = "Crate")
    {
        GameObject* crate = Place("crate", grid.GetPosition(ix, iz) + Vec3(0, 0.5f, 0));
        crate->SetTag(tag);
        AddBox(crate, Vec3(grid.GetScale().x / 2, 1, grid.GetScale().y / 2));
        systemEvents.Update();
        return crate;
    }
};

struct CellIndex
{
    int x, z;
    bool operator==(const CellIndex&) const = default;
};

// Where a path point lies in a grid whose cell (0, 0) is at origin.
CellIndex IndexOf(const Grid& grid, const Vec3& point)
{
    const Vec3 origin = grid.GetPosition(0, 0);
    return {int(std::lround((point.x - origin.x) / grid.GetScale().x)),
            int(std::lround((point.z - origin.z) / grid.GetScale().y))};
}

float StepCost(CellIndex a, CellIndex b) { return a.x != b.x && a.z != b.z ? 1.414f : 1.0f; }

// The cheapest cost from start to goal over walkable cells with the grid's eight
// neighbours, by plain Dijkstra; infinity when there is no way. The start itself may be
// blocked.
double Cheapest(const Grid& grid, CellIndex start, CellIndex goal)
{
    const int nx = grid.GetGridX(), nz = grid.GetGridZ();
    std::vector<double> cost(size_t(nx * nz), std::numeric_limits<double>::infinity());
    std::vector<bool> done(cost.size(), false);
    cost[size_t(start.x * nz + start.z)] = 0;
    for (;;)
    {
        int best = -1;
        for (int i = 0; i < nx * nz; ++i)
            if (!done[size_t(i)] && std::isfinite(cost[size_t(i)]) && (best < 0 || cost[size_t(i)] < cost[size_t(best)]))
                best = i;
        if (best < 0)
            return std::numeric_limits<double>::infinity();
        const CellIndex at{best / nz, best % nz};
        if (at == goal)
            return cost[size_t(best)];
        done[size_t(best)] = true;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
            {
                const CellIndex next{at.x + dx, at.z + dz};
                if ((dx == 0 && dz == 0) || !grid.IsWalkable(next.x, next.z))
                    continue;
                double& c = cost[size_t(next.x * nz + next.z)];
                c = std::min(c, cost[size_t(best)] + StepCost(at, next));
            }
    }
}

// Whether the goal can be reached at all, by breadth-first search.
bool Reachable(const Grid& grid, CellIndex start, CellIndex goal)
{
    const int nz = grid.GetGridZ();
    std::vector<bool> seen(size_t(grid.GetGridX() * nz), false);
    std::deque<CellIndex> queue{start};
    seen[size_t(start.x * nz + start.z)] = true;
    while (!queue.empty())
    {
        const CellIndex at = queue.front();
        queue.pop_front();
        if (at == goal)
            return true;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
            {
                const CellIndex next{at.x + dx, at.z + dz};
                if (!grid.IsWalkable(next.x, next.z) || seen[size_t(next.x * nz + next.z)])
                    continue;
                seen[size_t(next.x * nz + next.z)] = true;
                queue.push_back(next);
            }
    }
    return false;
}

// The cost of a path that runs from the goal to the start through adjacent, distinct,
// walkable cells (the start excepted); NaN when it does not.
float CostOf(const Grid& grid, const std::vector<Vec3>& path)
{
    float cost = 0;
    std::vector<bool> seen(size_t(grid.GetGridX() * grid.GetGridZ()), false);
    for (size_t i = 0; i < path.size(); ++i)
    {
        const CellIndex at = IndexOf(grid, path[i]);
        const bool isStart = i + 1 == path.size();
        if ((!isStart && !grid.IsWalkable(at.x, at.z)) || seen[size_t(at.x * grid.GetGridZ() + at.z)])
            return std::nanf("");
        seen[size_t(at.x * grid.GetGridZ() + at.z)] = true;
        if (i == 0)
            continue;
        const CellIndex before = IndexOf(grid, path[i - 1]);
        if (std::abs(at.x - before.x) > 1 || std::abs(at.z - before.z) > 1)
            return std::nanf("");
        cost += StepCost(before, at);
    }
    return cost;
}
}

// Cells split the mesh's extent evenly, in columns along X; the owner's transform places
// them, without the renderer's model scale.
TEST(GridLayout, CellsSpanTheMeshExtentThroughTheOwnersTransform)
{
    struct Case
    {
        const char* what;
        float x0, x1, z0, z1;
        Vec3 position, scale;
        int nx, nz;
        Vec2 size;
        Vec3 first, last;
    };
    const Case cases[] = {
        {"the even floor", -10, 10, 0, 40, {}, {1, 1, 1}, 20, 20, {1, 2}, {-9.5f, 0, 1}, {9.5f, 0, 39}},
        {"moved and scaled", -10, 10, 0, 40, {100, 3, -50}, {2, 1, 0.5f}, 20, 20, {2, 1}, {81, 0, -49.5f},
         {119, 0, -30.5f}},
        {"uneven sizes", 0, 6, 0, 3, {}, {1, 1, 1}, 3, 1, {2, 3}, {1, 0, 1.5f}, {5, 0, 1.5f}},
        // Far beyond the old +-9999 start of the bounds.
        {"far out", 10000, 10020, -20040, -20000, {}, {1, 1, 1}, 4, 8, {5, 5}, {10002.5f, 0, -20037.5f},
         {10017.5f, 0, -20002.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GridWorld w;
        w.meshes.push_back(Rectangle(c.x0, c.x1, c.z0, c.z1));
        Grid& grid = w.MakeGrid(w.meshes.back().get(), Settings(c.nx, c.nz, ""), c.position, c.scale);
        EXPECT_TRUE(grid.HasMesh());
        EXPECT_NEAR(grid.GetScale().x, c.size.x, 1e-3f);
        EXPECT_NEAR(grid.GetScale().y, c.size.y, 1e-3f);
        ExpectNear(grid.GetPosition(0, 0), c.first, 1e-2f);
        ExpectNear(grid.GetPosition(c.nx - 1, c.nz - 1), c.last, 1e-2f);
        // Column ix, row iz.
        ExpectNear(grid.GetPosition(1, 0), c.first + Vec3(c.size.x, 0, 0), 1e-2f);
        for (auto [ix, iz] : {std::pair{-1, 0}, {0, -1}, {c.nx, 0}, {0, c.nz}})
            ExpectNear(grid.GetPosition(ix, iz), Vec3(0, 0, 0), 0);
        for (int ix = 0; ix < c.nx; ++ix)
            for (int iz = 0; iz < c.nz; ++iz)
                EXPECT_TRUE(grid.IsWalkable(ix, iz));
    }
}

// The renderer's mesh is what the cells come from: without a renderer there is no grid to
// search or test, and a renderer without a mesh, or with an empty one, keeps the cells.
TEST(GridLayout, WithoutAMeshTheCellsStayAsTheyWere)
{
    GridWorld w;
    GameObject* bare = w.Place("bare", {});
    Grid& lone = w.Add<Grid>(bare);
    lone.SetPhysics(&w.collision);
    lone.Deserialize(Settings(4, 4, "Crate"));
    EXPECT_FALSE(lone.HasMesh());
    EXPECT_TRUE(lone.PathFind(Vec3(0, 0, 0), Vec3(1, 0, 1)).empty());
    EXPECT_FALSE(lone.IsWalkable(0, 0));
    ExpectNear(lone.GetPosition(0, 0), Vec3(0, 0, 0), 0);
    GameObject* crate = w.Place("crate", Vec3(0, 0, 0));
    crate->SetTag("Crate");
    w.AddBox(crate, Vec3(1, 1, 1));
    w.systemEvents.Update();
    lone.Update();
    EXPECT_FALSE(lone.IsUpdated());

    Grid& grid = w.Floor(4, 4);
    MeshRenderer& renderer = *grid.GetOwner()->GetComponent<MeshRenderer>();
    const Vec3 corner = grid.GetPosition(3, 3);
    renderer.SetMesh(static_cast<const Mesh*>(nullptr));
    grid.ResizeX(2);
    EXPECT_TRUE(grid.HasMesh());
    EXPECT_EQ(grid.GetGridX(), 2);
    ExpectNear(grid.GetPosition(3, 3), corner, 0);
    EXPECT_EQ(grid.PathFind(grid.GetPosition(0, 0), corner).size(), 4u) << "the old cells still serve";

    static Model model;
    Mesh empty(model, "Empty", {}, {}, {}, {}, {}, {}, Mat4x4(), AABB());
    renderer.SetMesh(&empty);
    grid.ResizeZ(3);
    ExpectNear(grid.GetPosition(3, 3), corner, 0);
    EXPECT_NEAR(grid.GetScale().x, 5, 1e-5f);
}

// With nothing blocked, a path along a row is straight, a diagonal one steps diagonally;
// start = goal gives that one cell, even when it is blocked.
TEST(GridPaths, OpenGridPathsRunStraightAndEndpointsArePicked)
{
    GridWorld w;
    Grid& grid = w.Floor();
    // Goal first, start last.
    const std::vector<Vec3> row = grid.PathFind(Vec3(-9.4f, 0, 11.2f), Vec3(-2.6f, 0, 10.8f));
    ASSERT_EQ(row.size(), 8u);
    for (size_t i = 0; i < row.size(); ++i)
        ExpectNear(row[i], Vec3(-2.5f - float(i), 0, 11), 1e-4f);
    EXPECT_NEAR(CostOf(grid, row), 7, 1e-5f);

    const std::vector<Vec3> diagonal = grid.PathFind(grid.GetPosition(0, 0), grid.GetPosition(3, 3));
    ASSERT_EQ(diagonal.size(), 4u);
    for (int i = 0; i < 4; ++i)
        ExpectNear(diagonal[size_t(i)], grid.GetPosition(3 - i, 3 - i), 1e-4f);
    EXPECT_NEAR(CostOf(grid, diagonal), 3 * 1.414f, 1e-4f);

    const std::vector<Vec3> same = grid.PathFind(Vec3(0.4f, 9, 20.4f), Vec3(0.1f, -3, 20.2f));
    ASSERT_EQ(same.size(), 1u);
    ExpectNear(same[0], Vec3(0.5f, 0, 21), 1e-4f);
    w.Block(grid, 10, 10);
    grid.Update();
    ASSERT_FALSE(grid.IsWalkable(10, 10));
    EXPECT_EQ(grid.PathFind(grid.GetPosition(10, 10), grid.GetPosition(10, 10)).size(), 1u);
    EXPECT_EQ(grid.PathFind(grid.GetPosition(10, 10), grid.GetPosition(12, 10)).size(), 3u)
        << "a blocked start still leaves";
    EXPECT_TRUE(grid.PathFind(grid.GetPosition(12, 10), grid.GetPosition(10, 10)).empty())
        << "a blocked goal is never reached";

    // The nearest cell by squared distance in 3D; a tie keeps the earlier column; a point
    // farther than 999999 from every cell gets cell (0, 0).
    EXPECT_EQ(grid.PathFind(Vec3(0, 0, 1), Vec3(0, 0, 1)).front().x, -0.5f);
    ExpectNear(grid.PathFind(Vec3(9.5f, 2000, 39), Vec3(9.5f, 2000, 39)).front(), Vec3(-9.5f, 0, 1), 1e-4f);
}

// On random masks the path joins adjacent walkable cells from goal to start at the least
// cost (up to the small excess of a straight-line heuristic over diagonals of 1.414), and
// is empty exactly when the goal cannot be reached.
TEST(GridPaths, RandomMasksAgreeWithBruteForceSearches)
{
    const float excess = std::sqrt(2.0f) - 1.414f;
    int reached = 0, refused = 0;
    for (unsigned seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        GridWorld w;
        const int nx = 6 + int(random() % 7), nz = 5 + int(random() % 8);
        w.meshes.push_back(Rectangle(0, float(nx) * 1.5f, -float(nz), 0));
        Grid& grid = w.MakeGrid(w.meshes.back().get(), Settings(nx, nz, "Crate"));
        const float density = 0.15f + 0.05f * float(seed % 6);
        std::vector<bool> blocked(size_t(nx * nz));
        for (int ix = 0; ix < nx; ++ix)
            for (int iz = 0; iz < nz; ++iz)
                if (std::uniform_real_distribution<float>(0, 1)(random) < density)
                {
                    blocked[size_t(ix * nz + iz)] = true;
                    w.Block(grid, ix, iz);
                }
        grid.Update();
        for (int ix = 0; ix < nx; ++ix)
            for (int iz = 0; iz < nz; ++iz)
                ASSERT_EQ(grid.IsWalkable(ix, iz), !blocked[size_t(ix * nz + iz)]) << ix << ", " << iz;

        for (int trial = 0; trial < 12; ++trial)
        {
            const CellIndex start{int(random() % unsigned(nx)), int(random() % unsigned(nz))};
            const CellIndex goal{int(random() % unsigned(nx)), int(random() % unsigned(nz))};
            SCOPED_TRACE(testing::Message() << "from " << start.x << "," << start.z << " to " << goal.x << ","
                                            << goal.z);
            const Vec3 jitter(0.2f, 3, -0.3f);
            const std::vector<Vec3> path =
                grid.PathFind(grid.GetPosition(start.x, start.z) + jitter, grid.GetPosition(goal.x, goal.z) - jitter);
            const bool reachable =
                start == goal || (grid.IsWalkable(goal.x, goal.z) && Reachable(grid, start, goal));
            ASSERT_EQ(!path.empty(), reachable);
            if (path.empty())
            {
                ++refused;
                continue;
            }
            ++reached;
            EXPECT_EQ(IndexOf(grid, path.front()), goal);
            EXPECT_EQ(IndexOf(grid, path.back()), start);
            const float cost = CostOf(grid, path);
            const double best = Cheapest(grid, start, goal);
            ASSERT_FALSE(std::isnan(cost)) << "not a chain of adjacent walkable cells";
            EXPECT_GE(cost, best - 1e-4);
            EXPECT_LE(cost, best + excess * float(nx + nz) + 1e-4);
        }
    }
    // Both outcomes were seen often enough to mean something.
    EXPECT_GT(reached, 50);
    EXPECT_GT(refused, 10);
}

// An object with the grid's tag blocks the cell it stands on at the next Update, others
// do not; a blocked cell stays blocked after the object leaves, until a resize rebuilds.
// A blocked column cuts the grid in two.
TEST(GridBlocking, TaggedObjectsBlockUntilTheGridIsRebuilt)
{
    GridWorld w;
    w.factory.AddTag("Tree");
    Grid& grid = w.Floor(8, 8);
    GameObject* crate = w.Block(grid, 3, 4);
    w.Block(grid, 5, 5, "Tree");
    EXPECT_TRUE(grid.IsWalkable(3, 4)) << "nothing is tested before Update";
    grid.Update();
    EXPECT_FALSE(grid.IsUpdated());
    for (int ix = 0; ix < 8; ++ix)
        for (int iz = 0; iz < 8; ++iz)
            EXPECT_EQ(grid.IsWalkable(ix, iz), !(ix == 3 && iz == 4)) << ix << ", " << iz;

    crate->SetIfEnabled(false);
    grid.Update();
    EXPECT_FALSE(grid.IsWalkable(3, 4)) << "blocked cells are not tested again";
    grid.ResizeX(8);
    EXPECT_TRUE(grid.IsWalkable(3, 4));
    crate->SetIfEnabled(true);
    grid.ResizeZ(8);
    EXPECT_FALSE(grid.IsWalkable(3, 4)) << "a resize tests the rebuilt cells at once";

    std::vector<GameObject*> wall;
    for (int iz = 0; iz < 8; ++iz)
        wall.push_back(w.Block(grid, 6, iz));
    grid.Update();
    EXPECT_TRUE(grid.PathFind(grid.GetPosition(0, 0), grid.GetPosition(7, 7)).empty());
    EXPECT_FALSE(grid.PathFind(grid.GetPosition(0, 0), grid.GetPosition(5, 7)).empty());
    for (GameObject* part : wall)
        part->SetIfEnabled(false);
    grid.Update();
    EXPECT_TRUE(grid.PathFind(grid.GetPosition(0, 0), grid.GetPosition(7, 7)).empty());
    grid.ResizeX(8);
    EXPECT_FALSE(grid.PathFind(grid.GetPosition(0, 0), grid.GetPosition(7, 7)).empty());
}

// Sizes below 1 are refused: a record naming the key, a resize with out_of_range; nothing
// changes either way.
TEST(GridSettings, SizesBelowOneAreRefusedAndChangeNothing)
{
    GridWorld w;
    Grid& grid = w.Floor(4, 5);
    w.Block(grid, 1, 1);
    grid.Update();
    const json before = grid.Serialize();
    const Vec2 scale = grid.GetScale();
    auto unchanged = [&] {
        EXPECT_EQ(grid.Serialize(), before);
        EXPECT_EQ(grid.GetScale().x, scale.x);
        EXPECT_EQ(grid.GetScale().y, scale.y);
        EXPECT_FALSE(grid.IsWalkable(1, 1)) << "the cells were not rebuilt";
        EXPECT_TRUE(grid.IsWalkable(3, 4));
    };
    struct Case
    {
        json record;
        const char* key;
    };
    const Case cases[] = {
        {Settings(0, 5, "Crate"), "Grid_X"},     {Settings(-3, 5, "Crate"), "Grid_X"},
        {Settings(4, 0, "Crate"), "Grid_Z"},     {Settings(4, -1, "Other"), "Grid_Z"},
        {json{{"Grid_Z", 5}, {"Tag", "x"}}, "Grid_X"}, {json{{"Grid_X", 5}, {"Tag", "x"}}, "Grid_Z"},
        {json{{"Grid_X", 5}, {"Grid_Z", 5}}, "Tag"},  {With(Settings(4, 5, "Crate"), "Grid_X", "4"), "Grid_X"},
        {With(Settings(4, 5, "Crate"), "Grid_Z", 5e12), "Grid_Z"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record.dump());
        try
        {
            grid.Deserialize(c.record);
            ADD_FAILURE() << "read";
        }
        catch (const json::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
        unchanged();
    }
    for (int n : {0, -1, std::numeric_limits<int>::min()})
    {
        EXPECT_THROW(grid.ResizeX(n), std::out_of_range);
        EXPECT_THROW(grid.ResizeZ(n), std::out_of_range);
        unchanged();
    }

    // Through the loader: one line naming the entry and the key; the level loads on.
    json section;
    w.factory.Serialize(section);
    section["Factory"]["Grid"]["Data_1"]["Grid_Z"] = 0;
    GridWorld loaded;
    std::ostringstream out;
    auto* old = std::cout.rdbuf(out.rdbuf());
    loaded.factory.Deserialize(section, "Levels\\a.lvl");
    std::cout.rdbuf(old);
    EXPECT_NE(out.str().find("Levels\\a.lvl: Factory.Grid.Data_1"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("\"Grid_Z\""), std::string::npos) << out.str();
    const Grid* copy = loaded.factory.GetGameObjectByName("floor")->GetComponent<Grid>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Serialize(), Grid().Serialize());
    loaded.factory.ClearFactory();
}

// The record holds the three settings; a placeholder's record loads as a fresh grid, which
// is saved in full; a recycled slot starts like a new one.
TEST(GridSettings, RecordsRoundTripAndFreshGridsStartFromTheDefaults)
{
    GridWorld w;
    Grid& grid = w.Floor(6, 3, "Crate");
    EXPECT_EQ(grid.Serialize(), Settings(6, 3, "Crate"));
    EXPECT_EQ(Grid().Serialize(), Settings(20, 20, ""));
    EXPECT_FALSE(Grid().HasMesh());
    EXPECT_EQ(Grid().GetScale().x, 0);

    grid.Deserialize(json{{"AttachedID", 0}, {"ID", 0}, {"Enabled", true}});
    EXPECT_EQ(grid.Serialize(), Settings(20, 20, ""));
    EXPECT_NEAR(grid.GetScale().x, 1, 1e-5f) << "and it is built over its mesh";
    json section;
    w.factory.Serialize(section);
    EXPECT_EQ(section.at("Factory").at("Grid").at("Data_1").size(), 6u) << "three own keys and the pool's three";

    // The loader thread reads; the cells follow once the renderer has its mesh.
    w.meshes.push_back(Rectangle(0, 8, 0, 4));
    GameObject* owner = w.Place("late", {});
    MeshRenderer& renderer = w.Add<MeshRenderer>(owner);
    Grid& late = w.Add<Grid>(owner);
    late.DeserializeAsync(Settings(4, 2, "Crate"), nullptr);
    EXPECT_EQ(late.Serialize(), Settings(4, 2, "Crate"));
    renderer.SetMesh(w.meshes.back().get());
    late.PostDeserialize();
    EXPECT_NEAR(late.GetScale().x, 2, 1e-5f);
    EXPECT_EQ(late.PathFind(Vec3(0, 0, 0), Vec3(8, 0, 4)).size(), 4u);

    // The slot goes to another object.
    GameObject* owner2 = grid.GetOwner();
    w.Block(grid, 0, 0);
    grid.Deserialize(Settings(3, 3, "Crate"));
    grid.Update();
    owner2->RemoveComponent<Grid>();
    GameObject* next = w.Place("next", {});
    next->AddComponent<Grid>();
    Grid* reused = next->GetComponent<Grid>();
    ASSERT_EQ(reused, &grid);
    EXPECT_EQ(reused->Serialize(), Settings(20, 20, ""));
    EXPECT_FALSE(reused->HasMesh());
    EXPECT_EQ(reused->GetScale().x, 0);
    EXPECT_EQ(reused->GetScale().y, 0);
    EXPECT_FALSE(reused->IsWalkable(0, 0));
    EXPECT_TRUE(reused->PathFind(Vec3(), Vec3()).empty());
    ExpectNear(reused->GetPosition(1, 1), Vec3(0, 0, 0), 0);
}
