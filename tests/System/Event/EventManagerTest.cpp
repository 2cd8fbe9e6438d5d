/*
 * Checks how a manager delivers queued events, above all when handlers change the queue or the
 * listener lists in the middle of a delivery. Tests register probes, queue events, call Update and
 * compare one shared log, so the order of calls across probes counts too. A probe writes its line
 * before its onPing hook runs, which lets a hook read the log to tell which event it is in. InUse
 * on the pointer QueueEvent returned shows whether that event's slot was released. The closing
 * tests cover posting through a dispatcher and the numbering of event types shared by managers.
 */
#include "System/Event/EventDispatcher.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"

#include "Support/EventProbes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// A manager and three probes logging to one log.
struct Scene
{
    // Declared ahead of the probes because members are destroyed in reverse order: the listeners
    // leave the lists while the manager still exists.
    EventManager manager;
    // The probes below store this address, so the log has to be declared before them.
    Lines log;
    Probe a{"a", &log};
    Probe b{"b", &log};
    Probe c{"c", &log};
};

// Tests use the scene's members directly, and each test gets a fresh fixture, so no list, queue or
// log carries over.
class EventManagerTest : public testing::Test, public Scene
{
};
}

TEST_F(EventManagerTest, DeliversByExactTypeInRegistrationOrder)
{
    // b registers before a so that the expected order can come only from registration, not from
    // the names or the order of the members.
    b.listener.Register(&manager, &b, &Probe::Ping);
    a.listener.Register(&manager, &a, &Probe::Ping);
    a.listener.Register(&manager, &a, &Probe::Pong);
    c.listener.Register(&manager, &c, &Probe::Ping);

    manager.QueueEvent<PongEvent>(1);
    manager.QueueEvent<PingEvent>(2);
    manager.QueueEvent<DerivedPingEvent>(); // nobody listens to the derived type
    // Passes a whole event as the constructor argument, so the queued event is built from another
    // PingEvent instead of from an int.
    manager.QueueEvent<PingEvent>(PingEvent(3));
    manager.Update();

    // Events go out in posting order whatever their type, so the pong comes first; within one
    // event the listeners follow as b, a, c.
    EXPECT_EQ(log, (Lines{"a:pong:1", "b:ping:2", "a:ping:2", "c:ping:2", "b:ping:3", "a:ping:3",
                        "c:ping:3"}));
}

TEST_F(EventManagerTest, UnlistenedEventIsReleasedInTheSameUpdate)
{
    PingEvent* event = manager.QueueEvent<PingEvent>(1);
    EXPECT_TRUE(InUse(event));
    manager.Update();
    // The pointer can still be read after the release, since the slot's page stays with the
    // manager.
    EXPECT_FALSE(InUse(event));
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, ListenersAreKnownByExactType)
{
    EXPECT_FALSE(manager.HasListeners<PingEvent>());
    a.listener.Register(&manager, &a, &Probe::Ping);
    EXPECT_TRUE(manager.HasListeners<PingEvent>());
    EXPECT_FALSE(manager.HasListeners<PongEvent>());
    EXPECT_FALSE(manager.HasListeners<DerivedPingEvent>()) << "delivery never goes by base class";
    manager.DeregisterListener(&a.listener);
    EXPECT_FALSE(manager.HasListeners<PingEvent>());
}

TEST_F(EventManagerTest, RegistrationCountDecidesCallsPerEvent)
{
    struct Case
    {
        int registrations;
        int deregistrations;
        int expectedCalls;
    };
    // Each registration adds an entry and each deregistration takes one away: 2 - 1 leaves 1 call.
    // In the last row the second and third deregistrations find no entry, and the count stays at
    // 0.
    for (Case k : {Case{1, 0, 1}, Case{2, 0, 2}, Case{2, 1, 1}, Case{2, 2, 0}, Case{1, 3, 0}})
    {
        EventManager m;
        Lines calls;
        Probe p{"p", &calls};
        for (int i = 0; i < k.registrations; ++i)
            p.listener.Register(&m, &p, &Probe::Ping);
        for (int i = 0; i < k.deregistrations; ++i)
            m.DeregisterListener(&p.listener);
        m.QueueEvent<PingEvent>(0);
        m.Update();
        EXPECT_EQ(static_cast<int>(calls.size()), k.expectedCalls)
            << k.registrations << " registrations, " << k.deregistrations << " deregistrations";
    }
}

TEST_F(EventManagerTest, ListenerWithoutHandlerIsPassedOver)
{
    // Two ways to be listed without a handler: a never had one, b loses its own through Clear.
    // Both stand ahead of c, so the walk has to get past them to log c:ping:1.
    a.listener.RegisterToManager(&manager, typeid(PingEvent));
    b.listener.Register(&manager, &b, &Probe::Ping);
    b.listener.Clear(); // still listed, no handler
    c.listener.Register(&manager, &c, &Probe::Ping);
    manager.QueueEvent<PingEvent>(1);
    manager.Update();
    EXPECT_EQ(log, (Lines{"c:ping:1"}));
}

TEST_F(EventManagerTest, EventsPostedDuringDeliveryGoOutInTheSamePass)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    a.listener.Register(&manager, &a, &Probe::Pong);
    // The pong's value is the log size just after a's own line. Ping 1 posts pong 1 behind ping 2,
    // which is already queued; ping 2 then posts pong 2.
    a.onPing = [&] { manager.QueueEvent<PongEvent>(static_cast<int>(log.size())); };
    manager.QueueEvent<PingEvent>(1);
    manager.QueueEvent<PingEvent>(2);
    manager.Update();
    // Each pong waits behind what was queued ahead of it.
    EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "a:pong:1", "a:pong:2"}));
}

TEST_F(EventManagerTest, ListenerAddedDuringDeliveryWaitsForTheNextEvent)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    a.onPing = [&] {
        // The size is 1 only during ping 1, so b is registered once. It is appended behind a, yet
        // the walk in progress must not run on to it; b starts with ping 2.
        if (log.size() == 1)
            b.listener.Register(&manager, &b, &Probe::Ping);
    };
    manager.QueueEvent<PingEvent>(1);
    manager.QueueEvent<PingEvent>(2);
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "b:ping:2"}));
}

TEST_F(EventManagerTest, ReentrantUpdateDeliversEverythingThenOuterWalkGoesOn)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Pong);
    bool first = true;
    a.onPing = [&] {
        if (!first)
            return;
        // Set before the nested Update, because that call delivers ping 2 to this same hook, which
        // would otherwise post and nest again.
        first = false;
        manager.QueueEvent<PongEvent>(9);
        manager.Update();
        log.push_back("inner done");
    };
    manager.QueueEvent<PingEvent>(1);
    manager.QueueEvent<PingEvent>(2);
    manager.Update();
    // The nested call empties the queue, ping 2 and then pong 9, while ping 1 has reached only a.
    // Once it returns, the outer walk resumes with b, so b sees ping 1 last.
    EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "b:ping:2", "b:pong:9", "inner done", "b:ping:1"}));
}

TEST_F(EventManagerTest, DeregistrationDuringDeliveryTakesEffectAtOnce)
{
    // Each row: what a's handler does to b or c, and who gets the event.
    struct Case
    {
        const char* name;
        std::function<void(Scene&)> action;
        Lines expected;
    };
    std::vector<Case> cases = {
        {"deregister a later listener", [](Scene& t) { t.manager.DeregisterListener(&t.c.listener); },
         {"a:ping:1", "b:ping:1"}},
        {"clear a later listener's handlers", [](Scene& t) { t.b.listener.Clear(); },
         {"a:ping:1", "c:ping:1"}},
        {"deregister from the manager", [](Scene& t) { t.b.listener.DeregisterFromManager(); },
         {"a:ping:1", "c:ping:1"}},
    };
    for (Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Every row gets its own manager, probes and log; the fixture's members stay unused here.
        Scene t;
        t.a.listener.Register(&t.manager, &t.a, &Probe::Ping);
        t.b.listener.Register(&t.manager, &t.b, &Probe::Ping);
        t.c.listener.Register(&t.manager, &t.c, &Probe::Ping);
        // a is first in the list, so the action runs before the walk reaches b or c, and its
        // effect must show within the same event.
        t.a.onPing = [&] { k.action(t); };
        t.manager.QueueEvent<PingEvent>(1);
        t.manager.Update();
        EXPECT_EQ(t.log, k.expected);
    }
}

// An entry removed at or before the walk's position moves the listeners after it down one
// place: none of them may miss the event.
TEST_F(EventManagerTest, RemovalDuringDeliveryNeverSkipsTheNextListener)
{
    struct Case
    {
        const char* name;
        // Probes by name, registered for PingEvent in this order; b's handler acts on ping 1.
        std::vector<const char*> order;
        std::function<void(Scene&)> action;
        Lines expected;
    };
    // In the first row b sits at place 1 and removes itself, so c drops from 2 to 1; a walk that
    // simply went on to place 2 would miss c for ping 1. In the third row the list a, b, a, c
    // loses its first entry and becomes b, a, c. The walk, standing on b, moves from 1 to 0 and
    // goes on with a and c.
    std::vector<Case> cases = {
        {"deregister itself", {"a", "b", "c"},
         [](Scene& t) { t.manager.DeregisterListener(&t.b.listener); },
         {"a:ping:1", "b:ping:1", "c:ping:1", "a:ping:2", "c:ping:2"}},
        {"deregister an earlier listener", {"a", "b", "c"},
         [](Scene& t) { t.manager.DeregisterListener(&t.a.listener); },
         {"a:ping:1", "b:ping:1", "c:ping:1", "b:ping:2", "c:ping:2"}},
        {"deregister the first of two entries", {"a", "b", "a", "c"},
         [](Scene& t) { t.manager.DeregisterListener(&t.a.listener); },
         {"a:ping:1", "b:ping:1", "a:ping:1", "c:ping:1", "b:ping:2", "a:ping:2", "c:ping:2"}},
    };
    for (Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Scene t;
        for (const char* name : k.order)
        {
            Probe& p = name[0] == 'a' ? t.a : name[0] == 'b' ? t.b : t.c;
            // A name that occurs twice in the order registers the same probe twice, which gives it
            // two entries and two calls per ping.
            p.listener.Register(&t.manager, &p, &Probe::Ping);
        }
        t.b.onPing = [&] {
            // The last line is b's own, so this holds during ping 1 alone. Ping 2 then shows the
            // list as the action left it.
            if (t.log.back() == "b:ping:1")
                k.action(t);
        };
        t.manager.QueueEvent<PingEvent>(1);
        t.manager.QueueEvent<PingEvent>(2);
        t.manager.Update();
        EXPECT_EQ(t.log, k.expected);
    }
}

TEST_F(EventManagerTest, EarlierListenerDestroyedDuringDeliveryLeavesTheRestCalled)
{
    auto doomed = std::make_unique<Probe>("d", &log);
    doomed->listener.Register(&manager, doomed.get(), &Probe::Ping);
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Ping);
    // d is entry 0 and has already been called when a destroys it from entry 1. b moves from 2 to
    // 1 and must still get the ping.
    a.onPing = [&] { doomed.reset(); };
    manager.QueueEvent<PingEvent>(1);
    manager.Update();
    EXPECT_EQ(log, (Lines{"d:ping:1", "a:ping:1", "b:ping:1"}));
}

// A removal inside a re-entered Update moves the outer walk over the same list too.
TEST_F(EventManagerTest, RemovalInsideAReentrantUpdateMovesTheOuterWalk)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Ping);
    c.listener.Register(&manager, &c, &Probe::Ping);
    a.onPing = [&] {
        // Only ping 1 nests; when ping 2 arrives here the log already has two lines.
        if (log.size() != 1)
            return;
        manager.QueueEvent<PingEvent>(2);
        manager.Update();
    };
    b.onPing = [&] {
        // True in the inner walk only: when the outer walk later brings ping 1 to b, the last line
        // is b:ping:1 and nothing more is removed.
        if (log.back() == "b:ping:2")
            manager.DeregisterListener(&a.listener);
    };
    manager.QueueEvent<PingEvent>(1);
    manager.Update();
    // When b removes a, the inner walk stands on b at place 1 and the outer one on a at place 0.
    // The list becomes b, c, so the inner walk goes on with c, and the outer one must take b at
    // place 0 next, not c at place 1.
    EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "b:ping:2", "c:ping:2", "b:ping:1", "c:ping:1"}));
}

TEST_F(EventManagerTest, ListenerDestroyedDuringDeliveryIsNotCalled)
{
    auto doomed = std::make_unique<Probe>("d", &log);
    a.listener.Register(&manager, &a, &Probe::Ping);
    doomed->listener.Register(&manager, doomed.get(), &Probe::Ping);
    c.listener.Register(&manager, &c, &Probe::Ping);
    // Here the destroyed listener is still ahead of the walk: its entry has to go at once, or the
    // walk would call into freed memory.
    a.onPing = [&] { doomed.reset(); };
    manager.QueueEvent<PingEvent>(1);
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:1", "c:ping:1"}));
}

TEST_F(EventManagerTest, ClearEventsReleasesWithoutDelivery)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    PingEvent* first = manager.QueueEvent<PingEvent>(1);
    PingEvent* second = manager.QueueEvent<PingEvent>(2);
    // The listener stays registered, so the empty log after Update shows that the queue was
    // emptied, not that nobody was listening.
    manager.ClearEvents();
    EXPECT_FALSE(InUse(first));
    EXPECT_FALSE(InUse(second));
    manager.Update();
    EXPECT_TRUE(log.empty());
}

TEST_F(EventManagerTest, AfterClearListenersLaterEventsReachNobody)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    PingEvent* queued = manager.QueueEvent<PingEvent>(1);
    // Clearing the listeners also empties the queue: ping 1 is released here, without any Update.
    manager.ClearListeners();
    EXPECT_FALSE(InUse(queued));
    manager.QueueEvent<PingEvent>(2);
    manager.Update();
    EXPECT_TRUE(log.empty());
    // The manager stays usable after the clear; a new registration gives one entry and one line
    // for ping 3.
    a.listener.Register(&manager, &a, &Probe::Ping);
    manager.QueueEvent<PingEvent>(3);
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:3"}));
}

// The lists must not be walked after a handler cleared them: the current event stops and
// is released, events queued before the clear are dropped, later ones are delivered.
TEST_F(EventManagerTest, ClearListenersInsideAHandlerStopsTheWalk)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Ping);
    c.listener.Register(&manager, &c, &Probe::Pong);
    PingEvent* current = manager.QueueEvent<PingEvent>(1);
    PongEvent* dropped = manager.QueueEvent<PongEvent>(2);
    a.onPing = [&] {
        // The order matters. The clear drops pong 2, and only then are c and pong 3 added, so both
        // survive it and the same Update still delivers pong 3. b was due to get ping 1 after a
        // but is no longer listed.
        manager.ClearListeners();
        c.listener.Register(&manager, &c, &Probe::Pong);
        manager.QueueEvent<PongEvent>(3);
    };
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:1", "c:pong:3"}));
    EXPECT_FALSE(InUse(current));
    EXPECT_FALSE(InUse(dropped));
}

TEST_F(EventManagerTest, ClearListenersInsideAReentrantUpdateStopsEveryWalk)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Pong);
    c.listener.Register(&manager, &c, &Probe::Ping); // after a: must not see ping 1
    PingEvent* outer = manager.QueueEvent<PingEvent>(1);
    a.onPing = [&] {
        manager.QueueEvent<PongEvent>(2);
        manager.Update();
    };
    struct Clearer
    {
        EventManager* m;
        void Clear(PongEvent*) { m->ClearListeners(); }
    } clearer{&manager};
    EventListener clearing;
    // Listed behind b for pongs, so b logs pong 2 before the lists are cleared.
    clearing.Register(&manager, &clearer, &Clearer::Clear);
    manager.Update();
    // The clear happens two levels down, in the inner walk over pong listeners. The outer walk
    // over ping listeners has to end as well, so c never logs ping 1.
    EXPECT_EQ(log, (Lines{"a:ping:1", "b:pong:2"}));
    EXPECT_FALSE(InUse(outer));
}

TEST_F(EventManagerTest, ThrowingHandlerStillReleasesItsEvent)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Ping);
    a.onPing = [&] {
        // Only ping 1 fails, as the log holds two lines when ping 2 arrives.
        if (log.size() == 1)
            throw std::runtime_error("handler failed");
    };
    PingEvent* failing = manager.QueueEvent<PingEvent>(1);
    manager.QueueEvent<PingEvent>(2);
    EXPECT_THROW(manager.Update(), std::runtime_error);
    // The exception leaves Update, but the event being delivered must give its slot back on the
    // way out.
    EXPECT_FALSE(InUse(failing));
    // b comes after a and misses ping 1 for good: a failed event is not put back in the queue.
    EXPECT_EQ(log, (Lines{"a:ping:1"}));
    // The rest of the queue waits for the next call.
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "b:ping:2"}));
}

TEST_F(EventManagerTest, DispatcherPostsOnItsManager)
{
    a.listener.Register(&manager, &a, &Probe::Ping);
    EventDispatcher dispatcher;
    dispatcher.SetEventManager(&manager);
    EXPECT_EQ(dispatcher.GetEventManager(), &manager);
    // Returns the queued event itself, so its value can be read before Update delivers and
    // releases it.
    PingEvent* event = dispatcher.DispatchEvent<PingEvent>(5);
    EXPECT_EQ(event->value, 5);
    manager.Update();
    EXPECT_EQ(log, (Lines{"a:ping:5"}));
}

TEST(EventDispatcherDeathTest, PostingWithoutAManagerIsFatal)
{
    EventDispatcher dispatcher;
    // The statement runs in a child process, so the abort does not end the test run; the text is a
    // pattern matched against what the child writes to its error output.
    EXPECT_DEATH(dispatcher.DispatchEvent<StartSyncEvent>(), "_eventManager != NULL");
}

// Event types are numbered once for the whole process: managers that meet the types in
// different orders, and a listener registered by type before any post, still deliver by
// exact type.
TEST(EventTypeIndex, SharedByManagersWhateverOrderTheyMeetTypes)
{
    // Local to this test, so no other test in the process can have used the type before.
    struct LateEvent : Event
    {
    };
    struct Counter
    {
        int pings = 0, pongs = 0, late = 0;
        void Ping(PingEvent*) { ++pings; }
        void Pong(PongEvent*) { ++pongs; }
        void Late(LateEvent*) { ++late; }
    };
    EventManager first, second;
    Counter a, b;
    EventListener la, lb;
    // first meets pong before ping, second the other way round. Numbers given out per manager
    // would disagree between the two.
    la.Register(&first, &a, &Counter::Pong);
    la.Register(&first, &a, &Counter::Ping);
    lb.Register(&second, &b, &Counter::Ping);
    lb.Register(&second, &b, &Counter::Pong);
    // Listed for a type nothing has posted or registered a handler for yet.
    lb.RegisterToManager(&second, typeid(LateEvent));
    // Adds a second entry beside the one made by type, and the handler that both entries call.
    lb.Register(&second, &b, &Counter::Late);

    second.QueueEvent<LateEvent>();
    second.QueueEvent<PongEvent>(1);
    first.QueueEvent<PingEvent>(1);
    // Nobody listens to the derived type, so a.pings must stay at 1.
    first.QueueEvent<DerivedPingEvent>();
    second.QueueEvent<PingEvent>(2);
    second.QueueEvent<PingEvent>(3);
    first.Update();
    second.Update();
    EXPECT_EQ(a.pings, 1);
    // a does listen for pongs, but the only pong was posted on second. A count here would mean
    // that types or managers had been mixed up.
    EXPECT_EQ(a.pongs, 0);
    EXPECT_EQ(b.pings, 2);
    EXPECT_EQ(b.pongs, 1);
    // Registered twice for LateEvent (by type and with its handler): called twice.
    EXPECT_EQ(b.late, 2);
}
