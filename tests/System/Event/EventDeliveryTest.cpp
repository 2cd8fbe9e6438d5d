/*
 * Checks the path of an event from queue to listener. Recorders register handlers with one manager
 * and write to one shared log, events are queued both directly and through a dispatcher, and a
 * single update delivers them. The log then shows the order of events and, within an event, the
 * order of listeners.
 */
#include "System/Event/EventDispatcher.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvaneEngine;

namespace
{
// Records every call as "<name>:<event>" in a shared log.
struct Recorder
{
    std::string name;
    std::vector<std::string>* log;
    EventListener listener;

    void OnStart(StartSyncEvent*) { log->push_back(name + ":start"); }
    void OnPhysics(PhysicsSyncEvent*) { log->push_back(name + ":physics"); }
    void OnGame(GameSyncEvent*) { log->push_back(name + ":game"); }
    void OnEventSync(EventSyncEvent*) { log->push_back(name + ":eventsync"); }
};
}

TEST(EventDelivery, GoesByExactTypeInRegistrationOrder)
{
    // Declared before the recorders, so it is destroyed after their listeners.
    EventManager manager;
    std::vector<std::string> log;
    Recorder a{"a", &log, {}};
    Recorder b{"b", &log, {}};
    b.listener.Register(&manager, &b, &Recorder::OnStart);
    a.listener.Register(&manager, &a, &Recorder::OnStart);
    a.listener.Register(&manager, &a, &Recorder::OnGame);
    b.listener.Register(&manager, &b, &Recorder::OnEventSync);

    manager.QueueEvent<GameSyncEvent>();
    manager.QueueEvent<StartSyncEvent>();
    manager.QueueEvent<PhysicsSyncEvent>(); // nobody listens
    EventDispatcher(&manager).DispatchEvent<EventSyncEvent>();
    manager.Update();

    // Events come out as queued, so game precedes start. Within start, b precedes a because it
    // registered first. The dispatched event comes last, and the physics event leaves no line.
    EXPECT_EQ(log, (std::vector<std::string>{"a:game", "b:start", "a:start", "b:eventsync"}));
}
