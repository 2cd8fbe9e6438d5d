#include "System/General/DynamicAabbTree.h"

#include "Core/Assert.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/Frustum.h"
#include "System/Math/Line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

using OrvaneEngine::AABB;
using OrvaneEngine::Vec3;
using Node = DynamicAabbTree::Node;

namespace
{
// A node is the first member of its page slot, and a slot is one cache line.
static_assert(std::is_standard_layout_v<DynamicAabbTree::NodePage::Data>);
static_assert(sizeof(DynamicAabbTree::NodePage::Data) == 64);
static_assert(sizeof(AABB) == 6 * sizeof(float) && offsetof(AABB, halfExtents) == 3 * sizeof(float));

constexpr float kFatten = 1.1f;

AABB Fatten(const AABB& box) { return AABB(box.center, box.halfExtents * kFatten); }

// Four float lanes with the scalar code's exact arithmetic in each: every walk below reads
// boxes three axes at a time (the fourth lane is ignored), and every answer it gives is the
// one the plain float expressions give.
#if defined(__SSE2__)
struct F4
{
    __m128 v;
};
[[gnu::always_inline]] inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
[[gnu::always_inline]] inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
[[gnu::always_inline]] inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
[[gnu::always_inline]] inline F4 Splat(float s) { return {_mm_set1_ps(s)}; }
[[gnu::always_inline]] inline F4 Abs(F4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
// std::max(a, b) and std::min(a, b) lane by lane, NaN and signed zeros included.
[[gnu::always_inline]] inline F4 StdMax(F4 a, F4 b) { return {_mm_max_ps(b.v, a.v)}; }
[[gnu::always_inline]] inline F4 StdMin(F4 a, F4 b) { return {_mm_min_ps(b.v, a.v)}; }
// Bit i set where lane i compares true.
[[gnu::always_inline]] inline int Greater(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmpgt_ps(a.v, b.v)); }
[[gnu::always_inline]] inline int Less(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmplt_ps(a.v, b.v)); }
[[gnu::always_inline]] inline int LessEqual(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmple_ps(a.v, b.v)); }
[[gnu::always_inline]] inline float Lane0(F4 a) { return _mm_cvtss_f32(a.v); }
[[gnu::always_inline]] inline float Lane1(F4 a) { return _mm_cvtss_f32(_mm_shuffle_ps(a.v, a.v, 1)); }
[[gnu::always_inline]] inline float Lane2(F4 a) { return _mm_cvtss_f32(_mm_movehl_ps(a.v, a.v)); }
// Rows a, b, c, d become the columns x, y, z (the fourth column is dropped).
[[gnu::always_inline]] inline void Transpose(F4 a, F4 b, F4 c, F4 d, F4& x, F4& y, F4& z)
{
    const __m128 ab0 = _mm_unpacklo_ps(a.v, b.v), cd0 = _mm_unpacklo_ps(c.v, d.v);
    const __m128 ab1 = _mm_unpackhi_ps(a.v, b.v), cd1 = _mm_unpackhi_ps(c.v, d.v);
    x.v = _mm_movelh_ps(ab0, cd0);
    y.v = _mm_movehl_ps(cd0, ab0);
    z.v = _mm_movelh_ps(ab1, cd1);
}
// The same bits in lanes 0 to 2.
[[gnu::always_inline]] inline bool SameBits(F4 a, F4 b)
{
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v)))) & 7) == 7;
}
// Writes (cx, cy, cz) and (hx, hy, hz) into the box's six floats.
[[gnu::always_inline]] inline void Store(AABB& b, F4 c, F4 h)
{
    const __m128 czhx = _mm_shuffle_ps(c.v, h.v, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_storeu_ps(&b.center.x, _mm_shuffle_ps(c.v, czhx, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storel_pi(reinterpret_cast<__m64*>(&b.halfExtents.y), _mm_shuffle_ps(h.v, h.v, _MM_SHUFFLE(3, 3, 2, 1)));
}
[[gnu::always_inline]] inline F4 Set(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
// CenterOf and HalfOf from the two pieces Store writes, so that a box stored a moment ago
// (the walks up read each one they refit) comes straight from the store, not from memory.
[[gnu::always_inline]] inline void LoadStored(const AABB& b, F4& c, F4& h)
{
    c.v = _mm_loadu_ps(&b.center.x);
    const __m128 yz = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&b.halfExtents.y));
    const __m128 xxyz = _mm_shuffle_ps(c.v, yz, _MM_SHUFFLE(1, 0, 3, 3));
    h.v = _mm_shuffle_ps(xxyz, xxyz, _MM_SHUFFLE(3, 3, 2, 1));
}
// (cx, cy, cz, -) and (hx, hy, hz, -), from two overlapping loads of the six floats.
[[gnu::always_inline]] inline F4 CenterOf(const AABB& b) { return {_mm_loadu_ps(&b.center.x)}; }
[[gnu::always_inline]] inline F4 HalfOf(const AABB& b)
{
    const __m128 h = _mm_loadu_ps(&b.center.z);
    return {_mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 3, 2, 1))};
}
#else
struct F4
{
    float v[4];
};
template <typename Op>
inline F4 Map(F4 a, F4 b, Op op)
{
    return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
template <typename Op>
inline int Bits(F4 a, F4 b, Op op)
{
    return (op(a.v[0], b.v[0]) ? 1 : 0) | (op(a.v[1], b.v[1]) ? 2 : 0) | (op(a.v[2], b.v[2]) ? 4 : 0) |
           (op(a.v[3], b.v[3]) ? 8 : 0);
}
inline F4 operator+(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x + y; }); }
inline F4 operator-(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x - y; }); }
inline F4 operator*(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return x * y; }); }
inline F4 Splat(float s) { return {{s, s, s, s}}; }
inline F4 Abs(F4 a) { return {{std::fabs(a.v[0]), std::fabs(a.v[1]), std::fabs(a.v[2]), std::fabs(a.v[3])}}; }
inline F4 StdMax(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return std::max(x, y); }); }
inline F4 StdMin(F4 a, F4 b) { return Map(a, b, [](float x, float y) { return std::min(x, y); }); }
inline int Greater(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x > y; }); }
inline int Less(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x < y; }); }
inline int LessEqual(F4 a, F4 b) { return Bits(a, b, [](float x, float y) { return x <= y; }); }
inline float Lane0(F4 a) { return a.v[0]; }
inline float Lane1(F4 a) { return a.v[1]; }
inline float Lane2(F4 a) { return a.v[2]; }
inline void Transpose(F4 a, F4 b, F4 c, F4 d, F4& x, F4& y, F4& z)
{
    x = {{a.v[0], b.v[0], c.v[0], d.v[0]}};
    y = {{a.v[1], b.v[1], c.v[1], d.v[1]}};
    z = {{a.v[2], b.v[2], c.v[2], d.v[2]}};
}
inline bool SameBits(F4 a, F4 b) { return std::memcmp(a.v, b.v, 3 * sizeof(float)) == 0; }
inline void Store(AABB& b, F4 c, F4 h)
{
    b.center = Vec3(c.v[0], c.v[1], c.v[2]);
    b.halfExtents = Vec3(h.v[0], h.v[1], h.v[2]);
}
inline F4 Set(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline F4 CenterOf(const AABB& b) { return {{b.center.x, b.center.y, b.center.z, 0}}; }
inline F4 HalfOf(const AABB& b) { return {{b.halfExtents.x, b.halfExtents.y, b.halfExtents.z, 0}}; }
inline void LoadStored(const AABB& b, F4& c, F4& h)
{
    c = CenterOf(b);
    h = HalfOf(b);
}
#endif

constexpr int kXyz = 7;

// A box as its two corners, centre - half and centre + half.
struct Corners
{
    F4 lo, hi;
    [[gnu::always_inline]] explicit Corners(const AABB& b) : Corners(CenterOf(b), HalfOf(b)) {}
    [[gnu::always_inline]] Corners(F4 c, F4 h) : lo(c - h), hi(c + h) {}
};

// The corners of a box that may have been stored a moment ago.
[[gnu::always_inline]] inline Corners StoredCorners(const AABB& b)
{
    F4 c, h;
    LoadStored(b, c, h);
    return Corners(c, h);
}

// Separated on some axis; boxes that merely touch are not.
[[gnu::always_inline]] inline bool Separated(const Corners& a, const Corners& b)
{
    return ((Greater(a.lo, b.hi) | Greater(b.lo, a.hi)) & kXyz) != 0;
}

// a strictly inside b on all six faces.
[[gnu::always_inline]] inline bool StrictlyInside(const Corners& a, const Corners& b)
{
    return (Greater(a.lo, b.lo) & Less(a.hi, b.hi) & kXyz) == kXyz;
}

// The extents (c + h) - (c - h) of each axis.
[[gnu::always_inline]] inline F4 Extents(const Corners& b) { return b.hi - b.lo; }

[[gnu::always_inline]] inline float Volume(F4 e) { return Lane0(e) * Lane1(e) * Lane2(e); }

// The union's box as centre and half extents, from the per-axis larger maximum and smaller minimum.
[[gnu::always_inline]] inline void UnionParts(const Corners& a, const Corners& b, F4& center, F4& half)
{
    const F4 hi = StdMax(a.hi, b.hi), lo = StdMin(a.lo, b.lo);
    center = (hi + lo) * Splat(0.5f);
    half = Abs((hi - lo) * Splat(0.5f));
}

// The extents of the union of a and b, as the union's stored box gives them.
[[gnu::always_inline]] inline F4 UnionExtents(const Corners& a, const Corners& b)
{
    F4 center, half;
    UnionParts(a, b, center, half);
    return (center + half) - (center - half);
}

// Whether the right child's surface area grows more than the left's when it takes in `fat`:
// SA(l + fat) - SA(l) against SA(r + fat) - SA(r), the four areas side by side in the lanes,
// each 2(xy + yz + xz) of its extents.
[[gnu::always_inline]] inline bool RightGrowsMore(const AABB& l, const AABB& r, const Corners& fat)
{
    const Corners cl(l), cr(r);
    F4 x, y, z;
    Transpose(UnionExtents(cl, fat), Extents(cl), UnionExtents(cr, fat), Extents(cr), x, y, z);
#if defined(__SSE2__)
    // The two differences side by side, compared in the register: an ordered compare, so a
    // NaN answers false as the scalar one does.
    const __m128 area = (Splat(2.0f) * ((x * y + y * z) + x * z)).v;
    const __m128 growth =
        _mm_sub_ps(_mm_shuffle_ps(area, area, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(area, area, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_comigt_ss(_mm_shuffle_ps(growth, growth, _MM_SHUFFLE(1, 1, 1, 1)), growth) != 0;
#else
    float area[4];
    for (int i = 0; i < 4; ++i)
        area[i] = 2.0f * ((x.v[i] * y.v[i] + y.v[i] * z.v[i]) + x.v[i] * z.v[i]);
    return area[2] - area[3] > area[0] - area[1];
#endif
}

// The node's box and height from its children; false when both come out as they were.
[[gnu::always_inline]] inline bool Refit(Node* n)
{
    const Node* l = n->mLeft;
    const Node* r = n->mRight;
    F4 center, half;
    UnionParts(StoredCorners(l->mAabb), StoredCorners(r->mAabb), center, half);
    const unsigned int height = 1 + std::max(l->mHeight, r->mHeight);
    const bool same = height == n->mHeight && SameBits(center, CenterOf(n->mAabb)) && SameBits(half, HalfOf(n->mAabb));
    Store(n->mAabb, center, half);
    n->mHeight = height;
    return !same;
}

bool Balanced(const Node* n)
{
    const int hL = static_cast<int>(n->mLeft->mHeight);
    const int hR = static_cast<int>(n->mRight->mHeight);
    return std::abs(hL - hR) <= 1;
}

void SetChild(Node* parent, Node*& slot, Node* child)
{
    slot = child;
    child->mParent = parent;
}

void Prefetch(const Node* n) { __builtin_prefetch(n); }

// a when `first`, else b, without a branch: the choices of a descent are unpredictable.
[[gnu::always_inline]] inline Node* Pick(bool first, Node* a, Node* b)
{
    const std::uintptr_t mask = std::uintptr_t(0) - std::uintptr_t(first);
    return reinterpret_cast<Node*>((reinterpret_cast<std::uintptr_t>(a) & mask) |
                                   (reinterpret_cast<std::uintptr_t>(b) & ~mask));
}

// A leaf's children are null, which a prefetch ignores: no test on the way.
void PrefetchBoth(const Node* n)
{
    Prefetch(n->mLeft);
    Prefetch(n->mRight);
}

void PrefetchChildren(const Node* n)
{
    if (!n->IsLeaf())
    {
        Prefetch(n->mLeft);
        Prefetch(n->mRight);
    }
}

// A walk's pending nodes (or pairs). Deeper than any tree the height balance lets through;
// a walk that fills it goes on by recursion instead.
template <typename T>
struct WalkStack
{
    static constexpr int kSize = 128;
    T items[kSize];
    int top = 0;

    bool Empty() const { return top == 0; }
    bool HasRoomFor(int n) const { return top + n <= kSize; }
    void Push(const T& item) { items[top++] = item; }
    // Pushes without a branch, for the walks' unpredictable tests; needs room for one.
    void PushIf(const T& item, bool keep)
    {
        items[top] = item;
        top += keep ? 1 : 0;
    }
    T Pop() { return items[--top]; }
};

constexpr int kWalkFirst = 1;
constexpr int kWalkSecond = 2;

// Depth first from `start`: `step(item, next)` handles one item, fills next[0] and next[1]
// and answers which of them to walk (kWalkFirst, kWalkSecond), the first one first, so a
// step that gives the left child first keeps tree order.
template <typename T, typename Step>
void Walk(const T& start, Step& step)
{
    WalkStack<T> stack;
    stack.Push(start);
    while (!stack.Empty())
    {
        T next[2] = {};
        const int walk = step(stack.Pop(), next);
        if (!stack.HasRoomFor(2))
        {
            if (walk & kWalkFirst)
                Walk(next[0], step);
            if (walk & kWalkSecond)
                Walk(next[1], step);
            continue;
        }
        stack.PushIf(next[1], (walk & kWalkSecond) != 0);
        stack.PushIf(next[0], (walk & kWalkFirst) != 0);
    }
}

// Both children of an internal node, to walk in tree order.
int Children(Node* n, Node* (&next)[2])
{
    if (n->IsLeaf())
        return 0;
    next[0] = n->mLeft;
    next[1] = n->mRight;
    return kWalkFirst | kWalkSecond;
}

template <typename Visit>
void PreOrder(Node* root, Visit& visit)
{
    if (!root)
        return;
    auto step = [&visit](Node* n, Node* (&next)[2]) {
        visit(n);
        return Children(n, next);
    };
    Walk(root, step);
}

// The first hit reserves room for a typical handful, so that small results grow once.
[[gnu::always_inline]] inline void Append(DynamicAabbTree::Results& out, float value, unsigned int key)
{
    if (out.capacity() == 0)
        out.reserve(16);
    out.emplace_back(value, key);
}

// Every leaf under `root`, in tree order.
void AppendLeaves(Node* root, DynamicAabbTree::Results& out)
{
    auto step = [&out](Node* n, Node* (&next)[2]) {
        if (n->IsLeaf())
            Append(out, -1.0f, n->mKey);
        else
            PrefetchChildren(n);
        return Children(n, next);
    };
    Walk(root, step);
}

// `root` overlaps the query. Children are tested before they are stacked, so separated ones
// cost no trip round the loop.
void QueryBox(Node* root, const Corners& query, DynamicAabbTree::Results& out)
{
    auto step = [&](Node* n, Node* (&next)[2]) {
        if (n->IsLeaf())
        {
            Append(out, -1.0f, n->mKey);
            return 0;
        }
        if (StrictlyInside(Corners(n->mAabb), query))
        {
            AppendLeaves(n, out);
            return 0;
        }
        Node* l = next[0] = n->mLeft;
        Node* r = next[1] = n->mRight;
        const bool visitL = !Separated(Corners(l->mAabb), query);
        const bool visitR = !Separated(Corners(r->mAabb), query);
        // The walk waits on memory: fetch the next level of both sides early.
        if (visitL)
            PrefetchChildren(l);
        if (visitR)
            PrefetchChildren(r);
        return (visitL ? kWalkFirst : 0) | (visitR ? kWalkSecond : 0);
    };
    Walk(root, step);
}

// The six planes across the lanes of two registers (planes 0-3, then 4, 5 and two copies of
// plane 5), so that one pass classifies a box against four of them with Plane::Classify's
// arithmetic: t = n·c - d, r = |n|·h, and the interval [t - r, t + r].
struct FrustumLanes
{
    static constexpr unsigned int kAll = 63;

    explicit FrustumLanes(const Frustum& frustum) : planes(frustum.planes)
    {
        const Plane* p = frustum.planes;
        for (int k = 0; k < 2; ++k)
        {
            const Plane& a = p[4 * k];
            const Plane& b = p[4 * k + 1];
            const Plane& c = p[k == 0 ? 2 : 5];
            const Plane& d = p[k == 0 ? 3 : 5];
            nx[k] = Set(a.normal.x, b.normal.x, c.normal.x, d.normal.x);
            ny[k] = Set(a.normal.y, b.normal.y, c.normal.y, d.normal.y);
            nz[k] = Set(a.normal.z, b.normal.z, c.normal.z, d.normal.z);
            offset[k] = Set(a.d, b.d, c.d, d.d);
            ax[k] = Abs(nx[k]);
            ay[k] = Abs(ny[k]);
            az[k] = Abs(nz[k]);
        }
    }

    // Frustum::CheckCollision(box, hint), leaving out the planes in `behind`: the ones the
    // node's parent lies wholly behind. A box inside its parent cannot be in front of those
    // or cut by them, so the answer and the hint come out as the full walk gives them. The
    // answer is 1 outside (the first plane in front from the hint's on, the hint moved on to
    // it), -1 behind all six, else 0; `behind` gains the planes the box lies behind.
    [[gnu::always_inline]] int Classify(const AABB& box, unsigned int& hint, unsigned int& behind) const
    {
        // Most boxes a walk rejects are rejected by the plane that rejected them last.
        const unsigned int first = hint % 6;
        if (!(behind & (1u << first)) && planes[first].Classify(box.center, box.halfExtents) == 1)
            return 1;
        const F4 cx = Splat(box.center.x), cy = Splat(box.center.y), cz = Splat(box.center.z);
        const F4 hx = Splat(box.halfExtents.x), hy = Splat(box.halfExtents.y), hz = Splat(box.halfExtents.z);
        unsigned int touching = 0, back = 0;
        for (int k = 0; k < 2; ++k)
        {
            const unsigned int planes = k == 0 ? 0x0Fu : 0x30u;
            if ((behind & planes) == planes)
                continue;
            const F4 t = ((nx[k] * cx + ny[k] * cy) + nz[k] * cz) - offset[k];
            const F4 r = (ax[k] * hx + ay[k] * hy) + az[k] * hz;
            const F4 lo = t - r, hi = t + r;
            const F4 zero = Splat(0.0f);
            touching |= static_cast<unsigned int>(LessEqual(lo * hi, zero)) << (4 * k);
            back |= static_cast<unsigned int>(Less(lo, zero) & Less(hi, zero)) << (4 * k);
        }
        touching &= kAll & ~behind;
        back &= kAll & ~touching & ~behind;
        // Neither touching nor behind is in front, a NaN included.
        const unsigned int front = kAll & ~touching & ~back & ~behind;
        if (front != 0)
        {
            const unsigned int fromHint = ((front >> first) | (front << (6 - first))) & kAll;
            hint += static_cast<unsigned int>(__builtin_ctz(fromHint));
            return 1;
        }
        behind |= back;
        return behind == kAll ? -1 : 0;
    }

    const Plane* planes;
    F4 nx[2], ny[2], nz[2], offset[2], ax[2], ay[2], az[2];
};

// A node of the frustum walk and the planes its parent lies wholly behind.
struct FrustumStep
{
    Node* node;
    unsigned int behind;
};

void QueryFrustum(Node* root, const FrustumLanes& frustum, DynamicAabbTree::Results& out)
{
    auto step = [&](FrustumStep at, FrustumStep (&next)[2]) {
        Node* n = at.node;
        const int r = frustum.Classify(n->mAabb, n->mFrustumHint, at.behind);
        if (r == 1)
            return 0;
        if (r == -1)
        {
            AppendLeaves(n, out);
            return 0;
        }
        if (n->IsLeaf())
        {
            Append(out, -1.0f, n->mKey);
            return 0;
        }
        PrefetchChildren(n);
        next[0] = {n->mLeft, at.behind};
        next[1] = {n->mRight, at.behind};
        return kWalkFirst | kWalkSecond;
    };
    Walk(FrustumStep{root, 0}, step);
}

// A quick first look at a node for a ray cast: the slab interval with the reciprocal of the
// direction in place of the exact test's divisions, and its two inside tests (the same
// arithmetic). Where the interval is wide open or clearly empty by a margin far above the
// reciprocal's rounding, that is the exact test's answer too; only boxes the line grazes go
// to the exact test.
struct RayLook
{
    enum Answer
    {
        Miss,
        Hit,
        Unsure,
    };

    explicit RayLook(const OrvaneEngine::Line& line)
        : start(Set(line.start.x, line.start.y, line.start.z, 0)),
          end(Set(line.end.x, line.end.y, line.end.z, 0)),
          inverse(Set(1.0f / line.direction.x, 1.0f / line.direction.y, 1.0f / line.direction.z, 1)),
          // Reciprocals stay finite, so the look makes no NaN of its own.
          usable(std::fabs(line.direction.x) > 1e-20f && std::fabs(line.direction.y) > 1e-20f &&
                 std::fabs(line.direction.z) > 1e-20f && std::isfinite(line.direction.x) &&
                 std::isfinite(line.direction.y) && std::isfinite(line.direction.z) && std::isfinite(line.start.x) &&
                 std::isfinite(line.start.y) && std::isfinite(line.start.z) && std::isfinite(line.end.x) &&
                 std::isfinite(line.end.y) && std::isfinite(line.end.z))
    {
    }

    [[gnu::always_inline]] Answer Look(const AABB& b) const
    {
        if (!usable)
            return Unsure;
        const F4 c = CenterOf(b), h = HalfOf(b);
        // A NaN box fails both comparisons with itself: the exact test decides.
        if ((LessEqual(c, c) & LessEqual(h, h) & kXyz) != kXyz)
            return Unsure;
        // AABB::Contains(point, 0.001): |p - c| <= h + 0.001 on every axis.
        const F4 reach = h + Splat(0.001f);
        if ((LessEqual(Abs(start - c), reach) & kXyz) == kXyz || (LessEqual(Abs(end - c), reach) & kXyz) == kXyz)
            return Hit;
        const F4 t1 = ((c - h) - start) * inverse;
        const F4 t2 = ((c + h) - start) * inverse;
        const F4 nearT = StdMin(t1, t2), farT = StdMax(t1, t2);
        const float tNear = std::max(std::max(Lane0(nearT), Lane1(nearT)), Lane2(nearT));
        const float tFar = std::min(std::min(Lane0(farT), Lane1(farT)), Lane2(farT));
        const float margin = 1e-4f * (std::fabs(tNear) + std::fabs(tFar)) + 1e-30f;
        if (tFar > tNear + margin)
            return Hit;
        if (tFar < tNear - margin)
            return Miss;
        return Unsure;
    }

    F4 start, end, inverse;
    bool usable;
};

void CastRay(Node* root, const OrvaneEngine::Line& line, const RayLook& look, DynamicAabbTree::Results& out)
{
    auto step = [&](Node* n, Node* (&next)[2]) {
        const RayLook::Answer answer = look.Look(n->mAabb);
        if (answer == RayLook::Miss)
            return 0;
        Vec3 point;
        if (n->IsLeaf())
        {
            // The value needs the exact first hit.
            if (n->mAabb.GetFirstLineHit(line, point))
                Append(out, line.direction * point, n->mKey);
            return 0;
        }
        if (answer == RayLook::Unsure && !n->mAabb.GetFirstLineHit(line, point))
            return 0;
        PrefetchChildren(n);
        return Children(n, next);
    };
    Walk(root, step);
}

// One pair of the pair walk: two subtrees whose boxes overlap.
struct NodePair
{
    Node* a;
    Node* b;
};

// The overlapping leaf pairs between the subtrees of `start`, whose boxes overlap. The larger
// internal node splits (a leaf never does); its children are tested before they are stacked,
// so the pairs come out in the recursive walk's order.
void PairWalk(NodePair start, DynamicAabbTree::Pairs& out)
{
    auto step = [&out](NodePair pair, NodePair (&next)[2]) {
        Node* a = pair.a;
        Node* b = pair.b;
        const bool aLeaf = a->IsLeaf(), bLeaf = b->IsLeaf();
        if (aLeaf && bLeaf)
        {
            out.emplace_back(std::min(a->mKey, b->mKey), std::max(a->mKey, b->mKey));
            return 0;
        }
        const Corners ca(a->mAabb), cb(b->mAabb);
        // Split b's children against a, or a's against b; the kept node comes first.
        const bool splitB = aLeaf || (!bLeaf && Volume(Extents(cb)) > Volume(Extents(ca)));
        Node* kept = splitB ? a : b;
        Node* split = splitB ? b : a;
        const Corners& keptBox = splitB ? ca : cb;
        Node* l = split->mLeft;
        Node* r = split->mRight;
        const bool visitL = !Separated(keptBox, Corners(l->mAabb));
        const bool visitR = !Separated(keptBox, Corners(r->mAabb));
        if (visitL)
            PrefetchChildren(l);
        if (visitR)
            PrefetchChildren(r);
        next[0] = {kept, l};
        next[1] = {kept, r};
        return (visitL ? kWalkFirst : 0) | (visitR ? kWalkSecond : 0);
    };
    Walk(start, step);
}

bool Disjoint(const AABB& a, const AABB& b) { return Separated(Corners(a), Corners(b)); }
}

DynamicAabbTree::DynamicAabbTree() { AddPage(); }

DynamicAabbTree::DynamicAabbTree(const DynamicAabbTree& other)
{
    AddPage();
    auto copyLeaf = [this](Node* n) {
        if (n->IsLeaf())
            Insert(n->mAabb, n->mKey);
    };
    PreOrder(other.mRoot, copyLeaf);
}

void DynamicAabbTree::AddPage()
{
    // Room for every slot there will be, so that freeing a node never allocates.
    mFreeNodes.Reserve((mPages.size() + 1) * NodePage::Size());
    QueueFree(mPages.emplace_back());
}

void DynamicAabbTree::QueueFree(NodePage& page)
{
    for (std::size_t i = 0; i < NodePage::Size(); ++i)
    {
        page[i].inUse = false;
        mFreeNodes.Push(&page[i]);
    }
}

Node* DynamicAabbTree::TakeNode()
{
    OE_ASSERT(!mFreeNodes.Empty());
    NodePage::Data* slot = mFreeNodes.Pop();
    // The queue is never left empty between operations.
    if (mFreeNodes.Empty())
        AddPage();
    // The oldest free slot is the coldest: start fetching the next one now.
    __builtin_prefetch(mFreeNodes.Front(), 1);
    static const Node fresh;
    slot->value = fresh;
    slot->inUse = true;
    return &slot->value;
}

void DynamicAabbTree::FreeNode(Node* node)
{
    auto* slot = reinterpret_cast<NodePage::Data*>(node);
    slot->inUse = false;
    mFreeNodes.Push(slot);
}

void DynamicAabbTree::ReplaceChild(Node* node, Node* replacement)
{
    Node* parent = node->mParent;
    replacement->mParent = parent;
    if (!parent)
        mRoot = replacement;
    else if (parent->mLeft == node)
        parent->mLeft = replacement;
    else
        parent->mRight = replacement;
}

Node* DynamicAabbTree::Insert(const AABB& box, unsigned int key)
{
    const AABB fat = Fatten(box);
    if (!mRoot)
    {
        mRoot = TakeNode();
        mRoot->mKey = key;
        mRoot->mAabb = fat;
        return mRoot;
    }

    // Taken first, so that fetching the branch's slot overlaps the descent.
    Node* leaf = TakeNode();
    leaf->mKey = key;
    leaf->mAabb = fat;

    // Descend by the smaller growth of surface area (ties go right). The boxes on the way
    // are not grown here: the walk up refits every one of them that the new leaf changes.
    // Each step settles two levels: the next level's choice on both sides is worked out
    // beside this level's, so one choice's arithmetic per two levels waits on the last.
    const Corners grow(fat);
    Node* sibling = mRoot;
    while (!sibling->IsLeaf())
    {
        Node* l = sibling->mLeft;
        Node* r = sibling->mRight;
        const bool toLeft = RightGrowsMore(l->mAabb, r->mAabb, grow);
        bool lToLeft = false, rToLeft = false;
        if (!l->IsLeaf())
        {
            PrefetchBoth(l->mLeft);
            PrefetchBoth(l->mRight);
            lToLeft = RightGrowsMore(l->mLeft->mAabb, l->mRight->mAabb, grow);
        }
        if (!r->IsLeaf())
        {
            PrefetchBoth(r->mLeft);
            PrefetchBoth(r->mRight);
            rToLeft = RightGrowsMore(r->mLeft->mAabb, r->mRight->mAabb, grow);
        }
        sibling = Pick(toLeft, l, r);
        if (sibling->IsLeaf())
            break;
        sibling = Pick(toLeft ? lToLeft : rToLeft, sibling->mLeft, sibling->mRight);
    }

    Node* branch = TakeNode();
    ReplaceChild(sibling, branch);
    SetChild(branch, branch->mLeft, sibling);
    SetChild(branch, branch->mRight, leaf);

    // The walk's first step gives the new internal node its box and height.
    WalkUp(leaf);
    return leaf;
}

bool DynamicAabbTree::Rebalance(Node* p)
{
    if (p->IsLeaf() || Balanced(p))
        return false;

    Node* q = p->mLeft->mHeight > p->mRight->mHeight ? p->mLeft : p->mRight;
    Node* a = q->mLeft;
    Node* b = q->mRight;
    // Q keeps its taller child; P takes the slot of the shorter one, which moves to P.
    const bool giveUpA = a->mHeight < b->mHeight;
    Node* displaced = giveUpA ? a : b;

    ReplaceChild(p, q);
    SetChild(q, giveUpA ? q->mLeft : q->mRight, p);
    SetChild(p, p->mLeft == q ? p->mLeft : p->mRight, displaced);
    Refit(p);
    Refit(q);
    return true;
}

void DynamicAabbTree::WalkUp(Node* node)
{
    bool rotated = Rebalance(node);
    for (Node* parent = node->mParent; parent; parent = node->mParent)
    {
        const bool changed = Refit(parent);
        const bool balanced = Balanced(parent);
        // A parent that comes out of its refit as it was, balanced and above no rotation,
        // ends the walk: every node above it is as the last walk left it, so going on would
        // rebalance nothing and refit every box to the value it holds.
        if (!changed && !rotated && balanced)
            return;
        node = parent;
        rotated = !balanced && Rebalance(node);
    }
}

void DynamicAabbTree::Update(Node*& handle, const AABB& box)
{
    Node* node = handle;
    OE_ASSERT(node != nullptr && "Wrong Key!");
    if (node == mRoot)
    {
        node->mAabb = box;
        return;
    }
    // Still inside the fat box: keep that box as it is. Re-centring it here would let a
    // slowly moving object drift out of its ancestors' boxes, which are not refit.
    if (StrictlyInside(Corners(box), Corners(node->mAabb)))
        return;

    const unsigned int key = node->mKey;
    Remove(handle);
    handle = Insert(box, key);
}

constexpr int kRemovePrefetch = 5;

void DynamicAabbTree::Remove(Node*& handle)
{
    Node* node = handle;
    OE_ASSERT(node != nullptr && "Wrong Key!");
    if (node == mRoot)
    {
        FreeNode(node);
        mRoot = nullptr;
        return;
    }

    Node* parent = node->mParent;
    Node* grandparent = parent->mParent;
    // The walk up refits each ancestor from both its children, one of them off the leaf's
    // path and likely cold: start fetching the first few together.
    int depth = 0;
    for (const Node* a = grandparent; a && depth < kRemovePrefetch; a = a->mParent, ++depth)
        PrefetchBoth(a);
    Node* sibling = parent->mLeft == node ? parent->mRight : parent->mLeft;
    ReplaceChild(parent, sibling);
    FreeNode(parent);
    FreeNode(node);
    if (!grandparent)
        return;
    // Unchanged by losing the leaf: nothing above it changes either.
    if (Refit(grandparent) || !Balanced(grandparent))
        WalkUp(grandparent);
}

void DynamicAabbTree::Clear()
{
    mRoot = nullptr;
    mFreeNodes.Clear();
    for (NodePage& page : mPages)
        QueueFree(page);
}

DynamicAabbTree::Results DynamicAabbTree::RayCast(const OrvaneEngine::Line& line) const
{
    Results out;
    RayCast(line, out);
    return out;
}

void DynamicAabbTree::RayCast(const OrvaneEngine::Line& line, Results& out) const
{
    if (mRoot)
        CastRay(mRoot, line, RayLook(line), out);
}

DynamicAabbTree::Results DynamicAabbTree::Query(const AABB& box) const
{
    Results out;
    Query(box, out);
    return out;
}

void DynamicAabbTree::Query(const AABB& box, Results& out) const
{
    const Corners query(box);
    if (mRoot && !Separated(Corners(mRoot->mAabb), query))
        QueryBox(mRoot, query, out);
}

DynamicAabbTree::Results DynamicAabbTree::Query(const Frustum& frustum)
{
    Results out;
    Query(frustum, out);
    return out;
}

void DynamicAabbTree::Query(const Frustum& frustum, Results& out)
{
    if (mRoot)
        QueryFrustum(mRoot, FrustumLanes(frustum), out);
}

DynamicAabbTree::Pairs DynamicAabbTree::QuerySelfPairs()
{
    Pairs out;
    QuerySelfPairs(out);
    return out;
}

void DynamicAabbTree::QuerySelfPairs(Pairs& out)
{
    auto pairChildren = [this, &out](Node* n) {
        if (!n->IsLeaf())
            QueryPairs(n->mLeft, n->mRight, out);
    };
    PreOrder(mRoot, pairChildren);
}

void DynamicAabbTree::QueryPairs(Node* a, Node* b, Pairs& out)
{
    // An empty tree's root is null: nothing to pair.
    if (a && b && !Disjoint(a->mAabb, b->mAabb))
        PairWalk({a, b}, out);
}

void DynamicAabbTree::DebugDraw(int level, OrvaneEngine::Graphics* graphics, const Vec3& colour)
{
    auto draw = [&](Node* n) {
        const bool wanted = level == -1 || (level == -2 ? n->IsLeaf()
                                                         : static_cast<int>(n->mHeight) == level);
        if (wanted)
            graphics->DrawDebugCube(n->mAabb.GetEdgePoints(), colour, false, false, false);
    };
    PreOrder(mRoot, draw);
}
