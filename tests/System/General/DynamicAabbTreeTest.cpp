/*
 * Tests a balanced tree of boxes that stores each object's box with a margin and answers box, ray,
 * frustum and pair queries. Small tests pin exact boxes, links and values, while the larger ones
 * keep a map of handles and true object boxes beside the tree. From that map one helper checks the
 * tree's structure and another compares each query with a plain loop over the leaves. The map has
 * to follow the tree strictly, because an update may replace a leaf's handle and a removed handle
 * must be dropped.
 */
#include "System/General/DynamicAabbTree.h"

#include "System/Graphics/Graphics.h"
#include "System/Math/Frustum.h"
#include "System/Math/Line.h"
#include "Support/MathSupport.h"

#include <algorithm>
#include <map>
#include <set>

using OrvaneEngine::AABB;
using OrvaneEngine::Line;
using OrvaneEngine::Vec3;
using Node = DynamicAabbTree::Node;
using namespace OrvaneTest;

namespace
{
// Keeps the cubes it is asked to draw, in call order, so tests can count them and tell which node
// came first.
struct RecordingGraphics : OrvaneEngine::Graphics
{
    struct Cube { std::vector<Vec3> corners; Vec3 colour; bool a, b, c; };
    std::vector<Cube> cubes;
    void DrawDebugCube(std::vector<Vec3> corners, Vec3 colour, bool a, bool b, bool c) override
    {
        cubes.push_back({std::move(corners), colour, a, b, c});
    }
};

Vec3 Lo(const AABB& b) { return b.center - b.halfExtents; }
Vec3 Hi(const AABB& b) { return b.center + b.halfExtents; }

// Boxes that only touch count as overlapping, since the comparisons are strict: one ending at x =
// 1 meets one starting there. The tree has to use the same rule, or the plain loops below would
// give other lists.
bool Overlap(const AABB& a, const AABB& b)
{
    const Vec3 al = Lo(a), ah = Hi(a), bl = Lo(b), bh = Hi(b);
    return !(al.x > bh.x || al.y > bh.y || al.z > bh.z || bl.x > ah.x || bl.y > ah.y || bl.z > ah.z);
}

// The tolerance covers the rounding of a union kept as centre and half extents. Pass 0 where the
// box must truly hold the other.
bool Encloses(const AABB& outer, const AABB& inner, float tol = 1e-4f)
{
    const Vec3 ol = Lo(outer), oh = Hi(outer), il = Lo(inner), ih = Hi(inner);
    return ol.x <= il.x + tol && ol.y <= il.y + tol && ol.z <= il.z + tol && oh.x >= ih.x - tol &&
           oh.y >= ih.y - tol && oh.z >= ih.z - tol;
}

void ExpectBox(const AABB& b, const Vec3& centre, const Vec3& half, float tol = 1e-5f)
{
    ExpectNear(b.center, centre, tol);
    ExpectNear(b.halfExtents, half, tol);
}

// Follows the parent links up; a null node gives null, as an empty tree needs.
Node* RootOf(Node* n)
{
    while (n && n->mParent)
        n = n->mParent;
    return n;
}

// The owner's view of one tree: the handles and the true object boxes.
struct Objects
{
    std::map<unsigned int, Node*> handle;
    std::map<unsigned int, AABB> box;

    // Any leaf leads to the root, so the first handle will do. The root is looked up each time
    // because insertions, removals and rotations can replace it.
    Node* Root() const { return handle.empty() ? nullptr : RootOf(handle.begin()->second); }
};

// Structure, boxes and heights of the whole tree; returns the number of leaves.
int CheckNode(const Node* n, std::set<const Node*>& leaves)
{
    if (n->IsLeaf())
    {
        // A leaf has height 0 and no children; the caller uses the collected set to match leaves
        // with handles.
        EXPECT_EQ(n->mHeight, 0u);
        EXPECT_EQ(n->mRight, nullptr);
        leaves.insert(n);
        return 1;
    }
    EXPECT_NE(n->mRight, nullptr);
    EXPECT_EQ(n->mLeft->mParent, n);
    EXPECT_EQ(n->mRight->mParent, n);
    EXPECT_EQ(n->mKey, 0u);
    // Heights are unsigned, so they are converted before subtracting: 1 - 2 would otherwise wrap
    // to a huge number and not give -1.
    const int hL = int(n->mLeft->mHeight), hR = int(n->mRight->mHeight);
    EXPECT_LE(std::abs(hL - hR), 1) << "unbalanced node of height " << n->mHeight;
    EXPECT_EQ(n->mHeight, unsigned(1 + std::max(hL, hR)));
    EXPECT_TRUE(Encloses(n->mAabb, n->mLeft->mAabb));
    EXPECT_TRUE(Encloses(n->mAabb, n->mRight->mAabb));
    return CheckNode(n->mLeft, leaves) + CheckNode(n->mRight, leaves);
}

void CheckTree(const Objects& objects)
{
    const Node* root = objects.Root();
    if (!root)
        return;
    EXPECT_EQ(root->mParent, nullptr);
    std::set<const Node*> leaves;
    CheckNode(root, leaves);
    // Equal counts, together with the lookup of each handle below, make the match one to one: no
    // leaf is left over and no handle points outside the tree.
    ASSERT_EQ(leaves.size(), objects.handle.size());
    for (const auto& [key, h] : objects.handle)
    {
        ASSERT_TRUE(leaves.count(h)) << "leaf " << key << " unreachable";
        EXPECT_EQ(h->mKey, key);
        // No tolerance here: a leaf that fails to hold its object by even a little could make a
        // query miss that object.
        EXPECT_TRUE(Encloses(h->mAabb, objects.box.at(key), 0)) << "leaf " << key << " lost its object";
    }
}

// Drops the values and keeps the order of the results, which the tests of tree order depend on.
std::vector<unsigned int> Keys(const DynamicAabbTree::Results& results)
{
    std::vector<unsigned int> keys;
    for (const auto& [value, key] : results)
        keys.push_back(key);
    return keys;
}

std::vector<unsigned int> Sorted(std::vector<unsigned int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

AABB RandomBox(Rng& rng, float world, float minHalf, float maxHalf)
{
    return AABB(rng.InBox(-world, world), rng.InBox(minHalf, maxHalf));
}

// Runs every query of the tree against brute force over the stored and the true boxes.
// Keys of the leaves under `n` whose stored boxes overlap `query`, left subtree first.
void OverlapsInTreeOrder(const Node* n, const AABB& query, std::vector<unsigned int>& out)
{
    // An empty tree has a null root and gives no keys.
    if (!n)
        return;
    if (!n->IsLeaf())
    {
        OverlapsInTreeOrder(n->mLeft, query, out);
        OverlapsInTreeOrder(n->mRight, query, out);
    }
    else if (Overlap(n->mAabb, query))
        out.push_back(n->mKey);
}

void CheckQueries(DynamicAabbTree& tree, const Objects& objects, Rng& rng, float world)
{
    // Box queries: exactly the leaves whose stored boxes overlap, so every true overlap.
    for (int q = 0; q < 4; ++q)
    {
        const AABB query = RandomBox(rng, world, 0.5f, world / 3);
        const DynamicAabbTree::Results results = tree.Query(query);
        // Sorted because the duplicate check, the binary search and the comparison with the stored
        // list all need ascending keys. That list comes from a map and is already in order.
        const std::vector<unsigned int> got = Sorted(Keys(results));
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "duplicate key";
        std::vector<unsigned int> stored;
        for (const auto& [key, h] : objects.handle)
        {
            if (Overlap(h->mAabb, query))
                stored.push_back(key);
            // Checked apart from the stored boxes: an object that had grown out of its leaf would
            // still pass the comparison below, but not this one.
            if (Overlap(objects.box.at(key), query))
            {
                EXPECT_TRUE(std::binary_search(got.begin(), got.end(), key)) << "missed " << key;
            }
        }
        EXPECT_EQ(got, stored);
        // The sorted comparison cannot see the order, so the unsorted keys are checked against a
        // plain walk, left child first.
        std::vector<unsigned int> inOrder;
        OverlapsInTreeOrder(objects.Root(), query, inOrder);
        EXPECT_EQ(Keys(results), inOrder) << "not in tree order";
        for (const auto& r : results)
            EXPECT_EQ(r.first, -1.0f);
    }

    // Ray casts: every leaf whose stored box the line hits.
    const Line line(rng.InBox(-world, world), rng.InBox(-world, world));
    const std::vector<unsigned int> rayKeys = Sorted(Keys(tree.RayCast(line)));
    EXPECT_EQ(std::adjacent_find(rayKeys.begin(), rayKeys.end()), rayKeys.end());
    std::vector<unsigned int> rayExpected;
    for (const auto& [key, h] : objects.handle)
    {
        if (h->mAabb.CheckCollision(line))
            rayExpected.push_back(key);
        if (objects.box.at(key).CheckCollision(line))
        {
            EXPECT_TRUE(std::binary_search(rayKeys.begin(), rayKeys.end(), key));
        }
    }
    EXPECT_EQ(rayKeys, rayExpected);

    // Frustum: the leaves not outside it.
    View view;
    view.eye = rng.InBox(-world, world);
    // The columns of a rotation are unit vectors at right angles, so two of them serve as the
    // view's right and up axes.
    const OrvaneEngine::Mat3x3 r = OrvaneEngine::Mat3x3::Rotation(rng.InBox(-3, 3));
    view.right = r.GetCol3(0);
    view.up = r.GetCol3(1);
    view.farDist = world;
    Vec3 corners[8];
    view.Corners(corners);
    const Frustum frustum(corners);
    for (int pass = 0; pass < 2; ++pass) // the second pass starts from the stored hints
    {
        const std::vector<unsigned int> seen = Sorted(Keys(tree.Query(frustum)));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
        std::vector<unsigned int> expected;
        for (const auto& [key, h] : objects.handle)
        {
            // The plain loop starts each box with a fresh hint, so its answer does not depend on
            // what the tree has stored. A result of 1 means outside; anything else counts as seen.
            unsigned int hint = 0;
            if (frustum.CheckCollision(h->mAabb, hint) != 1)
                expected.push_back(key);
        }
        EXPECT_EQ(seen, expected);
    }

    // Self pairs: every overlapping pair of stored boxes once, smaller key first.
    DynamicAabbTree::Pairs pairs = tree.QuerySelfPairs();
    for (const auto& [a, b] : pairs)
        EXPECT_LT(a, b);
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end());
    // The map runs in ascending key order and j starts after i, so these pairs already have the
    // smaller key first and need no sorting.
    DynamicAabbTree::Pairs expectedPairs;
    for (auto i = objects.handle.begin(); i != objects.handle.end(); ++i)
        for (auto j = std::next(i); j != objects.handle.end(); ++j)
            if (Overlap(i->second->mAabb, j->second->mAabb))
                expectedPairs.emplace_back(i->first, j->first);
    EXPECT_EQ(pairs, expectedPairs);
}
}

TEST(DynamicAabbTree, FirstInsertsBuildTheRoot)
{
    DynamicAabbTree tree;
    Node* a = tree.Insert(AABB(Vec3(1, 2, 3), Vec3(1, 2, 3)), 7);
    EXPECT_EQ(a->mParent, nullptr);
    EXPECT_EQ(a->mKey, 7u);
    ExpectBox(a->mAabb, Vec3(1, 2, 3), Vec3(1.1f, 2.2f, 3.3f));
    // Fattened, this box covers x from 8.9 to 11.1 and the first from -0.1 to 2.1. The root thus
    // runs from -0.1 to 11.1, which is centre 5.5 and half extent 5.6.
    Node* b = tree.Insert(AABB(Vec3(10, 0, 0), Vec3(1, 1, 1)), 8);
    Node* root = a->mParent;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mHeight, 1u);
    EXPECT_EQ(root->mLeft, a);
    EXPECT_EQ(root->mRight, b);
    EXPECT_EQ(root->mKey, 0u);
    // The union of the two fat boxes.
    ExpectBox(root->mAabb, Vec3(5.5f, 1.55f, 2.6f), Vec3(5.6f, 2.65f, 3.7f), 1e-5f);
}

TEST(DynamicAabbTree, EqualCostsGoRight)
{
    DynamicAabbTree tree;
    Node* l = tree.Insert(AABB(Vec3(-5, 0, 0), Vec3(1, 1, 1)), 1);
    Node* r = tree.Insert(AABB(Vec3(5, 0, 0), Vec3(1, 1, 1)), 2);
    // The middle box is as far from the left leaf as from the right one, so both sides would grow
    // equally. The tie goes right: a new inner node takes the place of r, with r on its left and
    // the new leaf on its right.
    Node* m = tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 3);
    Node* root = RootOf(l);
    EXPECT_EQ(root->mLeft, l);
    ASSERT_EQ(root->mRight, r->mParent);
    EXPECT_EQ(r->mParent->mLeft, r);
    EXPECT_EQ(r->mParent->mRight, m);
}

TEST(DynamicAabbTree, ACopyOfALeafIsInsertedBesideItAtEveryDepth)
{
    // Clusters within clusters along x (13 leaves, so paths of different lengths, left and
    // right turns at every level): a copy of a leaf's box grows only that leaf's ancestors,
    // so each descent must end beside that leaf, whichever way each level turns.
    DynamicAabbTree tree;
    Objects objects;
    // Bit i of the key picks the side at cluster level i, from the finest (bit 0) up.
    const auto side = [](unsigned int key, int bit) { return (key >> bit) & 1u ? 300.0f : -300.0f; };
    for (unsigned int k = 0; k < 13; ++k)
    {
        // For k = 5, binary 0101, this is -300 + 30 - 3 + 0.3 = -272.7. The nearest leaves are 0.6
        // apart and their stored half extent is 0.11, so no two of them touch.
        const float x = side(k, 3) + side(k, 2) / 10 + side(k, 1) / 100 + side(k, 0) / 1000;
        const AABB box(Vec3(x, 0, 0), Vec3(0.1f, 0.1f, 0.1f));
        objects.handle[k] = tree.Insert(box, k);
        objects.box[k] = box;
    }
    CheckTree(objects);
    for (const auto& [key, leaf] : objects.handle)
    {
        Node* copy = tree.Insert(objects.box[key], 100 + key);
        ASSERT_NE(copy->mParent, nullptr);
        // A new leaf becomes the right child of the inner node made for it, so the leaf it was put
        // beside is on the left.
        EXPECT_EQ(copy->mParent->mLeft, leaf) << "the copy of leaf " << key << " went elsewhere";
        // The copy is not in the map, so it has to go before the check, which would otherwise
        // count one leaf too many. It also keeps the next descent free of it.
        tree.Remove(copy);
        CheckTree(objects);
    }
}

TEST(DynamicAabbTree, DescentNeverGrowsALeafBox)
{
    // The third box is cheapest next to the first leaf; that leaf keeps its own box.
    DynamicAabbTree tree;
    Objects objects;
    const AABB boxes[] = {AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), AABB(Vec3(50, 0, 0), Vec3(1, 1, 1)),
                          AABB(Vec3(3, 0, 0), Vec3(1, 1, 1)), AABB(Vec3(-4, 2, 0), Vec3(1, 1, 1)),
                          AABB(Vec3(47, 1, 0), Vec3(2, 1, 1))};
    for (unsigned int k = 0; k < 5; ++k)
    {
        objects.handle[k] = tree.Insert(boxes[k], k);
        objects.box[k] = boxes[k];
    }
    // Compared without tolerance: later insertions that pass by or join a leaf may widen its
    // ancestors, but the leaf's own box must stay exactly 1.1 times the one given.
    for (unsigned int k = 0; k < 5; ++k)
        ExpectBox(objects.handle[k]->mAabb, boxes[k].center, boxes[k].halfExtents * 1.1f, 0);
    CheckTree(objects);
}

TEST(DynamicAabbTree, BoxesInALineStayBalanced)
{
    DynamicAabbTree tree;
    Objects objects;
    // Boxes arriving in order along one axis are the hard case for balance: without rotations each
    // could hang below the last and form one long arm.
    for (unsigned int k = 0; k < 300; ++k)
    {
        const AABB box(Vec3(3.0f * k, 0, 0), Vec3(1, 1, 1));
        objects.handle[k] = tree.Insert(box, k);
        objects.box[k] = box;
    }
    CheckTree(objects);
    EXPECT_LE(objects.Root()->mHeight, 12u); // about log2(300) = 8.2, AVL bound 1.44 log2
}

TEST(DynamicAabbTree, UpdateInsideTheFatBoxChangesNothing)
{
    DynamicAabbTree tree;
    // A second leaf is needed, because a leaf alone in its tree is the root and is updated by
    // another rule.
    tree.Insert(AABB(Vec3(20, 0, 0), Vec3(1, 1, 1)), 1);
    Node* h = tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 2);
    Node* const before = h;
    const Node* const parent = h->mParent;
    const AABB parentBox = parent->mAabb;
    // The box reaches 0.05 + 1 = 1.05 at most, inside the stored 1.1, so leaf and parent must both
    // stay as they are.
    tree.Update(h, AABB(Vec3(0.05f, -0.05f, 0.02f), Vec3(1, 1, 1)));
    EXPECT_EQ(h, before);
    ExpectBox(h->mAabb, Vec3(0, 0, 0), Vec3(1.1f, 1.1f, 1.1f), 0);
    ExpectBox(parent->mAabb, parentBox.center, parentBox.halfExtents, 0);

    // Out of the stored box: re-inserted under a new handle.
    tree.Update(h, AABB(Vec3(0.2f, 0, 0), Vec3(1, 1, 1)));
    // Here the box reaches 1.2 and leaves the stored 1.1. Update writes the new node into the
    // caller's pointer, so any other copy of the old handle must no longer be used.
    EXPECT_NE(h, before);
    EXPECT_EQ(h->mKey, 2u);
    ExpectBox(h->mAabb, Vec3(0.2f, 0, 0), Vec3(1.1f, 1.1f, 1.1f), 0);
}

TEST(DynamicAabbTree, SlowlyMovingObjectIsNeverLost)
{
    // Small steps stay inside the fat box; a re-centred box would creep out of its parents.
    DynamicAabbTree tree;
    Objects objects;
    Rng rng(77);
    for (unsigned int k = 0; k < 200; ++k)
    {
        const AABB box = RandomBox(rng, 40, 0.5f, 2);
        objects.handle[k] = tree.Insert(box, k);
        objects.box[k] = box;
    }
    AABB moving(Vec3(0, 0, 0), Vec3(1, 1, 1));
    objects.handle[999] = tree.Insert(moving, 999);
    objects.box[999] = moving;
    // Each step moves x by 0.01 against a margin of 0.1, so the leaf stays for some ten steps and
    // is then inserted again. Over 400 steps both paths are taken many times.
    for (int step = 0; step < 400; ++step)
    {
        moving.center += Vec3(0.01f, 0.004f, -0.006f);
        tree.Update(objects.handle[999], moving);
        objects.box[999] = moving;
        const std::vector<unsigned int> keys = Keys(tree.Query(moving));
        // A fatal check, so the step named in the message is the first at which the object was
        // lost.
        ASSERT_NE(std::find(keys.begin(), keys.end(), 999u), keys.end()) << "lost at step " << step;
    }
    CheckTree(objects);
}

TEST(DynamicAabbTree, UpdatingTheOnlyLeafStoresTheBoxAsGiven)
{
    DynamicAabbTree tree;
    Node* h = tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 3);
    Node* const before = h;
    // The only leaf is the root and no parent has to enclose it, so it is changed in place. The
    // handle stays, and the half extent is 2 and not 2.2: no margin is added.
    tree.Update(h, AABB(Vec3(30, 0, 0), Vec3(2, 2, 2)));
    EXPECT_EQ(h, before);
    ExpectBox(h->mAabb, Vec3(30, 0, 0), Vec3(2, 2, 2), 0);
}

TEST(DynamicAabbTree, RemovingTheLastLeafEmptiesTheTree)
{
    DynamicAabbTree tree;
    Node* a = tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 1);
    Node* b = tree.Insert(AABB(Vec3(5, 0, 0), Vec3(1, 1, 1)), 2);
    tree.Remove(a);
    EXPECT_EQ(b->mParent, nullptr); // the sibling is the root again
    // The query box covers both objects, so the removed one would show up if it could still be
    // reached.
    EXPECT_EQ(Keys(tree.Query(AABB(Vec3(0, 0, 0), Vec3(100, 100, 100)))), std::vector<unsigned int>{2});
    tree.Remove(b);
    EXPECT_TRUE(tree.Query(AABB(Vec3(0, 0, 0), Vec3(100, 100, 100))).empty());
    EXPECT_TRUE(tree.RayCast(Line(Vec3(-9, 0, 0), Vec3(9, 0, 0))).empty());
    EXPECT_TRUE(tree.Query(Frustum()).empty());
    EXPECT_TRUE(tree.QuerySelfPairs().empty());
    RecordingGraphics g;
    tree.DebugDraw(-1, &g, Vec3(1, 1, 1));
    EXPECT_TRUE(g.cubes.empty());
    DynamicAabbTree::Pairs out;
    // QueryPairs takes root nodes, and an empty tree's root is null; such a call must add nothing.
    tree.QueryPairs(nullptr, nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(DynamicAabbTree, QueriesTable)
{
    DynamicAabbTree tree;
    tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 9);    // stored half 1.1
    tree.Insert(AABB(Vec3(1.5f, 0, 0), Vec3(1, 1, 1)), 4); // overlaps 9
    tree.Insert(AABB(Vec3(10, 0, 0), Vec3(1, 1, 1)), 5);
    // Touching the stored box of 5 only (its face at x = 8.9).
    EXPECT_EQ(Keys(tree.Query(AABB(Vec3(7.9f, 0, 0), Vec3(1, 1, 1)))), std::vector<unsigned int>{5});
    // The stored boxes of 9 and 4 overlap between 0.4 and 1.1 on x, while 5 begins at 8.9. The
    // pair reads 4, 9 although 9 was inserted first.
    EXPECT_EQ(tree.QuerySelfPairs(), (DynamicAabbTree::Pairs{{4, 9}}));

    // A frustum holding the root's whole box returns every leaf with -1.
    View view;
    view.eye = Vec3(5, 0, -20);
    view.farDist = 100;
    Vec3 corners[8];
    view.Corners(corners);
    // Even with the whole root inside, each leaf is listed on its own; -1 stands where a ray cast
    // would put its value.
    const DynamicAabbTree::Results all = tree.Query(Frustum(corners));
    EXPECT_EQ(Sorted(Keys(all)), (std::vector<unsigned int>{4, 5, 9}));
    for (const auto& r : all)
        EXPECT_EQ(r.first, -1.0f);

    // Ray values are the hit point's projection on the direction, in tree order.
    const DynamicAabbTree::Results ray = tree.RayCast(Line(Vec3(-20, 0, 0), Vec3(-19, 0, 0)));
    // The line goes on past its second point, x = -19, or it would hit nothing. Values are
    // measured from the origin and not from the line's start: the near face of 9 gives -1.1, where
    // the distance from the start would be 18.9.
    std::map<unsigned int, float> value;
    for (const auto& [v, k] : ray)
        value[k] = v;
    ASSERT_EQ(value.size(), 3u);
    EXPECT_NEAR(value[9], -1.1f, 1e-5f);
    EXPECT_NEAR(value[4], 0.4f, 1e-5f);
    EXPECT_NEAR(value[5], 8.9f, 1e-5f);
}

TEST(DynamicAabbTree, PairsBetweenTwoTrees)
{
    Rng rng(5);
    DynamicAabbTree moving, fixed;
    Objects a, b;
    // The second tree's keys start at 1000, so a pair with its sides swapped cannot pass for a
    // right one.
    for (unsigned int k = 0; k < 150; ++k)
    {
        const AABB boxA = RandomBox(rng, 30, 0.3f, 3), boxB = RandomBox(rng, 30, 0.3f, 3);
        a.handle[k] = moving.Insert(boxA, k);
        a.box[k] = boxA;
        b.handle[k + 1000] = fixed.Insert(boxB, k + 1000);
        b.box[k + 1000] = boxB;
    }
    DynamicAabbTree::Pairs pairs;
    moving.QueryPairs(a.Root(), b.Root(), pairs);
    std::sort(pairs.begin(), pairs.end());
    DynamicAabbTree::Pairs expected;
    for (const auto& [ka, ha] : a.handle)
        for (const auto& [kb, hb] : b.handle)
            if (Overlap(ha->mAabb, hb->mAabb))
                expected.emplace_back(ka, kb);
    EXPECT_EQ(pairs, expected);
    // Without any overlap the comparison above would hold for two empty lists and prove nothing.
    EXPECT_FALSE(expected.empty());
}

TEST(DynamicAabbTree, CopyInsertsTheStoredBoxes)
{
    DynamicAabbTree tree;
    tree.Insert(AABB(Vec3(2, 0, 0), Vec3(1, 1, 1)), 6);
    // Copying inserts the stored boxes, which gives each a second margin: 1 becomes 1.1 in the
    // first tree and 1.21 in the copy.
    DynamicAabbTree copy(tree);
    const DynamicAabbTree::Results r = copy.Query(AABB(Vec3(2, 0, 0), Vec3(0.1f, 0.1f, 0.1f)));
    ASSERT_EQ(Keys(r), std::vector<unsigned int>{6});
    // Half extents 1.21: a box touching x = 2 + 1.21 still finds it, one past 1.211 does not.
    EXPECT_EQ(copy.Query(AABB(Vec3(4.21f, 0, 0), Vec3(1, 1, 1))).size(), 1u);
    EXPECT_TRUE(copy.Query(AABB(Vec3(4.22f, 0, 0), Vec3(1, 1, 1))).empty());
    // In the original the face is at 2 + 1.1 = 3.1, so a box starting at 3.12 misses it; the copy,
    // which reaches 3.21, would still find it.
    EXPECT_EQ(tree.Query(AABB(Vec3(4.12f, 0, 0), Vec3(1, 1, 1))).size(), 0u);

    Rng rng(6);
    Objects objects;
    // Key 6 is now in the tree twice, once from the start and once from this loop. Keys need not
    // be unique, and the sorted lists keep both, so the comparison still counts every leaf.
    for (unsigned int k = 0; k < 100; ++k)
    {
        const AABB box = RandomBox(rng, 20, 0.3f, 2);
        objects.handle[k] = tree.Insert(box, k);
    }
    DynamicAabbTree big(tree);
    const AABB everything(Vec3(0, 0, 0), Vec3(100, 100, 100));
    EXPECT_EQ(Sorted(Keys(big.Query(everything))), Sorted(Keys(tree.Query(everything))));
}

TEST(DynamicAabbTree, ClearReusesSlotsInOrder)
{
    DynamicAabbTree tree;
    Node* first = tree.Insert(AABB(), 1);
    // The first node handed out lies in the first slot of its page, with the value at the start of
    // the slot, which is what this cast relies on. The checks on slot addresses below confirm it.
    auto* slot0 = reinterpret_cast<DynamicAabbTree::NodePage::Data*>(first);
    for (unsigned int k = 2; k < 200; ++k) // spills into more pages
        tree.Insert(AABB(Vec3(float(k), 0, 0), Vec3(1, 1, 1)), k);
    // The pages outlive the clearing: the slots are marked free but can still be read through
    // slot0, and the next insertion starts again with the first one.
    tree.Clear();
    EXPECT_TRUE(tree.Query(AABB(Vec3(0, 0, 0), Vec3(1000, 1000, 1000))).empty());
    EXPECT_FALSE(slot0[0].inUse);
    EXPECT_EQ(tree.Insert(AABB(), 1), &slot0[0].value);
    // Leaf first, then its new parent.
    Node* second = tree.Insert(AABB(Vec3(5, 0, 0), Vec3(1, 1, 1)), 2);
    EXPECT_EQ(second, &slot0[1].value);
    EXPECT_EQ(second->mParent, &slot0[2].value);
    EXPECT_TRUE(slot0[2].inUse);
}

TEST(DynamicAabbTree, DebugDrawByLevel)
{
    DynamicAabbTree tree;
    Node* a = tree.Insert(AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), 1);
    tree.Insert(AABB(Vec3(5, 0, 0), Vec3(1, 1, 1)), 2);
    tree.Insert(AABB(Vec3(10, 0, 0), Vec3(1, 1, 0)), 3);
    const Vec3 colour(0.75f, 0.75f, 0);
    struct Case { int level; size_t cubes; };
    // Three leaves make five nodes. Level -2 draws the leaves and -1 every node; a level from 0 up
    // draws the nodes of that height, so 0 gives the three leaves, 1 and 2 one inner node each,
    // and 7 nothing.
    for (const Case c : {Case{-2, 3}, Case{-1, 5}, Case{1, 1}, Case{2, 1}, Case{0, 3}, Case{7, 0}})
    {
        RecordingGraphics g;
        tree.DebugDraw(c.level, &g, colour);
        EXPECT_EQ(g.cubes.size(), c.cubes) << "level " << c.level;
        for (const auto& cube : g.cubes)
        {
            EXPECT_EQ(cube.corners.size(), 8u);
            EXPECT_EQ(cube.colour, colour);
            EXPECT_FALSE(cube.a || cube.b || cube.c);
        }
    }
    // The whole tree in pre-order: the root's box first, leaf 1 among the leaves.
    RecordingGraphics g;
    tree.DebugDraw(-1, &g, colour);
    EXPECT_EQ(g.cubes[0].corners, RootOf(a)->mAabb.GetEdgePoints());
    RecordingGraphics leaves;
    tree.DebugDraw(-2, &leaves, colour);
    // The leaves are drawn from the left, so the first inserted one, still leftmost, comes first.
    EXPECT_EQ(leaves.cubes[0].corners, a->mAabb.GetEdgePoints());
}

TEST(DynamicAabbTree, SoakAgainstBruteForce)
{
    Rng rng(2024);
    DynamicAabbTree tree;
    Objects objects;
    // Every leaf address ever handed out. The largest tree has 2 * 250 - 1 = 499 nodes, which take
    // 8 pages of 64; with one page in reserve that is 9 * 64 = 576, the limit checked at the end.
    std::set<const Node*> slotsSeen;
    // Keys only go up and are never used again, so a leaf wrongly left behind cannot pass for a
    // later object.
    unsigned int nextKey = 0;
    constexpr float kWorld = 50;
    constexpr size_t kMaxLive = 250;
    for (int op = 0; op < 6000; ++op)
    {
        const float dice = rng.Uniform(0, 1);
        // Below 20 objects an insertion is forced, so the random pick further down never meets an
        // empty map. At the limit of 250 a low roll falls through to a removal instead.
        if (objects.handle.size() < 20 || (dice < 0.3f && objects.handle.size() < kMaxLive))
        {
            const AABB box = RandomBox(rng, kWorld, 0.2f, 3);
            objects.handle[nextKey] = tree.Insert(box, nextKey);
            objects.box[nextKey] = box;
            slotsSeen.insert(objects.handle[nextKey]);
            ++nextKey;
            continue;
        }
        auto it = objects.handle.begin();
        std::advance(it, std::uniform_int_distribution<size_t>(0, objects.handle.size() - 1)(rng.gen));
        // Copied, because erasing the handle ends the iterator's life and the box still has to be
        // erased by the same key.
        const unsigned int key = it->first;
        if (dice < 0.45f)
        {
            tree.Remove(it->second);
            objects.handle.erase(it);
            objects.box.erase(key);
        }
        else
        {
            AABB box = objects.box[key];
            if (dice < 0.85f)
                box.center += rng.InBox(-0.05f, 0.05f); // small: usually stays in its leaf
            else
                box = RandomBox(rng, kWorld, 0.2f, 3); // large: re-inserted
            // The map's own pointer is passed, so a handle replaced by the update is stored back
            // at once.
            tree.Update(it->second, box);
            objects.box[key] = box;
            slotsSeen.insert(it->second);
        }
        // The pair check compares each object with all the others, so the full checks run only at
        // every 50th operation, 120 times in all.
        if (op % 50 == 0)
        {
            CheckTree(objects);
            CheckQueries(tree, objects, rng, kWorld);
            // Stops at the first bad round, so the message names an operation close to the one
            // that broke the tree.
            if (testing::Test::HasFailure())
                FAIL() << "after operation " << op;
        }
    }
    CheckTree(objects);
    CheckQueries(tree, objects, rng, kWorld);
    // Freed nodes come back: the leaves ever handed out fit in the pages that the largest
    // tree (2 * kMaxLive - 1 nodes) needs, plus the page kept in reserve.
    EXPECT_LE(slotsSeen.size(), ((2 * kMaxLive - 1) / 64 + 2) * 64);
}

TEST(DynamicAabbTreeDeathTest, NullHandlesAreFatal)
{
    DynamicAabbTree tree;
    tree.Insert(AABB(), 1);
    // Update takes the handle by reference and may write to it, so a named pointer is needed and a
    // bare nullptr would not do. The tree has a leaf, so being empty cannot be the reason for the
    // failure.
    Node* null = nullptr;
    EXPECT_DEATH(tree.Update(null, AABB()), "node != nullptr && \"Wrong Key!\"");
    EXPECT_DEATH(tree.Remove(null), "node != nullptr && \"Wrong Key!\"");
}
