#include "System/General/DynamicAabbTree.h"

#include "Core/Assert.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/Frustum.h"
#include "System/Math/Line.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using OrvaneEngine::AABB;
using OrvaneEngine::Vec3;
using Node = DynamicAabbTree::Node;

namespace
{
// A node is the first member of its page slot.
static_assert(std::is_standard_layout_v<DynamicAabbTree::NodePage::Data>);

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

// Strictly inside on all six faces.
bool Inside(const AABB& inner, const AABB& outer)
{
    const Vec3 iLo = Min(inner), iHi = Max(inner), oLo = Min(outer), oHi = Max(outer);
    return iLo.x > oLo.x && iLo.y > oLo.y && iLo.z > oLo.z && iHi.x < oHi.x && iHi.y < oHi.y &&
           iHi.z < oHi.z;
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

void AppendLeaves(Node* n, DynamicAabbTree::Results& out)
{
    if (n->IsLeaf())
    {
        out.emplace_back(-1.0f, n->mKey);
        return;
    }
    AppendLeaves(n->mLeft, out);
    AppendLeaves(n->mRight, out);
}

// The query box's corners, computed once per query.
struct Bounds
{
    Vec3 lo, hi;
    explicit Bounds(const AABB& b) : lo(Min(b)), hi(Max(b)) {}
};

// Bitwise rather than short-circuit: the outcome is unpredictable node by node.
[[gnu::always_inline]] inline bool Separated(const AABB& b, const Bounds& q)
{
    const Vec3 lo = Min(b), hi = Max(b);
    return (lo.x > q.hi.x) | (lo.y > q.hi.y) | (lo.z > q.hi.z) | (q.lo.x > hi.x) | (q.lo.y > hi.y) |
           (q.lo.z > hi.z);
}

[[gnu::always_inline]] inline bool StrictlyInside(const AABB& b, const Bounds& q)
{
    const Vec3 lo = Min(b), hi = Max(b);
    return (lo.x > q.lo.x) & (lo.y > q.lo.y) & (lo.z > q.lo.z) & (hi.x < q.hi.x) & (hi.y < q.hi.y) &
           (hi.z < q.hi.z);
}

void PrefetchChildren(const Node* n)
{
    if (!n->IsLeaf())
    {
        __builtin_prefetch(n->mLeft);
        __builtin_prefetch(n->mRight);
    }
}

// `n` overlaps the query; its children are tested here so that separated ones cost no call.
void QueryBox(Node* n, const Bounds& query, DynamicAabbTree::Results& out)
{
    if (n->IsLeaf())
        out.emplace_back(-1.0f, n->mKey);
    else if (StrictlyInside(n->mAabb, query))
        AppendLeaves(n, out);
    else
    {
        Node* l = n->mLeft;
        Node* r = n->mRight;
        const bool visitL = !Separated(l->mAabb, query);
        const bool visitR = !Separated(r->mAabb, query);
        // The walk is bound by memory latency: fetch the next level of both sides early.
        if (visitL)
            PrefetchChildren(l);
        if (visitR)
            PrefetchChildren(r);
        if (visitL)
            QueryBox(l, query, out);
        if (visitR)
            QueryBox(r, query, out);
    }
}

void QueryFrustum(Node* n, const Frustum& frustum, DynamicAabbTree::Results& out)
{
    const int r = frustum.CheckCollision(n->mAabb, n->mFrustumHint);
    if (r == 1)
        return;
    if (r == -1)
        AppendLeaves(n, out);
    else if (n->IsLeaf())
        out.emplace_back(-1.0f, n->mKey);
    else
    {
        QueryFrustum(n->mLeft, frustum, out);
        QueryFrustum(n->mRight, frustum, out);
    }
}

void CastRay(Node* n, const OrvaneEngine::Line& line, DynamicAabbTree::Results& out)
{
    const OrvaneEngine::LineHit hit = n->mAabb.GetLineHit(line);
    if (hit.hits.empty())
        return;
    if (n->IsLeaf())
        out.emplace_back(line.direction * hit.hits[0].point, n->mKey);
    else
    {
        CastRay(n->mLeft, line, out);
        CastRay(n->mRight, line, out);
    }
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
    NodePage& page = mPages.emplace_back();
    for (std::size_t i = 0; i < NodePage::Size(); ++i)
    {
        page[i].inUse = false;
        mFreeNodes.push(&page[i]);
    }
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
    if (Inside(box, node->mAabb))
        return;

    const unsigned int key = node->mKey;
    Remove(handle);
    handle = Insert(box, key);
    if (handle->mParent)
        Refit(handle->mParent);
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
        for (std::size_t i = 0; i < NodePage::Size(); ++i)
        {
            page[i].inUse = false;
            mFreeNodes.push(&page[i]);
        }
}

DynamicAabbTree::Results DynamicAabbTree::RayCast(const OrvaneEngine::Line& line)
{
    Results out;
    if (mRoot)
        CastRay(mRoot, line, out);
    return out;
}

DynamicAabbTree::Results DynamicAabbTree::Query(const AABB& box)
{
    Results out;
    const Bounds query(box);
    if (mRoot && !Separated(mRoot->mAabb, query))
        QueryBox(mRoot, query, out);
    return out;
}

DynamicAabbTree::Results DynamicAabbTree::Query(const Frustum& frustum)
{
    Results out;
    if (mRoot)
        QueryFrustum(mRoot, frustum, out);
    return out;
}

DynamicAabbTree::Pairs DynamicAabbTree::QuerySelfPairs()
{
    Pairs out;
    auto pairChildren = [this, &out](Node* n) {
        if (!n->IsLeaf())
            QueryPairs(n->mLeft, n->mRight, out);
    };
    PreOrder(mRoot, pairChildren);
    return out;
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
