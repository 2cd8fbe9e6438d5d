// Dynamic AABB tree against brute force at 1,000, 10,000 and 100,000 leaves, and beside
// Bullet's btDbvt in the same run: the same true boxes, the same fat margin, the same moves
// and queries at 10,000 and 100,000 leaves.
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

// Bullet's own plane classification leaves two corners unset on a path it never takes; the
// compiler cannot see that once it is inlined here. Bullet's code, not ours: quiet it there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#pragma GCC diagnostic pop

using OrvaneEngine::AABB;
using OrvaneEngine::Line;
using OrvaneEngine::Vec3;

#include "AllocationCounter.h"

namespace
{
// A narrow view from outside the world along +x across it, its far end moved by `aim`.
Frustum ViewAcross(float world, const Vec3& aim)
{
    const Vec3 eye(-world * 1.2f, 0, 0);
    const Vec3 right(0, 0, -1), up(0, 1, 0), fwd(1, 0, 0);
    const float dist[2] = {0.5f, world * 2.4f};
    Vec3 c[8];
    for (int k = 0; k < 2; ++k)
    {
        const Vec3 centre = eye + fwd * dist[k] + aim * float(k);
        const Vec3 r = right * (dist[k] * 0.15f), u = up * (dist[k] * 0.15f);
        c[4 * k + 0] = centre + u + r;
        c[4 * k + 1] = centre + u - r;
        c[4 * k + 2] = centre - u - r;
        c[4 * k + 3] = centre - u + r;
    }
    return Frustum(c);
}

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
    Frustum RandomFrustum() { return ViewAcross(world, RandomPoint() * 0.1f); }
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
    const long long before = BenchAllocations::Now();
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
    state.counters["allocs/move"] = double(BenchAllocations::Now() - before) / double(moves);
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


// ---- Side by side with btDbvt ----
namespace
{
constexpr float kFat = 1.1f; // the tree's margin: half extents grown by a tenth
constexpr int kFrames = 50;
constexpr int kQueries = 1000;

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btDbvtVolume BtBox(const AABB& b) { return btDbvtVolume::FromCE(Bt(b.center), Bt(b.halfExtents)); }
AABB Fat(const AABB& b) { return AABB(b.center, b.halfExtents * kFat); }
// Inline, as the engine's own test is: the baseline pays no call for the rule it is given.
inline bool StrictlyInside(const AABB& inner, const AABB& outer)
{
    const Vec3 lo = outer.center - outer.halfExtents, hi = outer.center + outer.halfExtents;
    const Vec3 innerLo = inner.center - inner.halfExtents, innerHi = inner.center + inner.halfExtents;
    return innerLo.x > lo.x && innerLo.y > lo.y && innerLo.z > lo.z && innerHi.x < hi.x && innerHi.y < hi.y &&
           innerHi.z < hi.z;
}

// One scene, moves and queries, given to both trees alike.
struct Workload
{
    explicit Workload(int n) : world(2.0f * std::cbrt(float(n)))
    {
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> pos(-world, world), half(0.25f, 1), step(-0.05f, 0.05f);
        for (int i = 0; i < n; ++i)
        {
            start.emplace_back(Vec3(pos(rng), pos(rng), pos(rng)), Vec3(half(rng), half(rng), half(rng)));
            velocity.emplace_back(step(rng), step(rng), step(rng));
        }
        for (int i = 0; i < n / 10; ++i)
            jumps.emplace_back(pos(rng), pos(rng), pos(rng));
        for (int i = 0; i < kQueries; ++i)
        {
            boxes.emplace_back(Vec3(pos(rng), pos(rng), pos(rng)), Vec3(1, 1, 1));
            const Vec3 a(pos(rng), pos(rng), pos(rng)), b(pos(rng), pos(rng), pos(rng));
            rays.emplace_back(a, b);
            frustums.push_back(MakeFrustum(rng));
        }
    }

    // A narrow view from outside the world across it, aimed at a random point.
    Frustum MakeFrustum(std::mt19937& rng) const
    {
        std::uniform_real_distribution<float> pos(-world, world);
        return ViewAcross(world, Vec3(0, pos(rng) * 0.5f, pos(rng) * 0.5f));
    }

    // Object i's true box after frame f (i moves by its velocity; a tenth of the objects,
    // a different tenth each frame, jump to a new place): 1.1 n moves a frame.
    template <typename Move>
    void Frame(std::vector<AABB>& now, int frame, Move move) const
    {
        const std::size_t n = now.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            now[i].center += velocity[i];
            move(i, now[i]);
        }
        for (std::size_t k = 0; k < jumps.size(); ++k)
        {
            const std::size_t i = (std::size_t(frame) * 7919 + k * 10) % n;
            now[i].center = jumps[(k + std::size_t(frame)) % jumps.size()];
            move(i, now[i]);
        }
    }

    float world;
    std::vector<AABB> start;
    std::vector<Vec3> velocity;
    std::vector<Vec3> jumps;
    std::vector<AABB> boxes;
    std::vector<Line> rays;
    std::vector<Frustum> frustums;
};

// The engine's tree with the workload's objects in it.
struct EngineSide
{
    using Keys = DynamicAabbTree::Results;
    explicit EngineSide(const Workload& w) : now(w.start)
    {
        for (std::size_t i = 0; i < now.size(); ++i)
            handles.push_back(tree.Insert(now[i], unsigned(i)));
    }
    void Move(std::size_t i, const AABB& box)
    {
        // The tree's own rule, as BulletSide applies it: counted, not changed.
        reinserts += handles[i]->mParent && !StrictlyInside(box, handles[i]->mAabb) ? 1 : 0;
        tree.Update(handles[i], box);
    }
    const DynamicAabbTree::Node* Root() const
    {
        const DynamicAabbTree::Node* n = handles[0];
        while (n->mParent)
            n = n->mParent;
        return n;
    }

    std::vector<AABB> now;
    std::vector<DynamicAabbTree::Node*> handles;
    DynamicAabbTree tree;
    int frame = 0;
    long long reinserts = 0; // moves that left the stored box
};

// Collects leaf keys, as the engine's queries do.
struct Collector : btDbvt::ICollide
{
    Collector() = default;
    explicit Collector(std::vector<unsigned int>& out) : keys(&out) {}
    std::vector<unsigned int>* keys = nullptr;
    long long pairs = 0;
    void Process(const btDbvtNode* leaf) override { keys->push_back(unsigned(leaf->dataAsInt)); }
    void Process(const btDbvtNode* leaf, btScalar) override { Process(leaf); }
    void Process(const btDbvtNode*, const btDbvtNode*) override { ++pairs; }
};

// btDbvt with the same objects, fattened the same way and moved by the same rule: a leaf is
// re-inserted, with the fattened new box, when the true box leaves its stored one.
struct BulletSide
{
    using Keys = std::vector<unsigned int>;
    explicit BulletSide(const Workload& w) : now(w.start)
    {
        for (std::size_t i = 0; i < now.size(); ++i)
        {
            stored.push_back(Fat(now[i]));
            leaves.push_back(tree.insert(BtBox(stored.back()), nullptr));
            leaves.back()->dataAsInt = int(i);
        }
    }
    void Move(std::size_t i, const AABB& box)
    {
        if (StrictlyInside(box, stored[i]))
            return;
        ++reinserts;
        stored[i] = Fat(box);
        btDbvtVolume volume = BtBox(stored[i]);
        tree.update(leaves[i], volume);
    }

    std::vector<AABB> now;
    std::vector<AABB> stored;
    std::vector<btDbvtNode*> leaves;
    btDbvt tree;
    btAlignedObjectArray<const btDbvtNode*> stack;
    int frame = 0;
    long long reinserts = 0;
    const btDbvtNode* Root() const { return tree.m_root; }
};

const Workload& WorkloadOf(int n)
{
    static std::vector<std::pair<int, std::unique_ptr<Workload>>> workloads;
    for (auto& [size, w] : workloads)
        if (size == n)
            return *w;
    return *workloads.emplace_back(n, std::make_unique<Workload>(n)).second;
}

// One frame of the workload's moves on a side.
template <typename Side>
void MoveFrame(const Workload& w, Side& side)
{
    w.Frame(side.now, side.frame++, [&](std::size_t i, const AABB& box) { side.Move(i, box); });
}

// Each side's tree after kFrames frames of moves, so that every query meets trees as a
// running game leaves them, whichever benchmark runs first.
template <typename Side>
Side& SideOf(int n)
{
    static std::vector<std::pair<int, std::unique_ptr<Side>>> sides;
    for (auto& [size, side] : sides)
        if (size == n)
            return *side;
    const Workload& w = WorkloadOf(n);
    Side& side = *sides.emplace_back(n, std::make_unique<Side>(w)).second;
    for (int f = 0; f < kFrames; ++f)
        MoveFrame(w, side);
    return side;
}

// The node boxes a walk tests: every node whose parent it enters, the root included. `look`
// answers 0 where the walk enters a node, anything else where it stops (outside, or every
// leaf taken without further tests).
const DynamicAabbTree::Node* Child(const DynamicAabbTree::Node* n, int i) { return i == 0 ? n->mLeft : n->mRight; }
const btDbvtNode* Child(const btDbvtNode* n, int i) { return n->childs[i]; }
bool IsLeaf(const DynamicAabbTree::Node* n) { return n->IsLeaf(); }
bool IsLeaf(const btDbvtNode* n) { return n->isleaf(); }

template <typename N, typename Look>
long long Tested(const N* n, const Look& look)
{
    if (look(n) != 0 || IsLeaf(n))
        return 1;
    return 1 + Tested(Child(n, 0), look) + Tested(Child(n, 1), look);
}

// The mean depth of the leaves (the root's is 0): how far an insertion descends and its
// walk up climbs.
template <typename N>
void LeafDepths(const N* n, long long depth, long long& sum, long long& leaves)
{
    if (IsLeaf(n))
    {
        sum += depth;
        ++leaves;
        return;
    }
    LeafDepths(Child(n, 0), depth + 1, sum, leaves);
    LeafDepths(Child(n, 1), depth + 1, sum, leaves);
}

template <typename N>
double MeanLeafDepth(const N* root)
{
    long long sum = 0, leaves = 0;
    LeafDepths(root, 0, sum, leaves);
    return double(sum) / double(leaves);
}

// The time per box test: what a walk costs apart from how many boxes its tree's shape makes
// it test.
void PerBox(benchmark::State& state, double boxes)
{
    state.counters["ns_per_box"] = benchmark::Counter(boxes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Report(benchmark::State& state, double operations, long long allocationsBefore, const char* unit)
{
    // Counted before the first counter goes in: the counter map allocates its entries.
    const double allocations = double(BenchAllocations::Now() - allocationsBefore);
    state.counters[unit] = benchmark::Counter(operations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_op"] = allocations / operations;
}

template <typename Side>
void Moves(benchmark::State& state)
{
    const int n = int(state.range(0));
    const Workload& w = WorkloadOf(n);
    Side& side = SideOf<Side>(n);
    double moves = 0;
    const long long reinsertsBefore = side.reinserts;
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
        {
            MoveFrame(w, side);
            moves += double(side.now.size() + w.jumps.size());
        }
    Report(state, moves, before, "ns_per_move");
    const double reinserts = double(side.reinserts - reinsertsBefore);
    state.counters["reinserts_per_move"] = reinserts / moves;
    state.counters["ns_per_reinsert"] =
        benchmark::Counter(reinserts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["leaf_depth"] = MeanLeafDepth(side.Root());
}

// Runs every query of `queries` through `run`, which appends the leaves it finds to `keys`;
// `tested` counts the node boxes a query's walk tests, the measure of the tree's shape.
template <typename Side, typename Query, typename Run, typename Count>
void Queries(benchmark::State& state, const std::vector<Query>& queries, const char* unit, Run run, Count tested)
{
    Side& side = SideOf<Side>(int(state.range(0)));
    typename Side::Keys keys;
    keys.reserve(1 << 16);
    long long hits = 0;
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        for (const Query& query : queries)
        {
            keys.clear();
            run(side, query, keys);
            hits += (long long)keys.size();
        }
    Report(state, double(state.iterations()) * double(queries.size()), before, unit);
    state.counters["hits"] = double(hits) / double(state.iterations());
    long long boxes = 0;
    for (const Query& query : queries)
        boxes += tested(side, query);
    state.counters["boxes_tested"] = double(boxes) / double(queries.size());
    PerBox(state, double(state.iterations()) * double(boxes));
}

void EngineBoxes(benchmark::State& state)
{
    Queries<EngineSide>(state, WorkloadOf(int(state.range(0))).boxes, "ns_per_query",
                        [](EngineSide& side, const AABB& box, auto& out) { side.tree.Query(box, out); },
                        [](const EngineSide& side, const AABB& box) {
                            return Tested(side.Root(), [&box](const DynamicAabbTree::Node* n) {
                                return !n->mAabb.CheckCollision(box) || StrictlyInside(n->mAabb, box);
                            });
                        });
}

void BulletBoxes(benchmark::State& state)
{
    Queries<BulletSide>(state, WorkloadOf(int(state.range(0))).boxes, "ns_per_query",
                        [](BulletSide& side, const AABB& box, auto& keys) {
                            Collector collect(keys);
                            side.tree.collideTVNoStackAlloc(side.tree.m_root, BtBox(box), side.stack, collect);
                        },
                        [](const BulletSide& side, const AABB& box) {
                            const btDbvtVolume volume = BtBox(box);
                            return Tested(side.tree.m_root, [&volume](const btDbvtNode* n) {
                                return !Intersect(n->volume, volume);
                            });
                        });
}

void EngineRays(benchmark::State& state)
{
    Queries<EngineSide>(state, WorkloadOf(int(state.range(0))).rays, "ns_per_ray",
                        [](EngineSide& side, const Line& ray, auto& out) { side.tree.RayCast(ray, out); },
                        [](const EngineSide& side, const Line& ray) {
                            return Tested(side.Root(), [&ray](const DynamicAabbTree::Node* n) {
                                return !n->mAabb.CheckCollision(ray);
                            });
                        });
}

// The whole line as the segment Bullet's ray walk takes, with its inverse direction and signs.
struct BulletRay
{
    BulletRay(const Line& ray, float reach)
        : from(Bt(ray.start - ray.direction * reach)), to(Bt(ray.start + ray.direction * reach))
    {
        btVector3 dir = to - from;
        dir.normalize();
        inverse = btVector3(dir[0] == 0 ? btScalar(1e30) : 1 / dir[0], dir[1] == 0 ? btScalar(1e30) : 1 / dir[1],
                            dir[2] == 0 ? btScalar(1e30) : 1 / dir[2]);
        for (int i = 0; i < 3; ++i)
            signs[i] = inverse[i] < 0;
        length = dir.dot(to - from);
    }
    btVector3 from, to, inverse;
    unsigned int signs[3];
    btScalar length;
};

// The engine tests the whole line: Bullet walks a segment reaching past the world on both
// sides, with the precomputed inverse direction and the persistent stack of its broad phase.
void BulletRays(benchmark::State& state)
{
    const float reach = 8.0f * WorkloadOf(int(state.range(0))).world;
    Queries<BulletSide>(state, WorkloadOf(int(state.range(0))).rays, "ns_per_ray",
                        [reach](BulletSide& side, const Line& ray, auto& keys) {
                            Collector collect(keys);
                            BulletRay r(ray, reach);
                            side.tree.rayTestInternal(side.tree.m_root, r.from, r.to, r.inverse, r.signs, r.length,
                                                      btVector3(0, 0, 0), btVector3(0, 0, 0), side.stack, collect);
                        },
                        [reach](const BulletSide& side, const Line& ray) {
                            const BulletRay r(ray, reach);
                            return Tested(side.tree.m_root, [&r](const btDbvtNode* n) {
                                const btVector3 bounds[2] = {n->volume.Mins(), n->volume.Maxs()};
                                btScalar t = 1;
                                return !btRayAabb2(r.from, r.inverse, r.signs, bounds, t, 0, r.length);
                            });
                        });
}

void EngineFrustums(benchmark::State& state)
{
    Queries<EngineSide>(state, WorkloadOf(int(state.range(0))).frustums, "ns_per_frustum",
                        [](EngineSide& side, const Frustum& frustum, auto& out) { side.tree.Query(frustum, out); },
                        [](const EngineSide& side, const Frustum& frustum) {
                            return Tested(side.Root(), [&frustum](const DynamicAabbTree::Node* n) {
                                unsigned int hint = 0;
                                return frustum.CheckCollision(n->mAabb, hint);
                            });
                        });
}

// The frustum's planes as Bullet's k-DOP: inside is n.x + o >= 0 there, n.x - d < 0 here.
struct Kdop
{
    explicit Kdop(const Frustum& frustum)
    {
        for (int i = 0; i < 6; ++i)
        {
            normals[i] = -Bt(frustum.planes[i].normal);
            offsets[i] = frustum.planes[i].d;
        }
    }
    // btDbvtAabbMm::Classify of every plane: -1 outside one, 1 inside all, else 0.
    int Classify(const btDbvtVolume& volume) const
    {
        int inside = 0;
        for (int i = 0; i < 6; ++i)
        {
            const int signs = (normals[i].x() >= 0 ? 1 : 0) + (normals[i].y() >= 0 ? 2 : 0) + (normals[i].z() >= 0 ? 4 : 0);
            const int side = volume.Classify(normals[i], offsets[i], signs);
            if (side < 0)
                return -1;
            inside += side > 0 ? 1 : 0;
        }
        return inside == 6 ? 1 : 0;
    }
    btVector3 normals[6];
    btScalar offsets[6];
};

void BulletFrustums(benchmark::State& state)
{
    static std::vector<std::pair<int, std::vector<Kdop>>> made;
    const int n = int(state.range(0));
    std::vector<Kdop>* kdops = nullptr;
    for (auto& [size, list] : made)
        if (size == n)
            kdops = &list;
    if (!kdops)
    {
        kdops = &made.emplace_back(n, std::vector<Kdop>()).second;
        for (const Frustum& frustum : WorkloadOf(n).frustums)
            kdops->emplace_back(frustum);
    }
    Queries<BulletSide>(
        state, *kdops, "ns_per_frustum",
        [](BulletSide& side, const Kdop& kdop, auto& keys) {
            Collector collect(keys);
            btDbvt::collideKDOP(side.tree.m_root, kdop.normals, kdop.offsets, 6, collect);
        },
        [](const BulletSide& side, const Kdop& kdop) {
            return Tested(side.tree.m_root, [&kdop](const btDbvtNode* n) { return kdop.Classify(n->volume); });
        });
}

// Box pairs the engine's pair walk tests: the larger internal node splits, as in the tree.
long long PairsTested(const DynamicAabbTree::Node* a, const DynamicAabbTree::Node* b)
{
    if (!a->mAabb.CheckCollision(b->mAabb) || (a->IsLeaf() && b->IsLeaf()))
        return 1;
    auto volume = [](const AABB& box) {
        const Vec3 e = (box.center + box.halfExtents) - (box.center - box.halfExtents);
        return e.x * e.y * e.z;
    };
    if (a->IsLeaf() || (!b->IsLeaf() && volume(b->mAabb) > volume(a->mAabb)))
        return 1 + PairsTested(a, b->mLeft) + PairsTested(a, b->mRight);
    return 1 + PairsTested(b, a->mLeft) + PairsTested(b, a->mRight);
}

long long SelfPairsTested(const DynamicAabbTree::Node* n)
{
    if (n->IsLeaf())
        return 0;
    return PairsTested(n->mLeft, n->mRight) + SelfPairsTested(n->mLeft) + SelfPairsTested(n->mRight);
}

// Box pairs btDbvt::collideTT tests: a node against itself opens into its three child pairs
// untested, two different nodes are tested and open into every pair of their children.
long long BulletPairsTested(const btDbvtNode* a, const btDbvtNode* b)
{
    if (a == b)
        return a->isleaf() ? 0
                           : BulletPairsTested(a->childs[0], a->childs[0]) + BulletPairsTested(a->childs[1], a->childs[1]) +
                                 BulletPairsTested(a->childs[0], a->childs[1]);
    if (!Intersect(a->volume, b->volume) || (a->isleaf() && b->isleaf()))
        return 1;
    // Each side's children, or the node itself where it is a leaf.
    const btDbvtNode* as[2] = {a->isleaf() ? a : a->childs[0], a->isleaf() ? nullptr : a->childs[1]};
    const btDbvtNode* bs[2] = {b->isleaf() ? b : b->childs[0], b->isleaf() ? nullptr : b->childs[1]};
    long long tested = 1;
    for (const btDbvtNode* x : as)
        for (const btDbvtNode* y : bs)
            if (x && y)
                tested += BulletPairsTested(x, y);
    return tested;
}

void EnginePairs(benchmark::State& state)
{
    EngineSide& side = SideOf<EngineSide>(int(state.range(0)));
    DynamicAabbTree::Pairs out;
    // Room for every pair at 100,000 leaves (about 470,000), so that no pass grows it.
    out.reserve(1 << 20);
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
    {
        out.clear();
        side.tree.QuerySelfPairs(out);
    }
    Report(state, double(state.iterations()), before, "ns_per_pass");
    state.counters["pairs"] = double(out.size());
    const double tested = double(SelfPairsTested(side.Root()));
    state.counters["boxes_tested"] = tested;
    PerBox(state, double(state.iterations()) * tested);
}

void BulletPairs(benchmark::State& state)
{
    BulletSide& side = SideOf<BulletSide>(int(state.range(0)));
    Collector collect;
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
    {
        collect.pairs = 0;
        side.tree.collideTT(side.tree.m_root, side.tree.m_root, collect);
    }
    Report(state, double(state.iterations()), before, "ns_per_pass");
    state.counters["pairs"] = double(collect.pairs);
    const double tested = double(BulletPairsTested(side.tree.m_root, side.tree.m_root));
    state.counters["boxes_tested"] = tested;
    PerBox(state, double(state.iterations()) * tested);
}

// Building a tree of n leaves, and tearing it down, timed apart.
template <bool Engine, bool Teardown>
void BuildOrTeardown(benchmark::State& state)
{
    const Workload& w = WorkloadOf(int(state.range(0)));
    for (auto _ : state)
    {
        if (Teardown)
            state.PauseTiming();
        auto* engine = Engine ? new DynamicAabbTree : nullptr;
        auto* bullet = Engine ? nullptr : new btDbvt;
        for (std::size_t i = 0; i < w.start.size(); ++i)
        {
            if (Engine)
                engine->Insert(w.start[i], unsigned(i));
            else
                bullet->insert(BtBox(Fat(w.start[i])), nullptr)->dataAsInt = int(i);
        }
        if (Teardown)
            state.ResumeTiming();
        else
            state.PauseTiming();
        delete engine;
        delete bullet;
        if (!Teardown)
            state.ResumeTiming();
    }
}
}

#define VERSUS ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BuildOrTeardown<true, false>)->Name("Versus/Build/Engine")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildOrTeardown<false, false>)->Name("Versus/Build/Bullet")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildOrTeardown<true, true>)->Name("Versus/Teardown/Engine")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildOrTeardown<false, true>)->Name("Versus/Teardown/Bullet")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Moves<EngineSide>)->Name("Versus/Moves/Engine") VERSUS->Iterations(1);
BENCHMARK(Moves<BulletSide>)->Name("Versus/Moves/Bullet") VERSUS->Iterations(1);
BENCHMARK(EngineBoxes)->Name("Versus/Boxes/Engine") VERSUS;
BENCHMARK(BulletBoxes)->Name("Versus/Boxes/Bullet") VERSUS;
BENCHMARK(EngineRays)->Name("Versus/Rays/Engine") VERSUS;
BENCHMARK(BulletRays)->Name("Versus/Rays/Bullet") VERSUS;
BENCHMARK(EngineFrustums)->Name("Versus/Frustums/Engine") VERSUS;
BENCHMARK(BulletFrustums)->Name("Versus/Frustums/Bullet") VERSUS;
BENCHMARK(EnginePairs)->Name("Versus/Pairs/Engine") VERSUS;
BENCHMARK(BulletPairs)->Name("Versus/Pairs/Bullet") VERSUS;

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
