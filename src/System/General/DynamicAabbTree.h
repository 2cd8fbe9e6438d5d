#pragma once

#include "Core/FifoBuffer.h"
#include "Core/Page.h"
#include "System/Math/AABB.h"
#include "System/Math/Vec3.h"

#include <list>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class Graphics;
struct Line;
}
struct Frustum;

// A height-balanced bounding-volume tree: leaves hold enlarged ("fat") boxes of objects
// named by an unsigned key, internal nodes the union of their two children. Nodes live in
// pages of 64 that stay until the tree goes; free nodes circulate through a FIFO queue, so
// steady-state use allocates no nodes. One thread at a time: the owner serialises calls.
class DynamicAabbTree
{
public:
    struct Node
    {
        // A leaf's box bounds its own object only; an internal node's, its children.
        // What a box query reads comes first; the 32-bit fields last, so that the tail
        // padding takes the slot's in-use flag and a slot fills exactly one cache line.
        OrvaneEngine::AABB mAabb;
        Node* mLeft = nullptr; // null exactly for a leaf
        Node* mRight = nullptr;
        Node* mParent = nullptr;
        unsigned int mKey = 0;
        // The plane that rejected this node last in a frustum query.
        unsigned int mFrustumHint = 0;
        unsigned int mHeight = 0;

        bool IsLeaf() const { return mLeft == nullptr; }
    };
    using NodePage = Page<Node, 64>;
    // (value, key): the ray's projection, or -1 for box and frustum queries.
    using Results = std::vector<std::pair<float, unsigned int>>;
    // (smaller key, larger key).
    using Pairs = std::vector<std::pair<unsigned int, unsigned int>>;

    DynamicAabbTree();
    // Inserts every leaf of `other` with its stored box, so the copy's boxes grow once more.
    DynamicAabbTree(const DynamicAabbTree& other);
    DynamicAabbTree& operator=(const DynamicAabbTree&) = delete;

    // The returned leaf is the object's handle.
    Node* Insert(const OrvaneEngine::AABB& box, unsigned int key);
    // May replace the leaf, and then writes the new one into `handle`.
    void Update(Node*& handle, const OrvaneEngine::AABB& box);
    // The handle must not be used again.
    void Remove(Node*& handle);
    // No leaves; every slot of every page free again, pages kept.
    void Clear();

    // Box and ray queries only read the tree, so several threads may run them at once
    // while nothing changes it.
    // Leaves whose boxes the whole (infinite) line hits; the value is the hit point's
    // projection on the direction, unsorted. Callers filter.
    Results RayCast(const OrvaneEngine::Line& line) const;
    // Leaves whose boxes overlap or touch `box`.
    Results Query(const OrvaneEngine::AABB& box) const;
    // Leaves not outside the frustum; updates each visited node's plane hint.
    Results Query(const Frustum& frustum);
    // Overlapping leaf pairs within the tree.
    Pairs QuerySelfPairs();
    // The same answers appended to `out`, so that a caller who keeps one vector allocates
    // nothing per query.
    void RayCast(const OrvaneEngine::Line& line, Results& out) const;
    void Query(const OrvaneEngine::AABB& box, Results& out) const;
    void Query(const Frustum& frustum, Results& out);
    void QuerySelfPairs(Pairs& out);
    // Appends the overlapping leaf pairs between two subtrees, of this or another tree.
    void QueryPairs(Node* a, Node* b, Pairs& out);

    // Level -1 draws every node, -2 the leaves, any other the nodes of that height.
    void DebugDraw(int level, OrvaneEngine::Graphics* graphics, const OrvaneEngine::Vec3& colour);

    // Appends a page and queues its 64 slots as free.
    void AddPage();

    // Null for an empty tree; otherwise its box bounds every leaf.
    Node* GetRoot() const { return mRoot; }

private:
    // Queues the page's slots as free, in slot order.
    void QueueFree(NodePage& page);
    Node* TakeNode();
    void FreeNode(Node* node);
    // `replacement` takes `node`'s place under its parent, or becomes the root.
    void ReplaceChild(Node* node, Node* replacement);
    // True when it rotated.
    bool Rebalance(Node* node);
    // Rebalances every node from `node` up, refitting each parent on the way, as far as
    // anything changes.
    void WalkUp(Node* node);

    // Oldest first. The tree is used by one thread at a time, so a plain ring serves; it
    // always has room for every slot, so freeing a node never allocates.
    OrvaneEngine::FifoBuffer<NodePage::Data*> mFreeNodes;
    std::list<NodePage> mPages;
    Node* mRoot = nullptr;
};
