/*
 * Pins down what a listener takes along when it is copied, assigned, deregistered or destroyed.
 * Two things are tested apart: the handlers a listener owns, and the entries for it in a manager's
 * lists. An event is logged only when both are present, so each test changes one, posts pings or
 * pongs, calls Update and reads the log. The lifetime tests then destroy listener and manager in
 * either order and check that neither still refers to the other.
 */
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"

#include "Support/EventProbes.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(EventListener, CopyClonesHandlersButIsListedNowhere)
{
    EventManager manager;
    Lines log;
    Probe a{"a", &log};
    a.listener.Register(&manager, &a, &Probe::Ping);
    {
        EventListener copy(a.listener);
        manager.QueueEvent<PingEvent>(1);
        manager.Update();
        EXPECT_EQ(log, (Lines{"a:ping:1"}));
        // This adds a list entry and no handler; the second a:ping:2 line can come only from the
        // handler cloned by the copy.
        copy.RegisterToManager(&manager, typeid(PingEvent));
        manager.QueueEvent<PingEvent>(2);
        manager.Update();
        // The clone calls the same owner.
        EXPECT_EQ(log, (Lines{"a:ping:1", "a:ping:2", "a:ping:2"}));
    }
    // Destroying the copy took only its own entry.
    manager.QueueEvent<PingEvent>(3);
    manager.Update();
    EXPECT_EQ(log.back(), "a:ping:3");
    // One line for ping 1, two for ping 2 and one for ping 3 make 4. A fifth would mean the copy's
    // entry outlived it.
    EXPECT_EQ(log.size(), 4u);
}

TEST(EventListener, AssignmentKeepsRegistrationsAndRunsTheCopiedHandlers)
{
    EventManager manager;
    Lines log;
    Probe a{"a", &log};
    Probe b{"b", &log};
    a.listener.Register(&manager, &a, &Probe::Ping);
    b.listener.Register(&manager, &b, &Probe::Pong); // gives b a handler for pongs only
    // Takes b out of the pong list but leaves its handler, which the assignment below copies. From
    // here on only a's listener can be called.
    manager.DeregisterListener(&b.listener);

    a.listener = b.listener;
    a.listener = a.listener; // self-assignment keeps the handlers
    manager.QueueEvent<PingEvent>(1);
    manager.Update();
    EXPECT_TRUE(log.empty()); // a's ping handler is gone

    manager.RegisterListener(typeid(PongEvent), &a.listener);
    manager.QueueEvent<PongEvent>(2);
    manager.Update();
    // The copied handler still has b as its owner, so the line carries b's name although a's
    // listener is the one listed.
    EXPECT_EQ(log, (Lines{"b:pong:2"}));
}

TEST(EventListener, DeregisterFromManagerLeavesEarlierManagersAlone)
{
    EventManager first, second, third;
    Lines log;
    Probe p{"p", &log};
    p.listener.Register(&first, &p, &Probe::Ping);
    p.listener.Register(&second, &p, &Probe::Ping);
    // Without an argument the call drops the entry in the manager registered with last, here
    // second, and deletes the handlers.
    p.listener.DeregisterFromManager();

    first.QueueEvent<PingEvent>(1);
    second.QueueEvent<PingEvent>(2);
    first.Update();
    second.Update();
    EXPECT_TRUE(log.empty()); // handlers deleted

    // A new handler shows which lists still hold the listener: the first manager's do.
    p.listener.Register(&third, &p, &Probe::Ping);
    first.QueueEvent<PingEvent>(3);
    second.QueueEvent<PingEvent>(4);
    first.Update();
    second.Update();
    EXPECT_EQ(log, (Lines{"p:ping:3"}));
}

TEST(EventListener, DeregisterFromAGivenManagerKeepsHandlers)
{
    EventManager first, second;
    Lines log;
    Probe p{"p", &log};
    p.listener.Register(&first, &p, &Probe::Ping);
    p.listener.Register(&second, &p, &Probe::Ping);
    p.listener.DeregisterFromManager(&first);
    // A null manager is accepted and removes nothing: ping 2 still arrives through second.
    p.listener.DeregisterFromManager(nullptr);
    first.QueueEvent<PingEvent>(1);
    second.QueueEvent<PingEvent>(2);
    first.Update();
    second.Update();
    EXPECT_EQ(log, (Lines{"p:ping:2"}));
}

TEST(EventListener, HandleEventGoesByExactType)
{
    Lines log;
    Probe p{"p", &log};
    EventManager manager;
    p.listener.Register(&manager, &p, &Probe::Ping);
    PingEvent ping(7);
    DerivedPingEvent derived;
    PongEvent pong(8);
    p.listener.HandleEvent(&ping);
    // The ping handler must not run for a type derived from its own, so only ping 7 is logged.
    p.listener.HandleEvent(&derived);
    p.listener.HandleEvent(&pong);
    EXPECT_EQ(log, (Lines{"p:ping:7"}));
}

// A listener at a reused address shows whether a manager kept an entry for a destroyed one.
TEST(EventListenerLifetime, DestroyedListenerLeavesEveryManager)
{
    EventManager first, second, other;
    Lines log;
    std::optional<Probe> probe;
    probe.emplace("old", &log);
    probe->listener.Register(&first, &*probe, &Probe::Ping);
    // A second entry in the same list: destruction has to remove both, not just the first match.
    probe->listener.Register(&first, &*probe, &Probe::Ping);
    probe->listener.Register(&second, &*probe, &Probe::Ping);
    probe.reset();

    // The optional builds the new probe in the old one's storage. A leftover entry in first or
    // second would then reach a live listener with a ping handler and show up as a log line.
    probe.emplace("new", &log);
    probe->listener.Register(&other, &*probe, &Probe::Ping);
    first.QueueEvent<PingEvent>(1);
    second.QueueEvent<PingEvent>(2);
    first.Update();
    second.Update();
    EXPECT_TRUE(log.empty());
}

TEST(EventListenerLifetime, DestroyedManagerIsForgottenByItsListeners)
{
    Lines log;
    Probe registered{"r", &log};
    Probe named{"n", &log};
    auto manager = std::make_unique<EventManager>();
    registered.listener.Register(manager.get(), &registered, &Probe::Ping);
    named.listener.Register(manager.get(), &named, &Probe::Ping);
    manager->DeregisterListener(&named.listener); // names the manager, in no list
    auto copy = std::make_unique<EventListener>(registered.listener);
    manager.reset();

    // None of these may reach the destroyed manager (the address sanitizer watches).
    copy.reset();
    registered.listener.DeregisterFromManager();
    named.listener.DeregisterFromManager(); // does nothing now: no manager is named

    EventManager next;
    // The listener outlives its manager and can be registered again; one new entry gives one line.
    registered.listener.Register(&next, &registered, &Probe::Ping);
    next.QueueEvent<PingEvent>(1);
    next.Update();
    EXPECT_EQ(log, (Lines{"r:ping:1"}));
}
