#include "System/General/DynamicAabbTree.h"

#include "Core/Assert.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/Frustum.h"
#include "System/Math/Line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

constexpr float kFatten = 1.1f;

AABB Fatten(const AABB& box) { return AABB(box.center, box.halfExtents * kFatten); }

Vec3 Min(const AABB& b) { return b.center - b.halfExtents; }
Vec3 Max(const AABB& b) { return b.center + b.halfExtents; }

AABB Union(const AABB& a, const AABB& b)
{
    const Vec3 aLo = Min(a), aHi = Max(a), bLo = Min(b), bHi = Max(b);
    const Vec3 hi(std::max(aHi.x, bHi.x), std::max(aHi.y, bHi.y), std::max(aHi.z, bHi.z));
    const Vec3 lo(std::min(aLo.x, bLo.x), std::min(aLo.y, bLo.y), std::min(aLo.z, bLo.z));
    return AABB((hi + lo) * 0.5f, ((hi - lo) * 0.5f).GetAbs());
}

Vec3 Extents(const AABB& b) { return Max(b) - Min(b); }

float SurfaceArea(const AABB& b)
{
    const Vec3 e = Extents(b);
    return 2 * (e.x * e.y + e.y * e.z + e.x * e.z);
}

float Volume(const AABB& b)
{
    const Vec3 e = Extents(b);
    return e.x * e.y * e.z;
}

// Separated on some axis; boxes that merely touch are not.
bool Disjoint(const AABB& a, const AABB& b)
{
    const Vec3 aLo = Min(a), aHi = Max(a), bLo = Min(b), bHi = Max(b);
    return aLo.x > bHi.x || aLo.y > bHi.y || aLo.z > bHi.z || bLo.x > aHi.x || bLo.y > aHi.y ||
           bLo.z > aHi.z;
}

void Refit(Node* n)
{
    n->mAabb = Union(n->mLeft->mAabb, n->mRight->mAabb);
    n->mHeight = 1 + std::max(n->mLeft->mHeight, n->mRight->mHeight);
}

void SetChild(Node* parent, Node*& slot, Node* child)
{
    slot = child;
    child->mParent = parent;
}

template <typename Visit>
void PreOrder(Node* n, Visit& visit)
{
    if (!n)
        return;
    visit(n);
    if (!n->IsLeaf())
    {
        PreOrder(n->mLeft, visit);
        PreOrder(n->mRight, visit);
    }
}

// The first hit reserves room for a typical handful, so that small results grow once.
void Append(DynamicAabbTree::Results& out, float value, unsigned int key)
{
    if (out.capacity() == 0)
        out.reserve(16);
    out.emplace_back(value, key);
}

void AppendLeaves(Node* n, DynamicAabbTree::Results& out)
{
    if (n->IsLeaf())
    {
        Append(out, -1.0f, n->mKey);
        return;
    }
    AppendLeaves(n->mLeft, out);
    AppendLeaves(n->mRight, out);
}

// Box tests of the query walk: the same subtractions, additions and strict comparisons as
// the scalar form, four lanes at a time (the fourth ignored), which halves the cost per node.
#if defined(__SSE2__)
static_assert(sizeof(AABB) == 6 * sizeof(float) && offsetof(AABB, halfExtents) == 3 * sizeof(float));

struct Corners
{
    __m128 lo, hi;
    // Loads (cx, cy, cz, hx) and (cz, hx, hy, hz); the latter becomes (hx, hy, hz, hz).
    [[gnu::always_inline]] explicit Corners(const AABB& b)
    {
        const float* f = &b.center.x;
        const __m128 c = _mm_loadu_ps(f);
        __m128 h = _mm_loadu_ps(f + 2);
        h = _mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 3, 2, 1));
        lo = _mm_sub_ps(c, h);
        hi = _mm_add_ps(c, h);
    }
    Corners(const Vec3& l, const Vec3& h) : lo(_mm_setr_ps(l.x, l.y, l.z, 0)), hi(_mm_setr_ps(h.x, h.y, h.z, 0)) {}
};

constexpr int kXyz = 7;

// Bitwise rather than short-circuit: the outcome is unpredictable node by node.
[[gnu::always_inline]] inline bool Separated(const AABB& b, const Corners& q)
{
    const Corners c(b);
    const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(c.lo, q.hi), _mm_cmpgt_ps(q.lo, c.hi));
    return (_mm_movemask_ps(apart) & kXyz) != 0;
}

[[gnu::always_inline]] inline bool StrictlyInside(const AABB& b, const Corners& q)
{
    const Corners c(b);
    const __m128 in = _mm_and_ps(_mm_cmpgt_ps(c.lo, q.lo), _mm_cmplt_ps(c.hi, q.hi));
    return (_mm_movemask_ps(in) & kXyz) == kXyz;
}
#else
struct Corners
{
    Vec3 lo, hi;
    explicit Corners(const AABB& b) : lo(Min(b)), hi(Max(b)) {}
    Corners(const Vec3& l, const Vec3& h) : lo(l), hi(h) {}
};

// Bitwise rather than short-circuit: the outcome is unpredictable node by node.
inline bool Separated(const AABB& b, const Corners& q)
{
    const Corners c(b);
    return (c.lo.x > q.hi.x) | (c.lo.y > q.hi.y) | (c.lo.z > q.hi.z) | (q.lo.x > c.hi.x) |
           (q.lo.y > c.hi.y) | (q.lo.z > c.hi.z);
}

inline bool StrictlyInside(const AABB& b, const Corners& q)
{
    const Corners c(b);
    return (c.lo.x > q.lo.x) & (c.lo.y > q.lo.y) & (c.lo.z > q.lo.z) & (c.hi.x < q.hi.x) &
           (c.hi.y < q.hi.y) & (c.hi.z < q.hi.z);
}
#endif

void PrefetchChildren(const Node* n)
{
    if (!n->IsLeaf())
    {
        __builtin_prefetch(n->mLeft);
        __builtin_prefetch(n->mRight);
    }
}

// Deeper than any tree the height balance lets through; a deeper one goes on by recursion.
constexpr int kQueryStack = 64;

// `root` overlaps the query. Children are tested before they are stacked, so separated ones
// cost no trip round the loop; the right child goes under the left one, keeping tree order.
void QueryBox(Node* root, const Corners& query, DynamicAabbTree::Results& out)
{
    Node* stack[kQueryStack];
    int top = 0;
    stack[top++] = root;
    while (top > 0)
    {
        Node* n = stack[--top];
        if (n->IsLeaf())
        {
            Append(out, -1.0f, n->mKey);
            continue;
        }
        if (StrictlyInside(n->mAabb, query))
        {
            AppendLeaves(n, out);
            continue;
        }
        Node* l = n->mLeft;
        Node* r = n->mRight;
        const bool visitL = !Separated(l->mAabb, query);
        const bool visitR = !Separated(r->mAabb, query);
        // The walk waits on memory: fetch the next level of both sides early.
        if (visitL)
            PrefetchChildren(l);
        if (visitR)
            PrefetchChildren(r);
        if (top + 2 > kQueryStack)
        {
            if (visitL)
                QueryBox(l, query, out);
            if (visitR)
                QueryBox(r, query, out);
            continue;
        }
        if (visitR)
            stack[top++] = r;
        if (visitL)
            stack[top++] = l;
    }
}

// Frustum::CheckCollision(box, hint), leaving out the planes in `behind`: the ones the
// node's parent lies wholly behind. A box inside its parent cannot be in front of those or
// cut by them, so the answer and the hint come out as the full walk gives them.
int ClassifyInFrustum(const Frustum& frustum, const AABB& box, unsigned int& hint, unsigned int& behind)
{
    const unsigned int first = hint % 6;
    int count = 0;
    for (unsigned int k = 0; k < 6; ++k)
    {
        const unsigned int plane = (first + k) % 6;
        if (behind & (1u << plane))
        {
            ++count;
            continue;
        }
        const int r = frustum.planes[plane].Classify(box.center, box.halfExtents);
        if (r == 1)
        {
            hint += k;
            return 1;
        }
        if (r == -1)
        {
            ++count;
            behind |= 1u << plane;
        }
    }
    return count == 6 ? -1 : 0;
}

void QueryFrustum(Node* n, const Frustum& frustum, unsigned int behind, DynamicAabbTree::Results& out)
{
    const int r = ClassifyInFrustum(frustum, n->mAabb, n->mFrustumHint, behind);
    if (r == 1)
        return;
    if (r == -1)
        AppendLeaves(n, out);
    else if (n->IsLeaf())
        Append(out, -1.0f, n->mKey);
    else
    {
        PrefetchChildren(n);
        QueryFrustum(n->mLeft, frustum, behind, out);
        QueryFrustum(n->mRight, frustum, behind, out);
    }
}

using FreeQueue = OrvaneEngine::PooledConcurrentQueue<DynamicAabbTree::NodePage::Data*>;

void QueueFree(DynamicAabbTree::NodePage& page, FreeQueue& free)
{
    for (std::size_t i = 0; i < DynamicAabbTree::NodePage::Size(); ++i)
    {
        page[i].inUse = false;
        free.push(&page[i]);
    }
}

#if defined(__SSE2__)
// A quick first look at a node for a ray cast, in four lanes: the slab interval with the
// reciprocal of the direction in place of the exact test's divisions, and its two inside
// tests (the same arithmetic). Where the interval is wide open or clearly empty by a margin
// far above the reciprocal's rounding, that is the exact test's answer too; only boxes the
// line grazes go to the exact test.
struct RayLook
{
    enum Answer
    {
        Miss,
        Hit,
        Unsure,
    };

    explicit RayLook(const OrvaneEngine::Line& line)
        : start(_mm_setr_ps(line.start.x, line.start.y, line.start.z, 0)),
          end(_mm_setr_ps(line.end.x, line.end.y, line.end.z, 0)),
          inverse(_mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(line.direction.x, line.direction.y, line.direction.z, 1))),
          tolerance(_mm_set1_ps(0.001f)),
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
        const float* f = &b.center.x;
        const __m128 c = _mm_loadu_ps(f);
        __m128 h = _mm_loadu_ps(f + 2);
        h = _mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 3, 2, 1));
        if ((_mm_movemask_ps(_mm_cmpord_ps(c, h)) & 7) != 7)
            return Unsure; // a NaN box: the exact test decides
        // AABB::Contains(point, 0.001): |p - c| <= h + 0.001 on every axis.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 reach = _mm_add_ps(h, tolerance);
        const __m128 inStart = _mm_cmple_ps(_mm_andnot_ps(sign, _mm_sub_ps(start, c)), reach);
        const __m128 inEnd = _mm_cmple_ps(_mm_andnot_ps(sign, _mm_sub_ps(end, c)), reach);
        if ((_mm_movemask_ps(inStart) & 7) == 7 || (_mm_movemask_ps(inEnd) & 7) == 7)
            return Hit;
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(c, h), start), inverse);
        const __m128 t2 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(c, h), start), inverse);
        const __m128 nearT = _mm_min_ps(t1, t2), farT = _mm_max_ps(t1, t2);
        alignas(16) float n[4], x[4];
        _mm_store_ps(n, nearT);
        _mm_store_ps(x, farT);
        const float tNear = std::max(std::max(n[0], n[1]), n[2]);
        const float tFar = std::min(std::min(x[0], x[1]), x[2]);
        const float margin = 1e-4f * (std::fabs(tNear) + std::fabs(tFar)) + 1e-30f;
        if (tFar > tNear + margin)
            return Hit;
        if (tFar < tNear - margin)
            return Miss;
        return Unsure;
    }

    __m128 start, end, inverse, tolerance;
    bool usable;
};
#else
struct RayLook
{
    enum Answer
    {
        Miss,
        Hit,
        Unsure,
    };
    explicit RayLook(const OrvaneEngine::Line&) {}
    Answer Look(const AABB&) const { return Unsure; }
};
#endif

void CastRay(Node* n, const OrvaneEngine::Line& line, const RayLook& look, DynamicAabbTree::Results& out)
{
    const RayLook::Answer answer = look.Look(n->mAabb);
    if (answer == RayLook::Miss)
        return;
    if (n->IsLeaf())
    {
        // The value needs the exact first hit.
        Vec3 point;
        if (n->mAabb.GetFirstLineHit(line, point))
            Append(out, line.direction * point, n->mKey);
        return;
    }
    Vec3 point;
    if (answer == RayLook::Unsure && !n->mAabb.GetFirstLineHit(line, point))
        return;
    PrefetchChildren(n);
    CastRay(n->mLeft, line, look, out);
    CastRay(n->mRight, line, look, out);
}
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
    QueueFree(mPages.emplace_back(), mFreeNodes);
}

Node* DynamicAabbTree::TakeNode()
{
    NodePage::Data* slot = nullptr;
    const bool popped = mFreeNodes.try_pop(slot);
    OE_ASSERT(popped);
    // The queue is never left empty between operations.
    if (mFreeNodes.empty())
        AddPage();
    slot->value = Node();
    slot->inUse = true;
    return &slot->value;
}

void DynamicAabbTree::FreeNode(Node* node)
{
    auto* slot = reinterpret_cast<NodePage::Data*>(node);
    slot->inUse = false;
    mFreeNodes.push(slot);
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

    Node* leaf = TakeNode();
    Node* branch = TakeNode();
    leaf->mKey = key;
    leaf->mAabb = fat;

    // Descend by the smaller growth of surface area (ties go right). Only internal nodes
    // grow on the way: a leaf's box must keep bounding its own object alone.
    Node* sibling = mRoot;
    while (!sibling->IsLeaf())
    {
        Node* l = sibling->mLeft;
        Node* r = sibling->mRight;
        const float costL = SurfaceArea(Union(l->mAabb, fat)) - SurfaceArea(l->mAabb);
        const float costR = SurfaceArea(Union(r->mAabb, fat)) - SurfaceArea(r->mAabb);
        sibling = costR > costL ? l : r;
        if (!sibling->IsLeaf())
            sibling->mAabb = Union(sibling->mAabb, fat);
    }

    ReplaceChild(sibling, branch);
    SetChild(branch, branch->mLeft, sibling);
    SetChild(branch, branch->mRight, leaf);
    Refit(branch);

    WalkUp(leaf);
    return leaf;
}

void DynamicAabbTree::Rebalance(Node* p)
{
    if (p->IsLeaf())
        return;
    const int hL = static_cast<int>(p->mLeft->mHeight);
    const int hR = static_cast<int>(p->mRight->mHeight);
    if (std::abs(hL - hR) <= 1)
        return;

    Node* q = hL > hR ? p->mLeft : p->mRight;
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
}

void DynamicAabbTree::WalkUp(Node* node)
{
    while (node)
    {
        Rebalance(node);
        Node* parent = node->mParent;
        if (parent)
            Refit(parent);
        node = parent;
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
    if (node->mAabb.Contains(box, 0.0f))
        return;

    const unsigned int key = node->mKey;
    Remove(handle);
    handle = Insert(box, key);
}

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
    Node* sibling = parent->mLeft == node ? parent->mRight : parent->mLeft;
    ReplaceChild(parent, sibling);
    if (grandparent)
        Refit(grandparent);
    FreeNode(parent);
    FreeNode(node);
    WalkUp(grandparent);
}

void DynamicAabbTree::Clear()
{
    mRoot = nullptr;
    mFreeNodes.clear();
    for (NodePage& page : mPages)
        QueueFree(page, mFreeNodes);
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
    const Corners query(Min(box), Max(box));
    if (mRoot && !Separated(mRoot->mAabb, query))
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
        QueryFrustum(mRoot, frustum, 0, out);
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
    if (!a || !b || Disjoint(a->mAabb, b->mAabb))
        return;
    if (a->IsLeaf() && b->IsLeaf())
    {
        out.emplace_back(std::min(a->mKey, b->mKey), std::max(a->mKey, b->mKey));
        return;
    }
    // Split the larger internal node; a leaf never splits.
    if (a->IsLeaf() || (!b->IsLeaf() && Volume(b->mAabb) > Volume(a->mAabb)))
    {
        QueryPairs(a, b->mLeft, out);
        QueryPairs(a, b->mRight, out);
    }
    else
    {
        QueryPairs(b, a->mLeft, out);
        QueryPairs(b, a->mRight, out);
    }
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
