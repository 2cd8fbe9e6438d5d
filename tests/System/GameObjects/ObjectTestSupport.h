/*
 * Supplies object tests with a wired-up factory and a log that turns events into text. A test
 * builds a World, lets an EventLog watch one of its managers, acts on the factory, and then calls
 * Take to deliver the events and compare the lines in order. Watching has to come before the
 * delivery, because lines are written by the registered handlers.
 */
#pragma once

#include "Support/FactoryFixture.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <string>
#include <vector>

namespace ObjectTest
{
using namespace OrvaneEngine;

using Testing::FakeEngine;

// The result of GetComponent is dereferenced unchecked, so the object must already have a
// Transform.
inline Transform& TransformOf(GameObject* o) { return *o->GetComponent<Transform>(); }
inline OERef<Transform> Ref(GameObject* o) { return OERef<Transform>(TransformOf(o).GetComponentID()); }

// A factory wired to its two managers and an engine, with the component factories made
// (the game program's constructor makes them itself).
struct World
{
    // The managers and the engine are declared before the factory, which holds on to them by
    // pointer. Members are destroyed in reverse order, so the factory goes first.
    EventManager systemEvents;
    EventManager transformEvents;
    FakeEngine engine;
    GameObjectFactory factory;

    World()
    {
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetEngineSystem(&engine);
        if (!IsGameBuild())
            factory.MakeFactories();
    }
    GameObject* Create() { return factory.CreateGameObject(GFactory::kAnyIndex); }
};

// Writes what a manager delivers as short lines, in order.
struct EventLog
{
    std::vector<std::string> lines;
    // Handlers are registered with the address of this log, so a log must not be copied or moved
    // once it watches a manager.
    EventListener listener;

    // Component lines carry the component's id and then its owner's: "created 3 of 1" is component
    // 3 on object 1.
    template <typename T>
    void OnCreated(ComponentCreatedEvent<T>* e)
    {
        lines.push_back("created " + std::to_string(e->m_component.GetID()) + " of " + std::to_string(e->m_ownerID));
    }
    template <typename T>
    void OnDestroyed(ComponentDestroyedEvent<T>* e)
    {
        lines.push_back("destroyed " + std::to_string(e->m_component.GetID()) + " of " +
                        std::to_string(e->m_ownerID));
    }
    // Events about objects are read through m_gameObject instead of m_component, hence handlers
    // apart from the templates above.
    void OnObjectCreated(ComponentCreatedEvent<GameObject>* e)
    {
        lines.push_back("object created " + std::to_string(e->m_gameObject.GetID()));
    }
    void OnObjectDestroyed(ComponentDestroyedEvent<GameObject>* e)
    {
        lines.push_back("object destroyed " + std::to_string(e->m_gameObject.GetID()));
    }
    void OnEdit(TransformEditEvent* e) { lines.push_back("edit " + std::to_string(e->m_gameObject->GetID())); }
    void OnParent(ParentEvent* e)
    {
        lines.push_back("parent " + std::to_string(e->m_parentID) + " " + std::to_string(e->m_childID));
    }
    void OnUnParent(UnParentEvent* e)
    {
        lines.push_back("unparent " + std::to_string(e->m_parentID) + " " + std::to_string(e->m_childID));
    }

    template <typename T>
    void WatchComponent(EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnCreated<T>);
        listener.Register(&manager, this, &EventLog::OnDestroyed<T>);
    }
    void WatchObjects(EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnObjectCreated);
        listener.Register(&manager, this, &EventLog::OnObjectDestroyed);
        listener.Register(&manager, this, &EventLog::OnEdit);
    }
    // OnEdit is registered here and in WatchObjects, so calling both on one manager registers it
    // twice.
    void WatchParenting(EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnParent);
        listener.Register(&manager, this, &EventLog::OnUnParent);
        listener.Register(&manager, this, &EventLog::OnEdit);
    }
    // Delivers and hands back what came, emptying the log.
    std::vector<std::string> Take(EventManager& manager)
    {
        // Update runs the handlers that fill lines, so it has to precede the swap. The swap then
        // leaves lines empty for the next call.
        manager.Update();
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }
};

using Lines = std::vector<std::string>;
}
