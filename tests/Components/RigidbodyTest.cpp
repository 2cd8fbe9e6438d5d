/*
 * Drives rigid bodies through mass setup, force integration, axis locks, rotation, saving and
 * loading, and compares the outcome with numbers worked out by hand or by glm. A test places an
 * object in a small world, usually gives it a collider first and the body second, because adding
 * the body derives its mass from the shapes already there. Motion then goes through ApplyForces
 * followed by Update, either by way of Step or by direct calls where the intermediate velocity
 * matters. The save tests start from one complete record and change or drop single keys. The last
 * tests cover bodies without usable mass and pool slots that are handed out again.
 */
#include "Components/Rigidbody.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr float kStep = 0.017f;
// With a magnitude of 10, a half-second Update changes the y velocity by exactly 5, which the
// hand-worked cases rely on. It takes effect on bodies that allow gravity.
const Vec3 kGravity(0, -10, 0);

// GoogleTest builds a new fixture object for each test, so the world inherited here starts empty
// every time and objects of one test cannot reach another. The inheritance also lets tests call
// Place, Add and the collider helpers unqualified.
class RigidbodyTest : public ::testing::Test, public CollisionWorld
{
protected:
    // One physics sub-step of one body.
    static void Step(Rigidbody& body, int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            // ApplyForces comes first: it turns the gathered forces and impulses into velocity and
            // refreshes the angular speed and axis that Update then uses to move and turn the
            // object. Swapped, a push would reach the position one step late.
            body.ApplyForces(kStep);
            body.Update(kGravity, kStep);
        }
    }
};

bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The tolerance is absolute and applies to all nine elements. The default suits entries in the
// tens or hundreds; for inverse inertias, where an entry can be as small as 1/208 = 0.0048,
// callers pass a much tighter one, or a wrong value could pass.
void ExpectMatrixNear(const Mat3x3& actual, const Mat3x3& expected, float tol = 1e-3f)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tol) << "element " << i;
}

Mat3x3 Diagonal(float x, float y, float z) { return Mat3x3(x, 0, 0, 0, y, 0, 0, 0, z); }
// What the inverse inertia must be when nothing may turn the body: multiplied by any finite torque
// it gives zero, never infinity or NaN.
const Mat3x3 kZeroMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0);

// Rz·Ry·Rx of Euler degrees, as the transform composes them.
glm::mat3 EulerMatrix(Vec3 degrees)
{
    // Glm multiplies column vectors, so the rightmost factor acts first: x, then y, then z.
    // Reordering the factors would give a different rotation as soon as two angles are non-zero.
    const glm::mat4 r = glm::rotate(glm::mat4(1), glm::radians(degrees.z), glm::vec3(0, 0, 1)) *
                        glm::rotate(glm::mat4(1), glm::radians(degrees.y), glm::vec3(0, 1, 0)) *
                        glm::rotate(glm::mat4(1), glm::radians(degrees.x), glm::vec3(1, 0, 0));
    return glm::mat3(r);
}

// A complete, valid record. Its values differ from a new body's where a load has to be visible:
// kinematic, no gravity, restitution 0.5 instead of 0.2, mass 2. The diagonal 3, 4, 5 has three
// distinct entries so that exchanged axes show up, and the numbers are exact in float, so a round
// trip can be compared for equality.
json FullRecord()
{
    return json{{"Kinematic", true},    {"Gravity", false},   {"xPosLock", true},   {"yPosLock", false},
                {"zPosLock", true},     {"xRotLock", false},  {"yRotLock", true},   {"zRotLock", true},
                {"Restitution", 0.5},   {"Mass", 2.0},        {"Inertiaxx", 3.0},   {"Inertiaxy", 0.0},
                {"Inertiaxz", 0.0},     {"Inertiayx", 0.0},   {"Inertiayy", 4.0},   {"Inertiayz", 0.0},
                {"Inertiazx", 0.0},     {"Inertiazy", 0.0},   {"Inertiazz", 5.0}};
}
}

TEST_F(RigidbodyTest, MassAndInertiaComeFromTheFirstSphereBoxOrCapsuleInThatOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject*)> colliders;
        Vec3 scale;
        float mass;
        Mat3x3 inertia;
    };
    // Box 2 x 4 x 6, a solid block: Ixx = 48/12 × (4² + 6²). Capsule r 1, d 2: hemispheres 4.1887903, cylinder 2π; Ixx = 4.1887903 × 3.15 + 2π × (1/3 + 4).
    const std::vector<Case> cases = {
        {"unit sphere", [this](GameObject* o) { AddSphere(o, 1); }, {1, 1, 1}, 4.1887903f,
         Diagonal(1.6755161f, 1.6755161f, 1.6755161f)},
        {"sphere grown by the object's scale", [this](GameObject* o) { AddSphere(o, 1); }, {1, 2, 1}, 33.510323f,
         Diagonal(53.616516f, 53.616516f, 53.616516f)},
        {"box of half extents 1, 2, 3", [this](GameObject* o) { AddBox(o, {2, 4, 6}); }, {1, 1, 1}, 48,
         Diagonal(208, 160, 80)},
        {"capsule r 1, half length 2", [this](GameObject* o) { AddCapsule(o, 1, 2); }, {1, 1, 1}, 10.471976f,
         Diagonal(40.421825f, 4.8171087f, 40.421825f)},
        {"sphere before box", [this](GameObject* o) {
             // The box is added first, yet the sphere's values are expected: the kind of collider
             // decides, not the order of adding.
             AddBox(o, {2, 4, 6});
             AddSphere(o, 1);
         },
         {1, 1, 1}, 4.1887903f, Diagonal(1.6755161f, 1.6755161f, 1.6755161f)},
        {"box before capsule", [this](GameObject* o) {
             // Again added against the order of precedence, so a body that took the first collider
             // it met would report the capsule's mass of 10.47 instead of 48.
             AddCapsule(o, 1, 2);
             AddBox(o, {2, 4, 6});
         },
         {1, 1, 1}, 48, Diagonal(208, 160, 80)},
    };
    for (const Case& c : cases)
    {
        GameObject* object = Place(c.name, {0, 0, 0}, c.scale);
        // Colliders must be on the object before the body is added, since nothing here calls
        // CalculateMass afterwards.
        c.colliders(object);
        Rigidbody& body = Add<Rigidbody>(object);
        // The tolerance grows with the mass because float rounding does: 4e-5 for the unit sphere,
        // about 5e-4 for the box.
        EXPECT_NEAR(body.GetMass(), c.mass, c.mass * 1e-5f) << c.name;
        EXPECT_NEAR(body.GetInverseMass(), 1 / c.mass, 1e-5f) << c.name;
        ExpectMatrixNear(body.GetInertia(), c.inertia, c.mass * 1e-5f);
        ExpectMatrixNear(body.GetWorldInertia(), c.inertia, c.mass * 1e-5f);
        ExpectMatrixNear(body.GetInverseInertia(), c.inertia.GetInverseMatrix(), 1e-5f);
    }
}

// The body inertia belongs to the object's own axes and stays fixed, while the world inertia turns
// with the object. A quarter turn about z exchanges the x and y entries, 208 and 160, and leaves
// 80 in place.
TEST_F(RigidbodyTest, WorldInertiaFollowsTheObjectsRotation)
{
    GameObject* object = Place("turned box", {0, 0, 0}, {1, 1, 1}, {0, 0, 90});
    AddBox(object, {2, 4, 6});
    Rigidbody& body = Add<Rigidbody>(object);
    ExpectMatrixNear(body.GetInertia(), Diagonal(208, 160, 80));
    ExpectMatrixNear(body.GetWorldInertia(), Diagonal(160, 208, 80));
    // The inverse is that of the world inertia, not of the body inertia, so its first entry is
    // 1/160 rather than 1/208.
    ExpectMatrixNear(body.GetInverseInertia(), Diagonal(1 / 160.0f, 1 / 208.0f, 1 / 80.0f), 1e-5f);

    // The step recomputes it from the body inertia and the rotation before the step's turn.
    TransformOf(object).SetLocalRotation(Vec3(0, 90, 0));
    body.SetIfAllowGravity(false);
    // Setting the rotation alone is followed by a step before the inverse is read. A quarter turn
    // about y exchanges the x and z entries of the body inertia, giving 80, 160, 208; working from
    // the previous world inertia instead would give 80, 208, 160.
    Step(body);
    ExpectMatrixNear(body.GetInverseInertia(), Diagonal(1 / 80.0f, 1 / 160.0f, 1 / 208.0f), 1e-5f);
}

// CalculateMass finds no sphere, box or capsule here and must keep the loaded values rather than
// reset them to zero. The changed 7 makes the kept inertia distinguishable from the plain record.
TEST_F(RigidbodyTest, WithoutAShapeColliderTheMassStaysAsItWas)
{
    GameObject* object = Place("mesh only", {0, 0, 0});
    Rigidbody& body = Add<Rigidbody>(object);
    json record = FullRecord();
    record["Inertiaxx"] = 7.0;
    body.Deserialize(record);
    body.CalculateMass();
    EXPECT_FLOAT_EQ(body.GetMass(), 2);
    EXPECT_FLOAT_EQ(body.GetInverseMass(), 0.5f);
    ExpectMatrixNear(body.GetWorldInertia(), Diagonal(7, 4, 5));
    ExpectMatrixNear(body.GetInverseInertia(), Diagonal(1 / 7.0f, 0.25f, 0.2f), 1e-6f);
}

TEST_F(RigidbodyTest, ForcesAndImpulsesGoIntoTheVelocityOnceAndAreUsedUp)
{
    GameObject* object = Place("box", {0, 0, 0});
    AddBox(object, {2, 1, 1}); // mass 2
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetIfAllowGravity(false);

    // Forces add up and are scaled by time over mass, impulses by the inverse mass alone. With
    // mass 2 and 0.5 s: x = 4 / 2 × 0.5 = 1, y = 6 / 2 = 3, z = 2 / 2 × 0.5 = 0.5.
    body.AddForce(Vec3(4, 0, 0));
    body.AddForce(Vec3(0, 0, 2));
    body.AddImpulse(Vec3(0, 6, 0));
    body.ApplyForces(0.5f);
    ExpectNear(body.GetVelocity(), Vec3(1, 3, 0.5f));
    EXPECT_EQ(body.GetForceSum(), Vec3(0, 0, 0));
    EXPECT_EQ(body.GetImpulseSum(), Vec3(0, 0, 0));
    // The sums were cleared by the first call, so a second one with nothing new added must leave
    // the velocity unchanged; otherwise one push would accelerate the body on every step.
    body.ApplyForces(0.5f);
    ExpectNear(body.GetVelocity(), Vec3(1, 3, 0.5f));

    body.AddImpulse(Vec3(-2, 0, 0));
    // ApplyImpulse takes no time step: -2 / 2 = -1 brings the x velocity from 1 to 0 at once.
    body.ApplyImpulse();
    ExpectNear(body.GetVelocity(), Vec3(0, 3, 0.5f));
    EXPECT_EQ(body.GetImpulseSum(), Vec3(0, 0, 0));

    // Without gravity or forces the velocity stays and carries the object.
    body.Update(kGravity, 0.5f);
    ExpectNear(body.GetVelocity(), Vec3(0, 3, 0.5f));
    ExpectNear(TransformOf(object).GetWorldPosition(), Vec3(0, 1.5f, 0.25f));
    body.SetIfAllowGravity(true);
    // Gravity changes the velocity before the position moves: 3 - 10 × 0.5 = -2, then 1.5 + (-2) ×
    // 0.5 = 0.5. Moving by the old velocity first would end at 3 instead.
    body.Update(kGravity, 0.5f);
    ExpectNear(body.GetVelocity(), Vec3(0, -2, 0.5f));
    ExpectNear(TransformOf(object).GetWorldPosition(), Vec3(0, 0.5f, 0.5f));
}

TEST_F(RigidbodyTest, PositionLocksHoldTheirAxisWhileTheOthersMove)
{
    struct Case
    {
        const char* name;
        // A pointer to the setter lets one loop body run for the three axes; the index next to it
        // tells which component must stand still.
        void (Rigidbody::*lock)(bool);
        int axis;
    };
    const Case cases[] = {{"x", &Rigidbody::SetPositionLockX, 0},
                          {"y", &Rigidbody::SetPositionLockY, 1},
                          {"z", &Rigidbody::SetPositionLockZ, 2}};
    for (const Case& c : cases)
    {
        GameObject* object = Place(std::string("locked ") + c.name, {1, 2, 3});
        AddSphere(object, 0.5f);
        Rigidbody& body = Add<Rigidbody>(object);
        (body.*c.lock)(true);
        body.SetVelocity(Vec3(1, 1, 1));
        // Added once before thirty steps, so it acts in the first step alone. The start velocity
        // carries the free axes on after that.
        body.AddForce(Vec3(5, 5, 5));
        Step(body, 30);

        const Vec3 start(1, 2, 3);
        const Vec3 position = TransformOf(object).GetWorldPosition();
        const float velocity[] = {body.GetVelocity().x, body.GetVelocity().y, body.GetVelocity().z};
        const float moved[] = {position.x - start.x, position.y - start.y, position.z - start.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            if (axis == c.axis)
            {
                EXPECT_EQ(velocity[axis], 0) << c.name;
                EXPECT_NEAR(moved[axis], 0, 1e-6f) << c.name;
            }
            else
                EXPECT_GT(std::abs(moved[axis]), 0.1f) << c.name << " axis " << axis;
        }
    }
    // A falling body locked on y keeps its height.
    GameObject* object = Place("falling", {0, 5, 0});
    AddSphere(object, 1);
    Rigidbody& body = Add<Rigidbody>(object);
    // Gravity enters in Update, after ApplyForces has run, so the lock has to hold there as well
    // or the body would drop a little in every step.
    body.SetPositionLockY(true);
    Step(body, 60);
    EXPECT_EQ(body.GetVelocity().y, 0);
    EXPECT_FLOAT_EQ(TransformOf(object).GetWorldPosition().y, 5);
}

// The angular vector carries both speed and axis: ApplyForces zeroes the locked components first,
// then takes the length as angular velocity and the unit vector as axis. With y locked, (1, 2, 2)
// becomes (1, 0, 2), a speed of √5 = 2.236 about (0.447, 0, 0.894).
TEST_F(RigidbodyTest, RotationLocksClearTheirComponentOfTheAngularVector)
{
    struct Case
    {
        const char* name;
        void (Rigidbody::*lock)(bool);
        Vec3 left;
    };
    const Case cases[] = {{"x", &Rigidbody::SetRotationLockX, {0, 2, 2}},
                          {"y", &Rigidbody::SetRotationLockY, {1, 0, 2}},
                          {"z", &Rigidbody::SetRotationLockZ, {1, 2, 0}}};
    for (const Case& c : cases)
    {
        GameObject* object = Place(std::string("locked ") + c.name, {0, 0, 0});
        AddSphere(object, 1);
        Rigidbody& body = Add<Rigidbody>(object);
        (body.*c.lock)(true);
        body.SetAngularMomentum(Vec3(1, 2, 2));
        body.ApplyForces(kStep);
        EXPECT_EQ(body.GetAngularMomentum(), c.left) << c.name;
        EXPECT_FLOAT_EQ(body.GetAngularVelocity(), c.left.Length()) << c.name;
        ExpectNear(body.GetRotationalAxis(), c.left / c.left.Length(), 1e-6f);
    }

    GameObject* object = Place("all locked", {0, 0, 0});
    AddSphere(object, 1);
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetRotationLockX(true);
    body.SetRotationLockY(true);
    body.SetRotationLockZ(true);
    // With three locks the vector has length zero, and dividing by that length would give NaN. The
    // axis is expected to be the zero vector instead.
    body.SetAngularMomentum(Vec3(1, 2, 3));
    body.ApplyForces(kStep);
    EXPECT_EQ(body.GetAngularMomentum(), Vec3(0, 0, 0));
    EXPECT_EQ(body.GetAngularVelocity(), 0);
    EXPECT_EQ(body.GetRotationalAxis(), Vec3(0, 0, 0));
    EXPECT_TRUE(body.GetRotationLockX() && body.GetRotationLockY() && body.GetRotationLockZ());
    // The rotation setters must not touch the position locks.
    EXPECT_FALSE(body.GetPositionLockX() || body.GetPositionLockY() || body.GetPositionLockZ());
}

// Rotations are compared as matrices, not as Euler angles, because different angle triples can
// describe the same orientation. The start at 89.5 degrees about y lies close to the point where
// the x and z angles become interchangeable.
TEST_F(RigidbodyTest, RotationTurnsTheWorldRotationAboutTheAngularVector)
{
    struct Case
    {
        Vec3 start;   // local Euler degrees
        Vec3 angular; // radians per second, world space
        Vec3 parent;  // the parent's Euler degrees; none when zero
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 3, 0}, {}},      {{10, 20, 30}, {1, -2, 0.5f}, {}}, {{-40, 80, 15}, {0, 0, -6}, {}},
        {{0, 89.5f, 0}, {2, 0, 1}, {}},  {{10, 0, 0}, {0, 4, 0}, {0, 0, 40}}, {{10, 20, 30}, {1, 2, 3}, {30, -50, 70}},
    };
    for (const Case& c : cases)
    {
        GameObject* parent = nullptr;
        if (c.parent != Vec3())
            parent = Place("parent", {1, 2, 3}, {1, 1, 1}, c.parent);
        GameObject* object = Place("spun", {0, 0, 0}, {1, 1, 1}, c.start, parent);
        AddSphere(object, 1);
        Rigidbody& body = Add<Rigidbody>(object);
        body.SetIfAllowGravity(false);
        // Despite the setter's name, the vector acts as an angular velocity: the sphere's inertia
        // of 1.6755 does not enter the expected angle.
        body.SetAngularMomentum(c.angular);

        glm::mat3 expected = EulerMatrix(c.parent) * EulerMatrix(c.start);
        ExpectNearGlm(TransformOf(object).GetRotationMatrix3(), expected, 1e-5f);
        for (int step = 0; step < 5; ++step)
        {
            Step(body);
            const float angle = c.angular.Length() * kStep;
            // The new turn is multiplied on the left, so it goes about a world axis; on the right
            // it would follow the object's own axes. For (0, 3, 0) one step turns by 3 × 0.017 =
            // 0.051 radians. The expectation accumulates over the steps, so errors of the body
            // would add up as well.
            expected = glm::mat3(glm::rotate(glm::mat4(1), angle, ToGlm(c.angular.Unit()))) * expected;
            SCOPED_TRACE(::testing::Message() << "start " << c.start << " parent " << c.parent << " step " << step);
            ExpectNearGlm(TransformOf(object).GetRotationMatrix3(), expected, 2e-4f);
        }
    }
}

// Below a small angular speed the rotation must not be written at all. The comparison is exact
// because even a tiny turn, or a trip through a matrix and back, would change the stored Euler
// angles.
TEST_F(RigidbodyTest, ASlowOrStillBodyLeavesTheRotationAlone)
{
    GameObject* object = Place("slow", {0, 0, 0}, {1, 1, 1}, {12.5f, -33, 71});
    AddSphere(object, 1);
    Rigidbody& body = Add<Rigidbody>(object);
    body.SetIfAllowGravity(false);
    body.SetVelocity(Vec3(1, 0, 0));
    // Applied for 20 steps this would turn the object by 0.0009 × 0.017 × 20 = 0.0003 radians,
    // about 0.018 degrees, which an exact comparison would notice.
    body.SetAngularMomentum(Vec3(0, 0.0009f, 0));
    const Vec3 before = TransformOf(object).GetLocalRotation();
    Step(body, 20);
    EXPECT_EQ(TransformOf(object).GetLocalRotation(), before);
    ExpectNear(body.GetVelocity(), Vec3(1, 0, 0), 0);

    body.SetAngularMomentum(Vec3(0, 0, 0));
    // ApplyForces has to recompute speed and axis for a zero vector too, or the slow spin set
    // before would remain in them.
    Step(body, 2);
    EXPECT_EQ(TransformOf(object).GetLocalRotation(), before);
    EXPECT_EQ(body.GetAngularVelocity(), 0);
    EXPECT_EQ(body.GetRotationalAxis(), Vec3(0, 0, 0));
}

// Velocity is in world space, so the step must be converted into the parent's space before it is
// stored. Here the child starts at (10, 0, -2) and moves 1 along world z; under a parent scaled by
// 2 and turned 90 degrees about y, that is a local change of -0.5 along x. Adding the velocity to
// the local position directly would miss both the turn and the scale.
TEST_F(RigidbodyTest, ABodyUnderAParentMovesInTheWorld)
{
    GameObject* parent = Place("parent", {10, 0, 0}, {2, 2, 2}, {0, 90, 0});
    GameObject* object = Place("child", {1, 0, 0}, {1, 1, 1}, {}, parent);
    AddSphere(object, 1);
    Rigidbody& body = Add<Rigidbody>(object);
    TransformOf(parent).UpdateMatrix();
    const Vec3 start = TransformOf(object).GetWorldPosition();
    body.SetIfAllowGravity(false);
    body.SetVelocity(Vec3(0, 0, 1));
    body.Update(kGravity, 1);
    // The parent's matrices are updated again before the child's world position is read, as they
    // were for the start position.
    TransformOf(parent).UpdateMatrix();
    ExpectNear(TransformOf(object).GetWorldPosition(), start + Vec3(0, 0, 1), 1e-4f);
}

TEST_F(RigidbodyTest, RecordsRoundTripWithEveryKey)
{
    GameObject* object = Place("saved", {0, 0, 0});
    AddSphere(object, 1);
    Rigidbody& body = Add<Rigidbody>(object);
    // Velocity is not part of a record, and loading must clear it, so it is made non-zero
    // beforehand.
    body.SetVelocity(Vec3(1, 2, 3));
    const json record = FullRecord();
    body.Deserialize(record);
    EXPECT_EQ(body.Serialize(), record);
    EXPECT_TRUE(body.GetIfKinematic());
    EXPECT_FALSE(body.GetIfAllowGravity());
    EXPECT_TRUE(body.GetPositionLockX() && !body.GetPositionLockY() && body.GetPositionLockZ());
    EXPECT_TRUE(!body.GetRotationLockX() && body.GetRotationLockY() && body.GetRotationLockZ());
    EXPECT_FLOAT_EQ(body.GetRestitution(), 0.5f);
    // The saved mass wins over the one the attached sphere would give, 4.19.
    EXPECT_FLOAT_EQ(body.GetMass(), 2);
    EXPECT_FLOAT_EQ(body.GetInverseMass(), 0.5f);
    EXPECT_EQ(body.GetVelocity(), Vec3(0, 0, 0));
    EXPECT_EQ(body.GetInertia(), Diagonal(3, 4, 5));
    EXPECT_EQ(body.GetWorldInertia(), Diagonal(3, 4, 5));
    ExpectMatrixNear(body.GetInverseInertia(), Diagonal(1 / 3.0f, 0.25f, 0.2f), 1e-6f);

    // A freshly added body saves in full too.
    const json fresh = Add<Rigidbody>(Place("fresh", {0, 0, 0})).Serialize();
    // Equal size together with the presence of each key below proves that the two key sets are the
    // same.
    EXPECT_EQ(fresh.size(), record.size());
    for (const auto& [key, value] : record.items())
        EXPECT_TRUE(fresh.contains(key)) << key;
}

// Reading puts xy in the first row and yx in the second, while writing exchanges them, so 1 and 2
// swap places in the saved record. A symmetric matrix equals its transpose and would not show
// this; after a second load and save the original values return.
TEST_F(RigidbodyTest, AsymmetricInertiaIsReadRowByKeyAndWrittenTransposed)
{
    Rigidbody& body = Add<Rigidbody>(Place("asymmetric", {0, 0, 0}));
    json record = FullRecord();
    record["Inertiaxy"] = 1.0;
    record["Inertiayx"] = 2.0;
    record["Inertiazx"] = 0.5;
    body.Deserialize(record);
    EXPECT_EQ(body.GetInertia(), Mat3x3(3, 1, 0, 2, 4, 0, 0.5f, 0, 5));
    const json saved = body.Serialize();
    EXPECT_EQ(saved["Inertiaxy"], 2.0);
    EXPECT_EQ(saved["Inertiayx"], 1.0);
    EXPECT_EQ(saved["Inertiaxz"], 0.5);
    EXPECT_EQ(saved["Inertiazx"], 0.0);
    // Read back, the saved file gives the transposed matrix.
    body.Deserialize(saved);
    EXPECT_EQ(body.GetInertia(), Mat3x3(3, 2, 0.5f, 1, 4, 0, 0, 0, 5));
}

// For these keys a missing value and one of the wrong type both end in an exception whose text
// contains the key, so a broken level entry can be located.
TEST_F(RigidbodyTest, MissingRequiredKeysThrowNamingThem)
{
    for (const char* key : {"Kinematic", "Gravity", "xPosLock", "yPosLock", "zPosLock", "Mass", "Inertiaxx",
                            "Inertiayz", "Inertiazz"})
    {
        GameObject* object = Place(key, {0, 0, 0});
        AddSphere(object, 1);
        Rigidbody& body = Add<Rigidbody>(object);
        for (const bool missing : {true, false})
        {
            // A good load first moves the body away from its defaults. Without it, the checks
            // after the failure could not tell a reset body from one that was never changed.
            body.Deserialize(FullRecord());
            json record = FullRecord();
            if (missing)
                record.erase(key);
            else
                record[key] = "yes";
            try
            {
                body.Deserialize(record);
                ADD_FAILURE() << key << " was accepted";
            }
            catch (const json::exception& e)
            {
                EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            }
            // What is left is a freshly added body, nothing half read.
            EXPECT_FALSE(body.GetIfKinematic()) << key;
            EXPECT_TRUE(body.GetIfAllowGravity()) << key;
            EXPECT_FALSE(body.GetPositionLockX() || body.GetRotationLockY() || body.GetRotationLockZ()) << key;
            EXPECT_FLOAT_EQ(body.GetRestitution(), 0.2f) << key;
            // The mass is derived from the sphere again, so the 2 of the earlier load has not
            // survived.
            EXPECT_NEAR(body.GetMass(), 4.1887903f, 1e-5f) << key;
        }
    }
}

// These four keys do not throw. The results fix the reading order x, y, z, restitution: the first
// fault stops the group, unread locks keep what they had, and restitution becomes 0.2. With a
// broken yRotLock, x is read as true, y stays false, and z keeps the true set below.
TEST_F(RigidbodyTest, TheRotationLocksAndRestitutionFallBackTogether)
{
    struct Case
    {
        const char* broken;
        bool xRead; // the locks read before the fault keep their new values
        bool yRead;
    };
    for (const Case& c : {Case{"Restitution", true, true}, Case{"xRotLock", false, false},
                          Case{"yRotLock", true, false}, Case{"zRotLock", true, true}})
    {
        // Null stands for an erased key, the string for a value of the wrong type; both must have
        // the same outcome.
        for (const json& bad : {json(), json("soft")})
        {
            Rigidbody& body = Add<Rigidbody>(Place(c.broken, {0, 0, 0}));
            body.SetRestitution(0.9f);
            // The body starts with true while the record says false, so the final value reveals
            // whether the z lock was reached. The 0.9 likewise shows that restitution is replaced
            // by the default and not simply kept.
            body.SetRotationLockZ(true);
            json record = FullRecord();
            record["xRotLock"] = true;
            record["yRotLock"] = true;
            record["zRotLock"] = false;
            if (bad.is_null())
                record.erase(c.broken);
            else
                record[c.broken] = bad;
            body.Deserialize(record);
            EXPECT_FLOAT_EQ(body.GetRestitution(), 0.2f) << c.broken;
            EXPECT_EQ(body.GetRotationLockX(), c.xRead) << c.broken;
            EXPECT_EQ(body.GetRotationLockY(), c.yRead) << c.broken;
            EXPECT_EQ(body.GetRotationLockZ(), std::string(c.broken) != "Restitution") << c.broken;
            // The rest is read all the same.
            EXPECT_TRUE(body.GetIfKinematic());
            EXPECT_TRUE(body.GetPositionLockX());
            EXPECT_FLOAT_EQ(body.GetMass(), 2);
            EXPECT_EQ(body.GetInertia(), Diagonal(3, 4, 5));
        }
    }
}

// A placeholder's save loads as a freshly added body; so does an entry that cannot be read,
// which the loader names.
TEST(Rigidbody, PlaceholderAndUnreadEntriesLoadAsFreshlyAddedBodies)
{
    for (const bool placeholder : {true, false})
        for (const bool loaderThread : {false, true})
        {
            SCOPED_TRACE(std::string(placeholder ? "placeholder" : "no \"Kinematic\"") +
                         (loaderThread ? " on the loader thread" : " on the main thread"));
            CollisionWorld w;
            GameObject* object = w.Place("ball", {0, 3, 0});
            w.AddSphere(object, 1);
            Rigidbody& body = w.Add<Rigidbody>(object);
            body.SetIfKinematic(true);
            body.SetPositionLockX(true);
            body.SetRestitution(0.7f);
            json section;
            w.factory.Serialize(section);
            json& entry = section["Factory"]["Rigidbody"]["Data_1"];
            // Indexing a non-const json value creates missing entries, so a wrong path would
            // silently yield null. This stops the test before it edits an entry that is not the
            // body's.
            ASSERT_TRUE(entry.contains("Mass")) << section["Factory"]["Rigidbody"].dump();
            if (placeholder)
                entry = json{{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
            else
                entry.erase("Kinematic");

            ::testing::internal::CaptureStdout();
            if (loaderThread)
            {
                // The threaded route takes three calls in this order: read the section, swap the
                // buffers, then finish the load. The main-thread route does it in one call, and
                // both must give the same body.
                w.factory.DeserializeAsync(section, "Levels\\ball.lvl");
                w.factory.SwapBuffer();
                w.factory.PostDeserialize();
            }
            else
                w.factory.Deserialize(section, "Levels\\ball.lvl");
            const std::string printed = ::testing::internal::GetCapturedStdout();
            if (placeholder)
                EXPECT_EQ(printed, "");
            else
                EXPECT_NE(printed.find("Levels\\ball.lvl: Factory.Rigidbody.Data_1"), std::string::npos) << printed;
            // The key is named in the output exactly when it is the cause: never for a
            // placeholder, always for the entry that lacks it.
            EXPECT_EQ(printed.find("Kinematic") != std::string::npos, !placeholder) << printed;

            // The object is looked up again after the load; the references taken before it are not
            // used from here on.
            GameObject* loaded = w.factory.GetGameObjectByName("ball");
            ASSERT_NE(loaded, nullptr);
            Rigidbody* again = loaded->GetComponent<Rigidbody>();
            ASSERT_NE(again, nullptr);
            EXPECT_NEAR(again->GetMass(), 4.1887903f, 1e-5f);
            const float inverse = 1 / 1.6755161f;
            ExpectMatrixNear(again->GetInverseInertia(), Diagonal(inverse, inverse, inverse), 1e-5f);
            EXPECT_TRUE(again->GetIfAllowGravity());
            EXPECT_FLOAT_EQ(again->GetRestitution(), 0.2f);
            EXPECT_FALSE(again->GetIfKinematic());
            EXPECT_FALSE(again->GetPositionLockX());
            // No step has run since the load, so the axis still has its starting value.
            // ApplyForces without any spin would have replaced it with the zero vector.
            EXPECT_EQ(again->GetRotationalAxis(), Vec3(1, 0, 0));

            json saved;
            w.factory.Serialize(saved);
            const json& written = saved["Factory"]["Rigidbody"]["Data_1"];
            EXPECT_FLOAT_EQ(written.at("Mass").get<float>(), again->GetMass());
            EXPECT_EQ(written.at("Restitution").get<float>(), 0.2f);
            EXPECT_EQ(written.at("Gravity"), true);
            EXPECT_EQ(written.at("Kinematic"), false);
        }
}

// Bodies whose mass is not a positive finite number, and a singular saved inertia.
TEST_F(RigidbodyTest, ABodyWithoutUsableMassIsImmovableAndStaysFinite)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject*, Rigidbody&)> make;
    };
    // Returns a setup function for one saved mass. The inner lambda copies the number, because it
    // runs long after the outer call has returned.
    const auto saved = [](double mass) {
        return [mass](GameObject*, Rigidbody& body) {
            json record = FullRecord();
            record["Gravity"] = true;
            record["Mass"] = mass;
            body.Deserialize(record);
        };
    };
    const std::vector<Case> cases = {
        {"no collider", [](GameObject*, Rigidbody&) {}},
        {"sphere of radius 0", [this](GameObject* o, Rigidbody& body) {
             AddSphere(o, 0);
             // The collider arrives after the body, so the mass has to be calculated by an
             // explicit call. A volume of zero, here and for the flat box, gives mass 0.
             body.CalculateMass();
         }},
        {"flat box", [this](GameObject* o, Rigidbody& body) {
             AddBox(o, {1, 0, 1});
             body.CalculateMass();
         }},
        {"saved mass 0", saved(0)},
        {"saved negative mass", saved(-3)},
    };
    for (const Case& c : cases)
    {
        GameObject* object = Place(c.name, {1, 2, 3}, {1, 1, 1}, {10, 20, 30});
        Rigidbody& body = Add<Rigidbody>(object);
        c.make(object, body);
        const Vec3 rotation = TransformOf(object).GetLocalRotation();
        EXPECT_EQ(body.GetInverseMass(), 0) << c.name;
        for (int step = 0; step < 100; ++step)
        {
            // Pushed anew in every round, since a step clears forces, velocity and spin of such a
            // body; one push before the loop would test the first step alone.
            body.AddForce(Vec3(10, 0, 0));
            body.AddImpulse(Vec3(0, 5, 0));
            body.SetVelocity(Vec3(1, 1, 1));
            body.SetAngularMomentum(Vec3(0, 2, 0));
            Step(body);
        }
        EXPECT_EQ(body.GetInverseMass(), 0) << c.name;
        EXPECT_EQ(body.GetInverseInertia(), kZeroMatrix) << c.name;
        EXPECT_EQ(body.GetVelocity(), Vec3(0, 0, 0)) << c.name;
        EXPECT_EQ(body.GetAngularMomentum(), Vec3(0, 0, 0)) << c.name;
        EXPECT_EQ(body.GetForceSum(), Vec3(0, 0, 0)) << c.name;
        EXPECT_EQ(body.GetImpulseSum(), Vec3(0, 0, 0)) << c.name;
        TransformOf(object).UpdateMatrix();
        EXPECT_EQ(TransformOf(object).GetWorldPosition(), Vec3(1, 2, 3)) << c.name;
        EXPECT_EQ(TransformOf(object).GetLocalRotation(), rotation) << c.name;
        for (float e : TransformOf(object).GetTransformMatrix().m)
            ASSERT_TRUE(std::isfinite(e)) << c.name;
    }

    // A singular inertia: the body still falls, and nothing turns it.
    GameObject* object = Place("singular", {0, 0, 0});
    Rigidbody& body = Add<Rigidbody>(object);
    json record = FullRecord();
    record["Gravity"] = true;
    record["xPosLock"] = false;
    record["Inertiayy"] = 0.0;
    body.Deserialize(record);
    EXPECT_EQ(body.GetInverseInertia(), kZeroMatrix);
    // The fall adds up to 10 × 0.017² × (1 + 2 + ... + 100) = 14.6 units, well past the limit
    // checked below. The record also leaves the body kinematic, which does not keep Update from
    // moving it.
    Step(body, 100);
    EXPECT_EQ(body.GetInverseInertia(), kZeroMatrix);
    EXPECT_LT(TransformOf(object).GetWorldPosition().y, -10);
    EXPECT_TRUE(IsFinite(TransformOf(object).GetWorldPosition()));
}

TEST_F(RigidbodyTest, ARecycledSlotStartsLikeAFreshOne)
{
    GameObject* first = Place("first", {0, 0, 0});
    AddSphere(first, 2);
    Rigidbody& used = Add<Rigidbody>(first);
    // Noted before the removal, because afterwards the slot may belong to another body.
    const unsigned slot = used.GetComponentID();
    used.SetIfKinematic(true);
    for (auto lock : {&Rigidbody::SetPositionLockX, &Rigidbody::SetPositionLockY, &Rigidbody::SetPositionLockZ,
                      &Rigidbody::SetRotationLockX, &Rigidbody::SetRotationLockY, &Rigidbody::SetRotationLockZ})
        (used.*lock)(true);
    used.AddForce(Vec3(1, 2, 3));
    used.AddImpulse(Vec3(4, 5, 6));
    used.SetAngularMomentum(Vec3(1, 1, 1));
    first->RemoveComponent<Rigidbody>();
    // The factory update comes between the removal and the next add so that the slot is available
    // again; the assertion below confirms that it was really reused, without which the test would
    // prove nothing.
    factory.Update();

    Rigidbody& recycled = Add<Rigidbody>(Place("second", {0, 0, 0}));
    ASSERT_EQ(recycled.GetComponentID(), slot) << "the pool did not hand the slot out again";
    // Created while the recycled body still holds the old slot, so this one has to get a different
    // slot and can serve as the reference.
    Rigidbody& fresh = Add<Rigidbody>(Place("fresh", {0, 0, 0}));
    ASSERT_NE(fresh.GetComponentID(), slot);

    for (Rigidbody* body : {&fresh, &recycled})
    {
        const char* name = body == &fresh ? "fresh" : "recycled";
        EXPECT_FALSE(body->GetIfKinematic()) << name;
        EXPECT_FALSE(body->GetPositionLockX() || body->GetPositionLockY() || body->GetPositionLockZ()) << name;
        EXPECT_FALSE(body->GetRotationLockX() || body->GetRotationLockY() || body->GetRotationLockZ()) << name;
        EXPECT_EQ(body->GetForceSum(), Vec3(0, 0, 0)) << name;
        EXPECT_EQ(body->GetImpulseSum(), Vec3(0, 0, 0)) << name;
        // Neither object has a collider, so a non-zero mass or inertia could only be left over
        // from the sphere of radius 2.
        EXPECT_EQ(body->GetMass(), 0) << name;
        EXPECT_EQ(body->GetInverseMass(), 0) << name;
        EXPECT_EQ(body->GetWorldInertia(), kZeroMatrix) << name;
        EXPECT_EQ(body->GetInverseInertia(), kZeroMatrix) << name;
        EXPECT_EQ(body->GetIslandID(), -1) << name;
    }
    // The records contain no IDs, so they can be compared whole; this also covers gravity and
    // restitution, which the loop does not check.
    EXPECT_EQ(recycled.Serialize(), fresh.Serialize());
}
