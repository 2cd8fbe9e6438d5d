/*
 * Checks a scene object's pose and its links to parent and children against matrices built
 * independently with glm. Setters change local values and mark the transform dirty; an update from
 * the root then works out world matrices, directions and scales down the tree, so the tests update
 * before they read world values. Adding or removing a child rewrites its local values at once so
 * that its world pose stays put, and posts events that a log turns into text lines. The remaining
 * tests cover aiming, angle wrapping and the JSON forms, including which damaged keys are replaced
 * and which throw.
 */
#include "Components/Transform.h"
#include "Support/FactoryFixture.h"
#include "Support/MathSupport.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
Transform& T(GameObject* o) { return TransformOf(o); }

// The reference matrix in glm's column-vector order: a point is scaled first, then turned about x,
// y and z in that order, then moved. Changing the order of the factors would change what the three
// angles mean.
glm::mat4 Local(const Vec3& position, const Vec3& degrees, const Vec3& scale)
{
    const glm::mat4 r = glm::eulerAngleZ(glm::radians(degrees.z)) * glm::eulerAngleY(glm::radians(degrees.y)) *
                        glm::eulerAngleX(glm::radians(degrees.x));
    return glm::translate(glm::mat4(1), ToGlm(position)) * r * glm::scale(glm::mat4(1), ToGlm(scale));
}

// One axis of a matrix at unit length: 0 is x, 1 is y, 2 is z. The callers pass matrices built
// from rotations alone.
glm::vec3 Column(const glm::mat4& m, int c) { return glm::normalize(glm::vec3(m[c])); }

// Position, rotation in degrees about x, y and z, and scale, all relative to the parent when there
// is one.
struct Pose
{
    Vec3 position, rotation, scale;
};

// The y angle is halved to stay within 89.5 degrees, clear of the 90 where x and z turn about the
// same axis and can't be told apart. Scales start at 0.5, so a parent can be inverted. Ask for a
// uniform scale when a child will change parents: uneven scale combined with rotation gives a
// shear that position, rotation and scale can't express.
Pose RandomPose(std::mt19937& random, bool uniformScale)
{
    std::uniform_real_distribution<float> pos(-10, 10), angle(-179, 179), scale(0.5f, 2.0f);
    const float s = scale(random);
    return {{pos(random), pos(random), pos(random)},
            {angle(random), angle(random) / 2, angle(random)},
            uniformScale ? Vec3(s, s, s) : Vec3(scale(random), scale(random), scale(random))};
}

// Loops "while |a| > 180" exactly as written, with a cap in case it never ends.
float SteppedWrap(float a)
{
    // Exactly 180 and -180 are left alone. 540 becomes 180 and -190 becomes 170.
    for (long steps = 0; std::fabs(a) > 180.0f; ++steps)
    {
        if (steps > 100'000'000)
            ADD_FAILURE() << "stepping did not end";
        // Each step is rounded to float, so for large angles the result depends on the path taken
        // and differs from an exact remainder. From 2^33 + 1024, where floats are 1024 apart,
        // taking away 360 rounds back to the same number, so stepping would not move at all.
        a += a > 0 ? -360.0f : 360.0f;
    }
    return a;
}

// Comparing the bytes tells 0 from -0, which == treats as equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}

TEST(TransformTest, RandomHierarchiesMatchGlm)
{
    std::mt19937 random(7);
    World w;
    std::vector<GameObject*> objects;
    std::vector<int> parentOf;
    for (int i = 0; i < 40; ++i)
    {
        objects.push_back(w.Create());
        // The result lies between -1, for no parent, and i - 1. With i = 3 the remainder is 0 to 3
        // and the parent -1 to 2. A parent thus comes before its children, which rules out loops
        // and lets the check below fill the expected matrices in one pass.
        const int parent = i == 0 ? -1 : static_cast<int>(random() % (i + 1)) - 1;
        parentOf.push_back(parent);
        if (parent >= 0)
            T(objects[parent]).AddChild(Ref(objects[i]));
    }
    std::vector<Pose> poses;
    for (GameObject* o : objects)
    {
        poses.push_back(RandomPose(random, false));
        // The poses are set after the links are made, because AddChild rewrites the child's local
        // values to keep its world pose.
        T(o).SetLocalPosition(poses.back().position);
        T(o).SetLocalRotation(poses.back().rotation);
        T(o).SetLocalScale(poses.back().scale);
    }
    // Updating the roots must be enough: the loop below expects the descendants to be clean and
    // correct too.
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (parentOf[i] < 0)
            T(objects[i]).Update();

    std::vector<glm::mat4> world(objects.size()), rotation(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Pose& p = poses[i];
        const glm::mat4 local = Local(p.position, p.rotation, p.scale);
        const glm::mat4 ownRotation = Local(Vec3(), p.rotation, Vec3(1, 1, 1));
        // The parent has a smaller index, so its matrix is ready by now.
        world[i] = parentOf[i] < 0 ? local : world[parentOf[i]] * local;
        // Rotations are multiplied on their own because uneven scales under rotated parents skew
        // the axes of the full matrix, and normalising its columns would not give the directions
        // back.
        rotation[i] = parentOf[i] < 0 ? ownRotation : rotation[parentOf[i]] * ownRotation;
        Transform& t = T(objects[i]);
        EXPECT_FALSE(t.GetIfDirty());
        // The tolerance is wider than for directions since positions grow down the tree: 10 units
        // under a parent of scale 2 are already 20.
        ExpectNearGlm(t.GetTransformMatrix(), world[i], 2e-3f);
        ExpectNearGlm(t.GetWorldPosition(), glm::vec3(world[i][3]), 2e-3f);
        // Stored directions: this transform's own rotation; the getters: the world rotation.
        ExpectNearGlm(t.GetUpVector(), Column(rotation[i], 1), 1e-4f);
        ExpectNearGlm(t.GetForwardVector(), Column(rotation[i], 2), 1e-4f);
        // Right is the negative x axis: with forward on +z and up on +y, forward cross up gives
        // -x.
        ExpectNearGlm(t.GetRightVector(), -Column(rotation[i], 0), 1e-4f);
        const Transform copy(t);
        (void)copy;
        json saved = t.Serialize();
        ExpectNearGlm(saved.at("UpVector").get<Vec3>(), Column(ownRotation, 1), 1e-4f);
        ExpectNearGlm(saved.at("RightVector").get<Vec3>(), -Column(ownRotation, 0), 1e-4f);
        // World scale is the product of the scales up to the root, component by component.
        // Rotation plays no part in it, so under uneven scales it need not match the lengths in
        // the matrix.
        glm::vec3 scale = ToGlm(p.scale);
        for (int a = parentOf[i]; a >= 0; a = parentOf[a])
            scale *= ToGlm(poses[a].scale);
        ExpectNearGlm(t.GetWorldScale(), scale, 1e-4f);
    }
}

TEST(TransformTest, ReparentingKeepsTheWorldPose)
{
    std::mt19937 random(11);
    World w;
    for (int round = 0; round < 20; ++round)
    {
        GameObject* a = w.Create();
        GameObject* b = w.Create();
        GameObject* child = w.Create();
        for (GameObject* o : {a, b, child})
        {
            // Uniform scales keep the child's pose free of shear, so each new parent can be
            // compensated exactly apart from rounding.
            const Pose p = RandomPose(random, true);
            T(o).SetLocalPosition(p.position);
            T(o).SetLocalRotation(p.rotation);
            T(o).SetLocalScale(p.scale);
            // The child must have a current world pose before it is linked, since that is the pose
            // the linking keeps.
            T(o).Update();
        }
        const Mat4x4 start = T(child).GetTransformMatrix();
        glm::mat4 expected(1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                expected[c][r] = start.m[r * 4 + c];

        T(a).AddChild(Ref(child));
        T(a).Update();
        ExpectNearGlm(T(child).GetTransformMatrix(), expected, 1e-3f);
        // The child goes straight from one parent to the other. AddChild takes it out of the old
        // parent's list itself, which the child count of 0 below confirms.
        T(b).AddChild(Ref(child));
        T(b).Update();
        EXPECT_EQ(T(child).GetParent(), &T(b));
        EXPECT_EQ(T(a).GetChildCount(), 0u);
        ExpectNearGlm(T(child).GetTransformMatrix(), expected, 1e-3f);
        T(child).UnParent();
        // Without a parent the child is a root again, and updating a or b would no longer reach
        // it.
        T(child).Update();
        EXPECT_EQ(T(child).GetParent(), nullptr);
        ExpectNearGlm(T(child).GetTransformMatrix(), expected, 1e-3f);
    }
}

TEST(TransformTest, ParentingCases)
{
    World w;
    GameObject* parent = w.Create();
    GameObject* child = w.Create();
    T(parent).SetLocalPosition(1, 0, 0);
    T(parent).SetLocalScale(2, 2, 2);
    T(parent).SetLocalRotation(Vec3(0, 90, 0));
    T(parent).Update();
    T(child).SetLocalPosition(5, 0, 0);
    T(child).SetLocalScale(4, 4, 4);
    T(child).SetLocalRotation(Vec3(0, 90, 0));
    T(child).Update();

    T(parent).AddChild(Ref(child));
    // These local values are read before the next update, so AddChild itself must have rewritten
    // them. The child's 90 degrees less the parent's 90 leave 0, and its scale 4 over the parent's
    // 2 leaves 2.
    const Vec3 rotation = T(child).GetLocalRotation();
    EXPECT_NEAR(rotation.x, 0, 1e-3);
    EXPECT_NEAR(rotation.y, 0, 1e-3);
    EXPECT_NEAR(rotation.z, 0, 1e-3);
    ExpectNear(T(child).GetLocalScale(), {2, 2, 2}, 1e-5f);
    // (4, 0, 0) from the parent, turned and halved by it.
    ExpectNear(T(child).GetLocalPosition(), {0, 0, 2}, 1e-5f);
    T(parent).Update();
    // The way back: (0, 0, 2) doubled is (0, 0, 4), a turn of 90 degrees about y makes that (4, 0,
    // 0), and the parent's place adds 1 to x.
    ExpectNear(T(child).GetWorldPosition(), {5, 0, 0}, 1e-4f);

    // Unlinking undoes the conversion: scale 2 x 2 = 4, rotation 0 + 90 and position back at x =
    // 5, again without an update.
    T(parent).RemoveChild(Ref(child));
    ExpectNear(T(child).GetLocalScale(), {4, 4, 4}, 1e-5f);
    EXPECT_NEAR(T(child).GetLocalRotation().y, 90, 1e-3);
    ExpectNear(T(child).GetLocalPosition(), {5, 0, 0}, 1e-4f);

    // An unrotated, unscaled parent.
    GameObject* p2 = w.Create();
    GameObject* c2 = w.Create();
    T(p2).SetLocalPosition(1, 0, 0);
    T(p2).Update();
    T(c2).SetLocalPosition(5, 0, 0);
    T(c2).Update();
    T(p2).AddChild(Ref(c2));
    ExpectNear(T(c2).GetLocalPosition(), {4, 0, 0}, 1e-6f);
}

TEST(TransformTest, ParentingEvents)
{
    World w;
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    GameObject* c = w.Create();
    EventLog log;
    log.WatchParenting(w.transformEvents);
    // Takes what was logged since the last call and drops the lines starting with "edit", leaving
    // the parent and unparent lines. Their numbers are the parent and then the child, with a, b
    // and c being 0, 1 and 2.
    auto parenting = [&] {
        Lines lines = log.Take(w.transformEvents);
        std::erase_if(lines, [](const std::string& l) { return l.rfind("edit", 0) == 0; });
        return lines;
    };

    T(a).AddChild(Ref(c));
    EXPECT_EQ(parenting(), (Lines{"parent 0 2"}));
    T(a).AddChild(Ref(c));
    T(c).AddChild(Ref(c));
    // Adding a child that is already there and adding an object to itself both do nothing and post
    // nothing.
    EXPECT_TRUE(parenting().empty());
    EXPECT_EQ(T(a).GetChildCount(), 1u);
    T(b).AddChild(Ref(c));
    // The old link is reported before the new one, so a listener that follows the tree does not
    // see a child with two parents.
    EXPECT_EQ(parenting(), (Lines{"unparent 0 2", "parent 1 2"}));
    // One's own parent is turned around.
    T(c).AddChild(Ref(b));
    // A direct parent is accepted as a child: the link between the two is undone first and then
    // made the other way round. An ancestor further up is refused, as the next test shows.
    EXPECT_EQ(parenting(), (Lines{"unparent 1 2", "parent 2 1"}));
    EXPECT_EQ(T(b).GetParent(), &T(c));
    EXPECT_EQ(T(c).GetParent(), nullptr);
    // Here a is not a child of c, so there is nothing to remove and nothing to report.
    T(c).RemoveChild(Ref(a));
    EXPECT_TRUE(parenting().empty());

    // A marked or dead parent changes the links without a word.
    a->ForceDestroy();
    T(a).AddChild(Ref(b));
    EXPECT_EQ(T(b).GetParent(), &T(a));
    // This one line comes from c, the living parent that b leaves. Joining the destroyed a adds no
    // line of its own.
    EXPECT_EQ(parenting(), (Lines{"unparent 2 1"}));
    T(a).RemoveChild(Ref(b));
    EXPECT_TRUE(parenting().empty());
    EXPECT_EQ(T(b).GetParent(), nullptr);

    // ForceChild: both links, no event, a second entry allowed.
    T(c).ForceChild(Ref(b));
    T(c).ForceChild(Ref(b));
    EXPECT_EQ(T(c).GetChildCount(), 2u);
    EXPECT_TRUE(parenting().empty());
    T(c).ForceRemoveChild(Ref(b));
    // One entry is removed per call, so a child that was entered twice is still listed once.
    EXPECT_EQ(T(c).GetChildCount(), 1u);
    EXPECT_TRUE(parenting().empty());
}

TEST(TransformTest, LoopsAndBadChildrenAreRefused)
{
    World w;
    GameObject* root = w.Create();
    GameObject* mid = w.Create();
    GameObject* leaf = w.Create();
    GameObject* dead = w.Create();
    T(root).AddChild(Ref(mid));
    T(mid).AddChild(Ref(leaf));
    // The reference is taken while the object lives, so that it still holds the ID after the
    // transform behind it is gone.
    const OERef<Transform> deadRef = Ref(dead);
    dead->DestroyUpdate();
    EventLog log;
    log.WatchParenting(w.transformEvents);
    // Empties the log of the events from building the tree, so the checks below see just what a
    // refused call posts.
    log.Take(w.transformEvents);

    struct Case
    {
        const char* operation;
        OERef<Transform> child;
        const char* reason;
    };
    // Each child is offered to the leaf. For AddChild the ancestor is the root, because a direct
    // parent would be turned around instead; ForceChild has no such rule and refuses mid as well.
    // The bare IDs separate two errors: 640 lies beyond what can be looked up, while 40 can be
    // looked up but has no living transform.
    const Case cases[] = {
        {"AddChild", Ref(root), "ancestor"},
        {"ForceChild", Ref(root), "ancestor"},
        {"ForceChild", Ref(mid), "ancestor"},
        {"AddChild", OERef<Transform>(), "no transform"},
        {"ForceChild", OERef<Transform>(), "no transform"},
        {"AddChild", OERef<Transform>(640), "beyond"},
        {"AddChild", OERef<Transform>(40), "not alive"},
        {"AddChild", deadRef, "not alive"},
        {"ForceChild", deadRef, "not alive"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.child.GetID()));
        testing::internal::CaptureStderr();
        if (std::string(c.operation) == "AddChild")
            T(leaf).AddChild(c.child);
        else
            T(leaf).ForceChild(c.child);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(c.operation), std::string::npos) << message;
        // A refused call must leave no trace: the leaf gains no child, the links above it stay as
        // built and no event is posted, even though the error text was written.
        EXPECT_EQ(T(leaf).GetChildCount(), 0u);
        EXPECT_EQ(T(root).GetParent(), nullptr);
        EXPECT_EQ(T(mid).GetParent(), &T(root));
        EXPECT_EQ(T(leaf).GetParent(), &T(mid));
        EXPECT_TRUE(log.Take(w.transformEvents).empty());
    }
    // Still a tree: the update ends.
    T(root).Update();
    EXPECT_FALSE(T(leaf).GetIfDirty());
}

TEST(TransformTest, SettersAndReaders)
{
    World w;
    GameObject* o = w.Create();
    Transform& t = T(o);
    t.Update();
    EXPECT_EQ(t.GetUpVector(), Vec3(0, 1, 0));
    EXPECT_EQ(t.GetForwardVector(), Vec3(0, 0, 1));
    EXPECT_EQ(t.GetRightVector(), Vec3(-1, 0, 0));
    EXPECT_EQ(t.GetLocalRightVector(), Vec3(-1, 0, 0));
    EXPECT_EQ(t.GetQuaternion().w, 0.0f); // a zero quaternion draws as the identity
    ExpectNearGlm(t.GetTransformMatrix(), glm::mat4(1), 0);

    // The flag is cleared so that the check below can tell whether the setter raises it. Setting
    // the rotation does, and marks the transform dirty as well.
    o->SetTransformEdit(false);
    t.SetLocalRotation(Vec3(540, -190, 180));
    // The overload taking a Vec3 wraps each angle: 540 - 360 = 180 and -190 + 360 = 170, while 180
    // is inside the range. The overload with three floats, used below, stores the angles as given.
    EXPECT_EQ(t.GetLocalRotation(), Vec3(180, 170, 180));
    EXPECT_TRUE(o->GetTransformEdit() && t.GetIfDirty());
    const Quaternion wrapped = t.GetQuaternion();
    t.SetLocalRotation(540.0f, -190.0f, 180.0f);
    EXPECT_EQ(t.GetLocalRotation(), Vec3(540, -190, 180));
    // Angles a full turn apart are half a turn apart in a quaternion, which flips its sign. The
    // size of the dot product is therefore compared with 1, not the components with each other.
    const Quaternion q = t.GetQuaternion();
    // The same rotation, possibly of the opposite sign.
    EXPECT_NEAR(std::fabs(q.w * wrapped.w + q.x * wrapped.x + q.y * wrapped.y + q.z * wrapped.z), 1, 1e-5);
    t.SetLocalRotation(Vec3(30, 40, 50));
    t.Update();
    const Mat4x4 r4 = t.GetRotationMatrix4();
    // With no parent and a scale of 1, the upper left 3 x 3 part of the world matrix is the
    // rotation alone.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.GetTransformMatrix().m[r * 4 + c], r4.m[r * 4 + c], 1e-5);

    // Without a parent this changes the stored world scale and not the local one. A plain Update
    // skips the clean transform and keeps 7, while ForceUpdate works the scale out again from the
    // local 1.
    t.SetWorldScale(Vec3(7, 7, 7));
    EXPECT_EQ(t.GetWorldScale(), Vec3(7, 7, 7));
    t.Update(); // clean: nothing happens
    EXPECT_EQ(t.GetWorldScale(), Vec3(7, 7, 7));
    t.ForceUpdate();
    EXPECT_EQ(t.GetWorldScale(), Vec3(1, 1, 1));

    o->SetTransformEdit(false);
    t.SetQuaternion(Quaternion());
    t.SetUpVector(0, 0, 1);
    // Unlike the rotation setters, these two leave the object's edit flag down, yet they still
    // mark the transform dirty.
    EXPECT_FALSE(o->GetTransformEdit());
    EXPECT_TRUE(t.GetIfDirty());

    GameObject* parent = w.Create();
    T(parent).SetLocalScale(2, 2, 2);
    T(parent).SetLocalPosition(1, 1, 1);
    T(parent).Update();
    T(parent).AddChild(Ref(o));
    T(parent).Update();
    const Vec3 world = t.GetWorldPosition();
    t.SetLocalPosition(9, 9, 9);
    // A new local position does not reach the world position until the next update.
    EXPECT_EQ(t.GetWorldPosition(), world);
    t.SetWorldPosition(Vec3(5, 1, 1));
    // SetWorldPosition converts to local at once, using the parent's pose: (5, 1, 1) - (1, 1, 1) =
    // (4, 0, 0), halved by the parent's scale of 2.
    ExpectNear(t.GetLocalPosition(), {2, 0, 0}, 1e-6f);
    t.SetWorldScale(Vec3(9, 9, 9));
    // With a parent, the world scale read back is the local scale times the parent's 2, not a
    // value stored independently of the two.
    EXPECT_EQ(t.GetWorldScale(), t.GetLocalScale().SpecialScale(Vec3(2, 2, 2)));

    T(parent).SetLocalScale(2, 1, 1);
    T(parent).SetLocalPosition(4, 5, 6);
    T(parent).Update();
    // The direction is scaled, so x doubles, but the parent's position (4, 5, 6) is not added.
    EXPECT_EQ(T(parent).TransformDirection(Vec3(1, 0, 0)), Vec3(2, 0, 0));
}

TEST(TransformTest, LookAtPointsForward)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> d(-10, 10);
    World w;
    GameObject* parent = w.Create();
    GameObject* o = w.Create();
    for (int round = 0; round < 50; ++round)
    {
        // Odd rounds aim under a turned parent, where the world direction has to be converted into
        // the parent's space. Even rounds aim without one.
        const bool parented = round % 2 == 1;
        if (parented)
        {
            T(parent).SetLocalRotation(Vec3(d(random) * 9, d(random) * 4, d(random) * 9));
            T(parent).SetLocalPosition(d(random), d(random), d(random));
            T(parent).Update();
            if (!T(o).GetParent())
                T(parent).AddChild(Ref(o));
        }
        else if (T(o).GetParent())
            T(o).UnParent();
        // The conversion to local uses the parent's world pose, so the parent was updated before
        // this. The two updates after it bring the object's own world position up to date for the
        // reading below.
        T(o).SetWorldPosition(Vec3(d(random), d(random), d(random)));
        T(parent).Update();
        T(o).Update();
        const Vec3 target(d(random), d(random), d(random));
        const Vec3 position = T(o).GetWorldPosition();
        T(o).LookAt(target, Vec3(0, 1, 0));
        T(o).ForceUpdate();
        const glm::vec3 f = glm::normalize(ToGlm(target) - ToGlm(position));
        // The expected axes are built from the direction: right is forward cross world up, and the
        // true up is right cross forward, since the world up is in general not perpendicular to
        // the direction.
        const glm::vec3 r = glm::normalize(glm::cross(f, glm::vec3(0, 1, 0)));
        ExpectNearGlm(T(o).GetForwardVector(), f, 1e-4f);
        ExpectNearGlm(T(o).GetRightVector(), r, 1e-4f);
        ExpectNearGlm(T(o).GetUpVector(), glm::cross(r, f), 1e-4f);
        ExpectNearGlm(T(o).GetWorldPosition(), ToGlm(position), 1e-4f);
    }

    T(o).UnParent();
    T(o).SetLocalPosition(1, 2, 3);
    T(o).Update();
    T(o).LookAt(Vec3(1, 2, 3), Vec3(0, 1, 0));
    // A target at the object's own position gives no direction. The rotation becomes zero, not NaN
    // from normalising a zero vector.
    EXPECT_EQ(T(o).GetLocalRotation(), Vec3(0, 0, 0));
    T(o).LookAt(Vec3(1, 7, 3), Vec3(0, 1, 0));
    // Looking straight up makes forward parallel to the up vector, so their cross product is zero
    // and right can't be found that way. The result is a pure turn about x: -90 carries +z to +y,
    // and +90 carries it to -y.
    EXPECT_NEAR(T(o).GetLocalRotation().x, -90, 1e-4);
    EXPECT_EQ(T(o).GetLocalRotation().y, 0);
    EXPECT_EQ(T(o).GetLocalRotation().z, 0);
    T(o).LookAt(Vec3(1, -7, 3), Vec3(0, 1, 0));
    EXPECT_NEAR(T(o).GetLocalRotation().x, 90, 1e-4);
}

TEST(TransformTest, AngleWrappingEndsAndMatchesTheStepping)
{
    std::mt19937 random(3);
    // The limits themselves, the first values past them and both sides of the powers of two where
    // the spacing of floats changes. Below 2^27 floats are 8 apart and 360 is subtracted exactly;
    // above it they are 16 apart, so a step lands on 352 or 368.
    std::vector<float> angles = {180, -180, 180.5f, -180.5f, 540, -540, 1e6f, -1e6f, 0x1p27f, 0x1p27f - 8, 0x1p28f + 16,
                                 0x1p28f + 32, std::nextafter(0x1p29f, 0.0f), 0x1p31f + 512, 0x1p33f,
                                 std::nextafter(0x1p33f, 0.0f), -0x1p32f};
    for (int i = 0; i < 2000; ++i)
        angles.push_back(std::uniform_real_distribution<float>(-1e5f, 1e5f)(random));
    for (int i = 0; i < 40; ++i)
    {
        // The rounding binades, where each step loses bits.
        const float base = std::ldexp(1.0f, 27 + i % 2);
        // The base alternates with each i and the sign after each pair, so both ranges are tried
        // with both signs.
        angles.push_back(base + std::uniform_real_distribution<float>(0, base)(random) * (i % 4 < 2 ? 1 : -1));
    }
    for (float a : angles)
    {
        const float expected = SteppedWrap(a);
        const float wrapped = Transform::WrapAngle(a);
        // Bits must agree, not just values: WrapAngle has to reproduce the rounding of the
        // stepping as well.
        EXPECT_TRUE(SameBits(wrapped, expected)) << a << ": " << wrapped << " instead of " << expected;
    }

    // Where the stepping never ends: the exact remainder, and NaN for the infinities.
    for (float a : {std::nextafter(0x1p33f, 1e38f), 1e20f, -3e38f})
    {
        const float wrapped = Transform::WrapAngle(a);
        EXPECT_LE(std::fabs(wrapped), 180.0f) << a;
        // Here the exact remainder is brought into range by one turn at most, for example 200 to
        // -160. The remainder has the sign of the angle, hence the two branches.
        EXPECT_EQ(wrapped, std::fmod(a, 360.0f) > 180 ? std::fmod(a, 360.0f) - 360
                           : std::fmod(a, 360.0f) < -180 ? std::fmod(a, 360.0f) + 360 : std::fmod(a, 360.0f));
    }
    EXPECT_TRUE(std::isnan(Transform::WrapAngle(std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(Transform::WrapAngle(-std::numeric_limits<float>::infinity())));
    EXPECT_TRUE(std::isnan(Transform::WrapAngle(std::numeric_limits<float>::quiet_NaN())));
}

TEST(TransformTest, LevelFormRoundTrips)
{
    World w;
    GameObject* parent = w.Create();
    GameObject* o = w.Create();
    GameObject* a = w.Create();
    GameObject* b = w.Create();
    T(parent).AddChild(Ref(o));
    T(o).AddChild(Ref(a));
    T(o).AddChild(Ref(b));
    T(o).SetLocalPosition(1, 2, 3);
    T(o).SetLocalRotation(Vec3(10, 20, 30));
    T(o).SetLocalScale(1, 2, 3);
    T(parent).Update();
    const json saved = T(o).Serialize();
    EXPECT_EQ(saved.at("Parent"), T(parent).GetComponentID());
    // Links are saved as component IDs, the children in the order they were added.
    EXPECT_EQ(saved.at("Child"), json::array({T(a).GetComponentID(), T(b).GetComponentID()}));

    // This transform belongs to no object, yet its parent ID leads to the real parent. It comes
    // out dirty, so the saved world values are worked out again at the next update.
    Transform loaded;
    loaded.Deserialize(saved);
    EXPECT_EQ(loaded.Serialize(), saved);
    EXPECT_TRUE(loaded.GetIfDirty());
    EXPECT_EQ(loaded.GetParent(), &T(parent));

    const json root = T(parent).Serialize();
    EXPECT_TRUE(root.at("Parent").is_null());
    Transform leaf;
    leaf.Deserialize(T(a).Serialize());
    // No children are saved as an empty array, whereas no parent is saved as null.
    EXPECT_EQ(leaf.Serialize().at("Child"), json::array());

    const json archetype = T(o).SerializeArchetype(false);
    EXPECT_EQ(archetype, T(o).SerializeArchetype(true));
    // An archetype carries the pose without the links, since component IDs mean nothing outside
    // the level they were saved from.
    EXPECT_FALSE(archetype.contains("Child") || archetype.contains("Parent"));
    EXPECT_EQ(archetype.size(), 13u);
    Transform fromArchetype;
    fromArchetype.DeserializeArchetype(archetype);
    EXPECT_EQ(fromArchetype.SerializeArchetype(false), archetype);

    // The asynchronous form does not resolve the parent.
    json far = saved;
    far["Parent"] = 5000;
    Transform async;
    async.DeserializeAsync(far, nullptr);
    // The children are read even though the parent's ID leads nowhere. That ID fails when
    // GetParent looks it up, while the synchronous form already fails during the load.
    EXPECT_EQ(async.GetChildCount(), 2u);
    EXPECT_THROW(async.GetParent(), std::out_of_range); // 5000 is kept as it is
    Transform sync;
    EXPECT_THROW(sync.Deserialize(far), std::out_of_range);
}

TEST(TransformTest, MissingOrMistypedKeysFallBack)
{
    World w;
    GameObject* o = w.Create();
    T(o).SetLocalPosition(1, 2, 3);
    T(o).SetLocalRotation(Vec3(10, 20, 30));
    T(o).SetLocalScale(2, 3, 4);
    T(o).Update();
    // The world scale is set after the update so that it differs from the local (2, 3, 4), and a
    // loaded scale shows which of the two it came from. Another forced update would wipe out the
    // difference.
    T(o).SetWorldScale(Vec3(5, 6, 7));
    const json saved = T(o).Serialize();
    const Mat4x4 identity;

    struct Case
    {
        const char* key;
        json value; // null: the key is removed
        // What the loaded transform must show: the identity in place of the saved matrix, the
        // world scale copied from the local one, and a quaternion left at zero.
        bool identityMatrix, scaleFromLocal, zeroQuaternion;
    };
    // In the level form Matrix and WorldScale stand or fall together: if either is missing or
    // mistyped, both are replaced. A bad Quaternion affects nothing else.
    const Case level[] = {
        {"Matrix", nullptr, true, true, false},         {"WorldScale", nullptr, true, true, false},
        {"Matrix", "bad", true, true, false},           {"WorldScale", json::object({{"x", 1}}), true, true, false},
        {"Quaternion", nullptr, false, false, true},    {"Quaternion", json::array({1, 2}), false, false, true},
    };
    for (const Case& c : level)
    {
        SCOPED_TRACE(c.key + (" " + c.value.dump()));
        json record = saved;
        if (c.value.is_null())
            record.erase(c.key);
        else
            record[c.key] = c.value;
        Transform t;
        t.Deserialize(record);
        // Element 3 is the x translation, 1 in the saved matrix and 0 in the identity, so this one
        // number tells the two apart.
        EXPECT_EQ(t.GetTransformMatrix().m[3], c.identityMatrix ? identity.m[3] : T(o).GetTransformMatrix().m[3]);
        EXPECT_EQ(t.GetWorldScale(), c.scaleFromLocal ? t.GetLocalScale() : Vec3(5, 6, 7));
        EXPECT_EQ(t.GetQuaternion().w == 0 && t.GetQuaternion().x == 0, c.zeroQuaternion);
        EXPECT_EQ(t.GetLocalRotation(), Vec3(10, 20, 30));
    }

    // The archetype form groups the keys differently. A missing Quaternion also takes the world
    // scale from the local one, a bad WorldScale leaves the matrix and the quaternion alone, and a
    // missing Matrix costs the matrix alone.
    const Case archetype[] = {
        {"Quaternion", nullptr, false, true, true},
        {"WorldScale", "bad", false, true, false},
        {"Matrix", nullptr, true, false, false},
    };
    for (const Case& c : archetype)
    {
        SCOPED_TRACE(std::string("archetype ") + c.key);
        json record = T(o).SerializeArchetype(false);
        if (c.value.is_null())
            record.erase(c.key);
        else
            record[c.key] = c.value;
        Transform t;
        t.DeserializeArchetype(record);
        EXPECT_EQ(t.GetTransformMatrix().m[3], c.identityMatrix ? identity.m[3] : T(o).GetTransformMatrix().m[3]);
        EXPECT_EQ(t.GetWorldScale(), c.scaleFromLocal ? t.GetLocalScale() : Vec3(5, 6, 7));
        EXPECT_EQ(t.GetQuaternion().w == 0 && t.GetQuaternion().x == 0, c.zeroQuaternion);
    }

    // Required keys: the reader stops with the library's error.
    for (const char* key : {"Child", "Parent", "LocalRotation", "RightVector"})
    {
        json record = saved;
        record.erase(key);
        Transform t;
        EXPECT_THROW(t.Deserialize(record), json::out_of_range) << key;
    }
    // A pose that cannot be read whole: the library's error naming the whole path, and the
    // pose of a freshly added transform, the links read all the same.
    const std::pair<json, const char*> unreadable[] = {
        {"two", "\"LocalPosition\": \"y\": type must be number, but is string"},
        {1e39, "\"LocalPosition\": \"y\": 1e+39 is out of the range of a float"},
    };
    for (const auto& [value, message] : unreadable)
    {
        json record = saved;
        record["LocalPosition"]["y"] = value;
        record["Child"] = {5};
        Transform t;
        // The scale starts at 2 and the record holds (2, 3, 4), so the (1, 1, 1) expected below
        // can come from neither: the failed read must have reset the pose.
        t.SetLocalScale(2, 2, 2);
        try
        {
            t.Deserialize(record);
            ADD_FAILURE() << message << ": read";
        }
        catch (const json::type_error& e)
        {
            // The message walks down the keys to the bad value. 1e39 is a valid double but exceeds
            // the largest float, about 3.4e38.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
        EXPECT_EQ(t.GetWorldPosition(), Vec3());
        EXPECT_EQ(t.GetLocalScale(), Vec3(1, 1, 1));
        EXPECT_EQ(t.GetTransformMatrix().m[0], 1.0f);
        // The one child comes from the record, so the links are kept although the pose was
        // refused.
        EXPECT_EQ(t.GetChildCount(), 1u);
    }
    json record = saved;
    // A Child of the wrong type is a type error, where a missing one was reported as out of range.
    // Neither is replaced by an empty list.
    record["Child"] = 3;
    EXPECT_THROW(Transform().Deserialize(record), json::type_error);
}
