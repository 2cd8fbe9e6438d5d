// Dynamic AABB tree against brute force at 1,000, 10,000 and 100,000 leaves.
#include "System/General/DynamicAabbTree.h"
#include "System/Math/Frustum.h"
#include "System/Math/Line.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

using OrvaneEngine::AABB;
using OrvaneEngine::Line;
using OrvaneEngine::Vec3;

// Every allocation of the program is counted, so that a benchmark can report its own.
static std::atomic<long long> gAllocations{0};

// Not inlined, so that the compiler never pairs the builtin new with free().
[[gnu::noinline]] void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Node pages are over-aligned: their allocations count too.
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace
{
// Objects of half size 0.25 to 1 spread so that each has about one neighbour in reach.
struct Scene
{
    std::vector<AABB> boxes;
    std::vector<DynamicAabbTree::Node*> handles;
    DynamicAabbTree tree;
    float world;
    std::mt19937 rng{1234};

    explicit Scene(int n) : world(2.0f * std::cbrt(float(n)))
    {
        std::uniform_real_distribution<float> pos(-world, world), half(0.25f, 1);
        for (int i = 0; i < n; ++i)
        {
            boxes.emplace_back(Vec3(pos(rng), pos(rng), pos(rng)), Vec3(half(rng), half(rng), half(rng)));
            handles.push_back(tree.Insert(boxes.back(), unsigned(i)));
        }
    }
    Vec3 RandomPoint()
    {
        std::uniform_real_distribution<float> pos(-world, world);
        return {pos(rng), pos(rng), pos(rng)};
    }
    Frustum RandomFrustum()
    {
        // A narrow view from outside the world across it.
        const Vec3 eye(-world * 1.2f, 0, 0);
        const Vec3 right(0, 0, -1), up(0, 1, 0), fwd(1, 0, 0);
        const float dist[2] = {0.5f, world * 2.4f};
        Vec3 c[8];
        for (int k = 0; k < 2; ++k)
        {
            const Vec3 centre = eye + fwd * dist[k] + RandomPoint() * (0.1f * k);
            const Vec3 r = right * (dist[k] * 0.15f), u = up * (dist[k] * 0.15f);
            c[4 * k + 0] = centre + u + r;
            c[4 * k + 1] = centre + u - r;
            c[4 * k + 2] = centre - u - r;
            c[4 * k + 3] = centre - u + r;
        }
        return Frustum(c);
    }
};

// Inline and branch-free, so that the brute-force loops are as tight as they honestly get.
inline bool Overlap(const AABB& a, const AABB& b)
{
    return (std::fabs(a.center.x - b.center.x) <= a.halfExtents.x + b.halfExtents.x) &
           (std::fabs(a.center.y - b.center.y) <= a.halfExtents.y + b.halfExtents.y) &
           (std::fabs(a.center.z - b.center.z) <= a.halfExtents.z + b.halfExtents.z);
}

Scene& SceneOf(int n)
{
    // One scene per size, shared by the tree and brute-force runs.
    static std::vector<std::pair<int, Scene*>> scenes;
    for (auto& [size, scene] : scenes)
        if (size == n)
            return *scene;
    scenes.emplace_back(n, new Scene(n));
    return *scenes.back().second;
}

void Build(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::mt19937 rng(7);
    const float world = 2.0f * std::cbrt(float(n));
    std::uniform_real_distribution<float> pos(-world, world);
    std::vector<AABB> boxes;
    for (int i = 0; i < n; ++i)
        boxes.emplace_back(Vec3(pos(rng), pos(rng), pos(rng)), Vec3(0.5f, 0.5f, 0.5f));
    for (auto _ : state)
    {
        DynamicAabbTree tree;
        for (int i = 0; i < n; ++i)
            tree.Insert(boxes[i], unsigned(i));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// One more leaf in a full tree, then out again.
void InsertRemove(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    const AABB box(s.RandomPoint(), Vec3(0.5f, 0.5f, 0.5f));
    for (auto _ : state)
    {
        DynamicAabbTree::Node* h = s.tree.Insert(box, 0xFFFFFFFF);
        s.tree.Remove(h);
    }
}

template <bool Large>
void Move(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    std::uniform_int_distribution<size_t> pick(0, s.boxes.size() - 1);
    const long long before = gAllocations.load();
    long long moves = 0;
    for (auto _ : state)
    {
        const size_t i = pick(s.rng);
        AABB box = s.boxes[i];
        if (Large)
            box.center = s.RandomPoint();
        else
            box.center += Vec3(0.01f, -0.01f, 0.005f) * ((moves & 1) ? -1.0f : 1.0f);
        s.tree.Update(s.handles[i], box);
        s.boxes[i] = box;
        ++moves;
    }
    state.counters["allocs/move"] = double(gAllocations.load() - before) / double(moves);
}

// Query centres drawn before timing, so neither loop times the random-number generator.
const std::vector<Vec3>& QueryCentres(Scene& s)
{
    static std::vector<Vec3> centres;
    static const Scene* made = nullptr;
    if (made != &s)
    {
        centres.clear();
        for (int i = 0; i < 4096; ++i)
            centres.push_back(s.RandomPoint());
        made = &s;
    }
    return centres;
}

// Boxes of half size 1 round the drawn centres; `find` returns the leaves each overlaps.
template <typename Find>
void RunBoxQueries(benchmark::State& state, Scene& s, Find find)
{
    const std::vector<Vec3>& centres = QueryCentres(s);
    long long found = 0, queries = 0;
    for (auto _ : state)
    {
        const AABB q(centres[size_t(queries) % centres.size()], Vec3(1, 1, 1));
        const DynamicAabbTree::Results r = find(q);
        found += static_cast<long long>(r.size());
        ++queries;
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["hits/query"] = double(found) / double(queries);
}

void BoxQuery(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    RunBoxQueries(state, s, [&s](const AABB& q) { return s.tree.Query(q); });
}

void BoxQueryBrute(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    RunBoxQueries(state, s, [&s](const AABB& q) {
        DynamicAabbTree::Results r;
        for (size_t i = 0; i < s.boxes.size(); ++i)
            if (Overlap(s.boxes[i], q))
                r.emplace_back(-1.0f, unsigned(i));
        return r;
    });
}

void PairQuery(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    size_t pairs = 0;
    for (auto _ : state)
    {
        const DynamicAabbTree::Pairs p = s.tree.QuerySelfPairs();
        pairs = p.size();
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["pairs"] = double(pairs);
}

void PairQueryBrute(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    size_t pairs = 0;
    for (auto _ : state)
    {
        DynamicAabbTree::Pairs p;
        for (size_t i = 0; i < s.boxes.size(); ++i)
            for (size_t j = i + 1; j < s.boxes.size(); ++j)
                if (Overlap(s.boxes[i], s.boxes[j]))
                    p.emplace_back(unsigned(i), unsigned(j));
        pairs = p.size();
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["pairs"] = double(pairs);
}

void RayCast(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    for (auto _ : state)
    {
        const Line line(s.RandomPoint(), s.RandomPoint());
        const DynamicAabbTree::Results r = s.tree.RayCast(line);
        benchmark::DoNotOptimize(r.data());
    }
}

void RayCastBrute(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    for (auto _ : state)
    {
        const Line line(s.RandomPoint(), s.RandomPoint());
        DynamicAabbTree::Results r;
        for (size_t i = 0; i < s.boxes.size(); ++i)
        {
            const OrvaneEngine::LineHit hit = s.boxes[i].GetLineHit(line);
            if (!hit.hits.empty())
                r.emplace_back(line.direction * hit.hits[0].point, unsigned(i));
        }
        benchmark::DoNotOptimize(r.data());
    }
}

void FrustumQuery(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    const Frustum f = s.RandomFrustum();
    size_t seen = 0;
    for (auto _ : state)
    {
        const DynamicAabbTree::Results r = s.tree.Query(f);
        seen = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["visible"] = double(seen);
}

void FrustumQueryBrute(benchmark::State& state)
{
    Scene& s = SceneOf(int(state.range(0)));
    const Frustum f = s.RandomFrustum();
    std::vector<unsigned int> hints(s.boxes.size(), 0);
    size_t seen = 0;
    for (auto _ : state)
    {
        DynamicAabbTree::Results r;
        for (size_t i = 0; i < s.boxes.size(); ++i)
            if (f.CheckCollision(s.boxes[i], hints[i]) != 1)
                r.emplace_back(-1.0f, unsigned(i));
        seen = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["visible"] = double(seen);
}
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(Build) SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(InsertRemove) SIZES;
BENCHMARK(Move<false>)->Name("SmallMove") SIZES;
BENCHMARK(Move<true>)->Name("LargeMove") SIZES;
BENCHMARK(BoxQuery) SIZES;
BENCHMARK(BoxQueryBrute) SIZES;
BENCHMARK(RayCast) SIZES;
BENCHMARK(RayCastBrute) SIZES;
BENCHMARK(FrustumQuery) SIZES;
BENCHMARK(FrustumQueryBrute) SIZES;
BENCHMARK(PairQuery) SIZES->Unit(benchmark::kMillisecond);
// Quadratic: 100,000 leaves would take minutes per run.
BENCHMARK(PairQueryBrute)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
