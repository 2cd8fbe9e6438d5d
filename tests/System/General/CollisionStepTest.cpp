/*
 * Runs whole collision steps over small worlds and checks what comes out of them: the events heard
 * by each object, the manifolds of the frame, the stored contacts and the candidate pairs. A test
 * places objects with colliders, attaches its ContactLog listeners, and then calls Step, since a
 * listener hears only what is sent after it registers. Step must report success before its results
 * are read. Contacts carry over from one step to the next, which is what turns a first enter into
 * stays and at last an exit, so the number and order of steps matter.
 */
#include "System/General/CollisionSystem.h"

#include "Support/CollisionWorld.h"
#include "Support/MathSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
std::string Id(const GameObject* o) { return std::to_string(o->GetID()); }

// Counts the solve events, one for each task of pairs. It registers its own address with the event
// manager, so it must stay in place while events are delivered.
struct SolveCounter
{
    EventListener listener;
    unsigned solves = 0;
    explicit SolveCounter(EventManager& events) { listener.Register(&events, this, &SolveCounter::OnSolve); }
    void OnSolve(CollisionSolveEvent*) { ++solves; }
};

// Two balls of radius 1, 1.5 apart; a is made first.
std::pair<GameObject*, GameObject*> TouchingBalls(CollisionWorld& w)
{
    // The radii add up to 2 at a distance of 1.5, so the balls overlap by 0.5.
    GameObject* a = w.Place("a", Vec3(0, 0, 0));
    w.AddSphere(a, 1);
    GameObject* b = w.Place("b", Vec3(1.5f, 0, 0));
    w.AddSphere(b, 1);
    return {a, b};
}

// Moves an object as the physics step would: the transform, then its colliders' refresh.
void MoveTo(CollisionWorld& w, GameObject* o, Vec3 position)
{
    TransformOf(o).SetLocalPosition(position);
    // Must follow the change of the transform: a refresh made earlier would leave the colliders at
    // the old position.
    w.collision.ColliderUpdateTask(o->GetID());
}
}

// One task per 20 pairs, one PostUpdate and one CollisionFinishEvent per step.
TEST(CollisionStep, PairsAreSolvedTwentyATaskAndFinishOnce)
{
    // The counts lie on both sides of the task limit: 20 pairs fill one task and 21 need a second,
    // 40 fill two and 41 need a third.
    for (unsigned n : {0u, 1u, 20u, 21u, 40u, 41u})
    {
        SCOPED_TRACE(n);
        CollisionWorld w;
        std::vector<GameObject*> objects;
        for (unsigned i = 0; i < n; ++i)
            for (float x : {0.0f, 1.5f})
            {
                // Partners are 1.5 apart and touch, while neighbouring pairs leave 8.5 between
                // centres, so n rows give exactly n pairs.
                objects.push_back(w.Place("ball", Vec3(10.0f * float(i) + x, 0, 0)));
                w.AddSphere(objects.back(), 1);
            }
        SolveCounter counter(w.systemEvents);
        w.systemEvents.Update();
        if (n == 0)
        {
            // The barrier fires in the same delivery as the step's one solve event.
            w.collision.Update(0);
            w.systemEvents.Update();
        }
        else
            ASSERT_TRUE(w.Step());
        EXPECT_EQ(w.collision.GetCollisionPairs().mResults.size(), n);
        // Division rounded up: 21 gives 40 / 20 = 2 and 41 gives 60 / 20 = 3. The formula would
        // give 0 for no pairs, but an empty step still sends one event so that it can finish.
        EXPECT_EQ(counter.solves, n == 0 ? 1u : (n + 19) / 20);
        EXPECT_EQ(w.finished, 1u);
        EXPECT_EQ(w.collision.GetFrameCollisions()->size(), n);
        // A contact is stored from both sides, once under each object's ID.
        EXPECT_EQ(w.collision.GetContacts().Size(), 2 * n);
        for (GameObject* o : objects)
            EXPECT_EQ(w.collision.GetContacts().ListOf(o->GetID()).size(), 1u);
    }
}

TEST(CollisionStep, AContactEntersStaysAndExits)
{
    CollisionWorld w;
    auto [a, b] = TouchingBalls(w);
    ContactLog atA(a), atB(b);
    Lines seenA, seenB;
    for (int step = 0; step < 5; ++step)
    {
        // At distance 5 the radii no longer reach each other, so this step must report the exit.
        if (step == 3)
            MoveTo(w, b, Vec3(5, 0, 0));
        ASSERT_TRUE(w.Step());
        // Take hands over the lines gathered since the last call. The step number in front shows a
        // late or repeated event, and that step 4 brings nothing after the exit.
        for (const std::string& line : atA.Take())
            seenA.push_back(std::to_string(step) + " " + line);
        for (const std::string& line : atB.Take())
            seenB.push_back(std::to_string(step) + " " + line);
    }
    EXPECT_EQ(seenA, (Lines{"0 enter " + Id(b), "1 stay " + Id(b), "2 stay " + Id(b), "3 exit " + Id(b)}));
    EXPECT_EQ(seenB, (Lines{"0 enter " + Id(a), "1 stay " + Id(a), "2 stay " + Id(a), "3 exit " + Id(a)}));
    EXPECT_TRUE(w.collision.GetContacts().Empty());
}

// Which way each kind's normal points is part of what scripts see (documented with the
// events): each object gets the manifold's normal or its negation, and the contact points.
TEST(CollisionStep, EachKindGivesItsNormalToOneSideAndItsNegationToTheOther)
{
    struct Case
    {
        const char* name;
        // Adds the colliders and moves the objects into contact. Both start at the origin, so the
        // direction of the move decides the sign of the expected normal.
        std::function<void(CollisionWorld&, GameObject*, GameObject*)> build;
        Vec3 normalOfA; // the object made first; the other gets the negation
    };
    // Declared before the worlds of the loop, so the mesh outlives every collider that refers to
    // it.
    auto floor = MakeMesh("FloorCol", Floor(2, 0));
    const Case cases[] = {
        {"sphere-sphere: from the other towards the receiver",
         [](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddSphere(a, 1);
             w.AddSphere(b, 1);
             MoveTo(w, b, Vec3(1.5f, 0, 0));
         },
         Vec3(-1, 0, 0)},
        {"sphere-box: from the receiver towards the other",
         [](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddSphere(a, 1);
             w.AddBox(b, Vec3(2, 2, 2));
             // The box face lies at 1.5 - 1 = 0.5, inside the sphere's radius of 1.
             MoveTo(w, b, Vec3(1.5f, 0, 0));
         },
         Vec3(1, 0, 0)},
        {"box-box: from the receiver towards the other",
         [](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddBox(a, Vec3(2, 2, 2));
             w.AddBox(b, Vec3(2, 2, 2));
             // The boxes overlap by 0.5 on x but by the full 2 on y and z, so x is the axis of
             // least overlap and gives the normal.
             MoveTo(w, b, Vec3(1.5f, 0, 0));
         },
         Vec3(1, 0, 0)},
        {"sphere-capsule: from the other towards the receiver",
         [](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddSphere(a, 1);
             w.AddCapsule(b, 0.5f, 1);
             // Here the first object moves, to +x of the capsule. A normal pointing from the other
             // towards the receiver is therefore +x for it, unlike in the sphere pair above.
             MoveTo(w, a, Vec3(1.2f, 0, 0));
         },
         Vec3(1, 0, 0)},
        {"box-capsule: from the other towards the receiver",
         [](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddBox(a, Vec3(2, 2, 2));
             w.AddCapsule(b, 0.5f, 1);
             // The capsule's side lies at 1.3 - 0.5 = 0.8, inside the box face at 1.
             MoveTo(w, b, Vec3(1.3f, 0, 0));
         },
         Vec3(-1, 0, 0)},
        {"mesh-sphere: from the receiver towards the other",
         [&](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddMesh(a, *floor);
             w.AddSphere(b, 1);
             // The sphere's lowest point is 0.8 - 1 = -0.2, just under the floor.
             MoveTo(w, b, Vec3(1, 0.8f, -1));
         },
         Vec3(0, 1, 0)},
        {"mesh-box: from the receiver towards the other",
         [&](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddMesh(a, *floor);
             w.AddBox(b, Vec3(1, 1, 1));
             MoveTo(w, b, Vec3(1, 0.45f, -1));
         },
         Vec3(0, 1, 0)},
        {"mesh-capsule: from the receiver towards the other",
         [&](CollisionWorld& w, GameObject* a, GameObject* b) {
             w.AddMesh(a, *floor);
             w.AddCapsule(b, 0.5f, 0.5f);
             MoveTo(w, b, Vec3(1, 0.9f, -1));
         },
         Vec3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionWorld w;
        GameObject* a = w.Place("a", Vec3(0, 0, 0));
        GameObject* b = w.Place("b", Vec3(0, 0, 0));
        c.build(w, a, b);
        ContactLog atA(a), atB(b);
        ASSERT_TRUE(w.Step());
        // Asserted, not merely expected, because the normals and points of the first event are
        // indexed below.
        ASSERT_EQ(atA.lines, (Lines{"enter " + Id(b)}));
        ASSERT_EQ(atB.lines, (Lines{"enter " + Id(a)}));
        ExpectNear(atA.normals[0], c.normalOfA, 1e-4f);
        ExpectNear(atB.normals[0], c.normalOfA * -1.0f, 1e-4f);
        ASSERT_GE(w.collision.GetFrameCollisions()->size(), 1u);
        const Collision& manifold = (*w.collision.GetFrameCollisions())[0].m_collision;
        ASSERT_EQ(atA.points[0].size(), manifold.contactCount);
        ASSERT_GT(manifold.contactCount, 0u);
        for (unsigned k = 0; k < manifold.contactCount; ++k)
        {
            // Zero tolerance: both listeners get the manifold's points unchanged and in the same
            // order, while only the normal is negated.
            ExpectNear(atA.points[0][k], manifold.contacts[k].point, 0);
            ExpectNear(atB.points[0][k], manifold.contacts[k].point, 0);
        }
    }
}

TEST(CollisionStep, TriggersAreToldButMoveNoBody)
{
    struct Case
    {
        const char* name;
        bool sphereBox; // else sphere-sphere
        // Whether the pair leaves a manifold in the frame. Without one the event still arrives,
        // but with no points and a zero normal.
        bool manifold;
    };
    for (const Case& c : {Case{"a trigger sphere in a box", true, false}, Case{"a trigger sphere in a sphere", false, true}})
    {
        SCOPED_TRACE(c.name);
        CollisionWorld w;
        GameObject* ghost = w.Place("ghost", Vec3(0, 0, 0));
        w.AddSphere(ghost, 1).SetTrigger(true);
        // Both objects get a body, so the null bodies checked below come from the trigger and not
        // from missing components.
        w.Add<Rigidbody>(ghost);
        GameObject* solid = w.Place("solid", Vec3(1.5f, 0, 0));
        if (c.sphereBox)
            w.AddBox(solid, Vec3(2, 2, 2));
        else
            w.AddSphere(solid, 1);
        w.Add<Rigidbody>(solid);
        ContactLog atGhost(ghost), atSolid(solid);
        ASSERT_TRUE(w.Step());
        // Each side hears the other collider's trigger flag.
        EXPECT_EQ(atGhost.lines, (Lines{"enter " + Id(solid)}));
        EXPECT_EQ(atSolid.lines, (Lines{"enter " + Id(ghost) + " trigger"}));
        EXPECT_EQ(atGhost.points[0].empty(), !c.manifold);
        EXPECT_EQ(atGhost.normals[0].LengthSqr() == 0, !c.manifold);
        ASSERT_EQ(w.collision.GetFrameCollisions()->size(), c.manifold ? 1u : 0u);
        if (!c.manifold)
            continue;
        const CollisionManifold& m = (*w.collision.GetFrameCollisions())[0];
        // A manifold without bodies gives the later stages nothing to push, although the overlap
        // is still recorded.
        EXPECT_EQ(m.bodyA, nullptr);
        EXPECT_EQ(m.bodyB, nullptr);
        EXPECT_EQ(m.restitution, 0.0f) << "a trigger pair of spheres attaches nothing";
    }
}

// A's restitution when only A has a body, B's when A has none or A's is 0, else the mean.
TEST(CollisionStep, RigidBodiesAndTheirMeanRestitution)
{
    struct Case
    {
        const char* name;
        const char* a; // the Rigidbody record of each, null for none
        const char* b;
        float restitution;
    };
    // With 0.4 and 0.8 the mean is 0.6. With 0 and 0.8 it would be 0.4, but a zero on the first
    // counts as not set and the second's 0.8 is taken whole.
    const Case cases[] = {
        {"neither", nullptr, nullptr, 0},
        {"only the first", R"({"Restitution": 0.5})", nullptr, 0.5f},
        {"only the second", nullptr, R"({"Restitution": 0.7})", 0.7f},
        {"both", R"({"Restitution": 0.4})", R"({"Restitution": 0.8})", 0.6f},
        {"the first at zero", R"({"Restitution": 0})", R"({"Restitution": 0.8})", 0.8f},
        {"a record without it", R"({"Mass": 2})", nullptr, Rigidbody::kDefaultRestitution},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionWorld w;
        auto [a, b] = TouchingBalls(w);
        // A null record adds no Rigidbody at all, which differs from a record that lacks the key:
        // that one gets a body with the default restitution.
        for (auto [object, record] : {std::pair{a, c.a}, std::pair{b, c.b}})
            if (record)
                w.Add<Rigidbody>(object).SetRestitution(
                    json::parse(record).value("Restitution", Rigidbody::kDefaultRestitution));
        ASSERT_TRUE(w.Step());
        ASSERT_EQ(w.collision.GetFrameCollisions()->size(), 1u);
        const CollisionManifold& m = (*w.collision.GetFrameCollisions())[0];
        // The keys follow the order of creation, which fixes whose restitution counts as the
        // first.
        EXPECT_EQ(m.keyA, a->GetID());
        EXPECT_EQ(m.keyB, b->GetID());
        EXPECT_EQ(m.bodyA, a->GetComponent<Rigidbody>());
        EXPECT_EQ(m.bodyB, b->GetComponent<Rigidbody>());
        EXPECT_FLOAT_EQ(m.restitution, c.restitution);
        EXPECT_EQ(m.friction, 1.0f);
    }
}

TEST(CollisionStep, AThrowingListenerIsPrintedAndTheOthersStillHear)
{
    CollisionWorld w;
    auto [a, b] = TouchingBalls(w);
    struct Thrower
    {
        EventListener listener;
        void OnEnter(CollisionEnterEvent*) { throw std::runtime_error("attempt to index a nil value"); }
    } thrower;
    // Listens for the enter event alone, so the second step below runs without a throw.
    thrower.listener.Register(a->GetEventManager(), &thrower, &Thrower::OnEnter);
    ContactLog atB(b);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script Error : attempt to index a nil value\n");
    EXPECT_EQ(atB.Take(), (Lines{"enter " + Id(a)}));
    // A stay here means the contact was stored in the first step even though one of its listeners
    // threw.
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(atB.Take(), (Lines{"stay " + Id(a)}));
}

// A level load forgets every contact: the first step after it enters them all again.
TEST(CollisionStep, ContactsEnterAgainAfterALevelLoad)
{
    CollisionWorld w;
    auto [a, b] = TouchingBalls(w);
    ContactLog atA(a);
    ASSERT_TRUE(w.Step());
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(atA.Take(), (Lines{"enter " + Id(b), "stay " + Id(b)}));
    // Only queued here; it is delivered within the next Step. The old contact is dropped silently,
    // so no exit comes before the new enter.
    w.systemEvents.QueueEvent<LevelLoadedEvent>();
    ASSERT_TRUE(w.Step());
    EXPECT_EQ(atA.Take(), (Lines{"enter " + Id(b)}));
}

// Two collider pairs of one object pair in two tasks: one enter each, then stays, no exit.
TEST(CollisionStep, AnObjectPairMetTwiceIsEnteredOnce)
{
    CollisionWorld w;
    GameObject* a = w.Place("a", Vec3(0, 0, 0));
    GameObject* b = w.Place("b", Vec3(1.5f, 0, 0));
    w.AddBox(a, Vec3(2, 2, 2));
    w.AddBox(b, Vec3(2, 2, 2));
    // Their spheres meet far away, beyond a row of other pairs, so that the two pairs lie
    // apart in the pair list.
    for (int i = 1; i <= 30; ++i)
        for (float x : {0.0f, 1.5f})
            w.AddSphere(w.Place("filler", Vec3(x, 0, 10.0f * float(i))), 1);
    w.AddSphere(a, 1).SetOffset(Vec3(0, 0, 310));
    // The offset cancels b's own position, 1.5 - 1.5 = 0, so the two spheres share one centre.
    w.AddSphere(b, 1).SetOffset(Vec3(-1.5f, 0, 310));
    ContactLog atA(a), atB(b);
    ASSERT_TRUE(w.Step());
    const auto& pairs = w.collision.GetCollisionPairs().mResults;
    std::vector<unsigned> chunks;
    // Looking at one end of a pair is enough, since no filler reaches a or b and their pairs have
    // them at both ends.
    for (unsigned i = 0; i < pairs.size(); ++i)
        if (CollisionSystem::IdOf(pairs[i].first) == a->GetID() || CollisionSystem::IdOf(pairs[i].first) == b->GetID())
            chunks.push_back(i / CollisionSystem::kChunkSize);
    // These two assertions check the setup: if both pairs fell into one task, the test would say
    // nothing about tasks reporting the same contact.
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_NE(chunks[0], chunks[1]) << "the two pairs share a task";
    EXPECT_EQ(atA.Take(), (Lines{"enter " + Id(b)}));
    EXPECT_EQ(atB.Take(), (Lines{"enter " + Id(a)}));
    // Events are merged per object pair but manifolds are not: both collider pairs keep their own
    // beside the 30 of the fillers.
    EXPECT_EQ(w.collision.GetFrameCollisions()->size(), 2u + 30u);
    for (int step = 0; step < 3; ++step)
    {
        ASSERT_TRUE(w.Step());
        EXPECT_EQ(atA.Take(), (Lines{"stay " + Id(b)}));
        EXPECT_EQ(atB.Take(), (Lines{"stay " + Id(a)}));
    }
}

// A pair test that throws costs its task's remaining pairs and one line: the step finishes,
// and the end-of-frame refresh still raises its flag.
TEST(CollisionStep, AThrowingPairTestStillFinishesTheStep)
{
    CollisionWorld w;
    auto floor = MakeMesh("FloorCol", Floor(2, 0));
    GameObject* broken = w.Place("broken", Vec3(0, 0, 0));
    w.AddMesh(broken, *floor);
    w.AddBox(broken, Vec3(1, 1, 1));
    GameObject* ball = w.Place("ball", Vec3(0, 0.5f, 0));
    w.AddSphere(ball, 1);
    // Delivered while the parent is still valid, so the proxies are in place before the hierarchy
    // is broken.
    w.systemEvents.Update();
    // A parent id past the transform pool: every walk up the hierarchy throws.
    json record = TransformOf(broken).Serialize();
    record["Parent"] = 999;
    TransformOf(broken).DeserializeAsync(record, nullptr);
    // Confirms that the broken parent does throw, since otherwise the rest would pass through an
    // ordinary step.
    ASSERT_THROW(TransformOf(broken).GetWorldScale(), std::out_of_range);

    testing::internal::CaptureStdout();
    // The ball overlaps both the mesh and the box, but the few pairs fit in one task and the first
    // throw ends it, so one line is printed. Step must still succeed.
    ASSERT_TRUE(w.Step());
    // Lowered first, so that finding the flag raised at the end proves the refresh raised it
    // despite the exception.
    w.collision.SetDone(false);
    w.collision.ParallelUpdate();
    const std::string out = testing::internal::GetCapturedStdout();
    // The end of each line is the exception's own text, worded by the standard library in use.
    EXPECT_EQ(out, "Collision Error : a pair test failed: invalid vector<T> subscript\n"
                   "Collision Error : the collider refresh stopped: invalid vector<T> subscript\n");
    EXPECT_TRUE(w.collision.IfDone());
    // The parent is cleared again so that nothing walking the hierarchy during teardown throws.
    record["Parent"] = nullptr;
    TransformOf(broken).DeserializeAsync(record, nullptr);
}

TEST(CollisionStep, DisabledObjectsArePassedOver)
{
    CollisionWorld w;
    auto [a, b] = TouchingBalls(w);
    a->SetIfEnabled(false);
    b->SetIfEnabled(false);
    ContactLog atA(a), atB(b);
    ASSERT_TRUE(w.Step());
    // The pair is still listed: enabled state is not looked at when candidates are gathered, only
    // later, before events and manifolds are made.
    EXPECT_EQ(w.collision.GetCollisionPairs().mResults.size(), 1u);
    EXPECT_TRUE(atA.lines.empty());
    EXPECT_TRUE(atB.lines.empty());
    EXPECT_EQ(w.collision.GetFrameCollisions()->size(), 0u);
}

// An object's own colliders overlap each other, but it never touches itself.
TEST(CollisionStep, AnObjectsOwnCollidersNeverMeet)
{
    CollisionWorld w;
    GameObject* o = w.Place("o", Vec3(0, 0, 0));
    w.AddSphere(o, 1);
    w.AddBox(o, Vec3(2, 2, 2));
    w.Add<Rigidbody>(o);
    ContactLog log(o);
    ASSERT_TRUE(w.Step());
    // The sphere and the box do form a candidate pair. It is dropped afterwards because both
    // belong to one object, so neither an event nor a manifold follows.
    EXPECT_EQ(w.collision.GetCollisionPairs().mResults.size(), 1u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(w.collision.GetFrameCollisions()->size(), 0u);
}
