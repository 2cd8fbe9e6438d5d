/*
 * Wires a real GameObjectFactory to two event managers and a fake engine, so tests can create,
 * parent and save objects and check the events that result. EventLog registers its handlers with a
 * manager and turns each delivered event into one line of text. Lines come only when the manager's
 * Update runs, so a test first watches a manager, then acts, then calls Take.
 */
#pragma once

#include "Components/Transform.h"
#include "Core/BuildKind.h"
#include "Core/EngineState.h"
#include "Core/Json.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "Support/Lines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace OrvaneTest
{
// A root stand-in that tells the factory whether play runs.
struct FakeEngine : OrvaneEngine::EngineState
{
    bool running = false;
    bool IfGameRunning() const override { return running; }
};

// A factory wired to its two managers and an engine, as the root wires it, with the
// component factories made (the game program's constructor makes them itself).
struct World
{
    // The factory is given pointers to both managers and the engine. Members are destroyed in
    // reverse order, so declaring these first keeps them alive until the factory is gone.
    OrvaneEngine::EventManager systemEvents;
    OrvaneEngine::EventManager transformEvents;
    FakeEngine engine;
    OrvaneEngine::GameObjectFactory factory;

    World()
    {
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetEngineSystem(&engine);
        if (!OrvaneEngine::IsGameBuild())
            factory.MakeFactories();
    }
    OrvaneEngine::GameObject* Create() { return factory.CreateGameObject(OrvaneEngine::GFactory::kAnyIndex); }
    // A named object, optionally the child of parent.
    OrvaneEngine::GameObject* Make(const std::string& name, OrvaneEngine::GameObject* parent = nullptr)
    {
        OrvaneEngine::GameObject* object = Create();
        object->SetName(name);
        // The link is made between the two Transforms, and the child is passed as a reference
        // built from its component ID, not as a pointer.
        if (parent)
            parent->GetComponent<OrvaneEngine::Transform>()->AddChild(OrvaneEngine::OERef<OrvaneEngine::Transform>(
                object->GetComponent<OrvaneEngine::Transform>()->GetComponentID()));
        return object;
    }
    // The factory's level section as the level writes it.
    std::string Saved()
    {
        OrvaneEngine::json section;
        factory.Serialize(section);
        return section.dump(OrvaneEngine::kJsonIndent);
    }
};

// The same world for a test fixture; the components are destroyed with it.
class FactoryFixture : public ::testing::Test, public World
{
protected:
    // This body runs before the World base is torn down, so the managers and the engine still
    // exist while the components are destroyed.
    ~FactoryFixture() override { factory.ClearFactory(); }
};

// The component is dereferenced unchecked: the object must be non-null and have a Transform.
inline OrvaneEngine::Transform& TransformOf(OrvaneEngine::GameObject* o)
{
    return *o->GetComponent<OrvaneEngine::Transform>();
}
inline OrvaneEngine::OERef<OrvaneEngine::Transform> Ref(OrvaneEngine::GameObject* o)
{
    return OrvaneEngine::OERef<OrvaneEngine::Transform>(TransformOf(o).GetComponentID());
}

// Writes what a manager delivers as short lines, in order.
struct EventLog
{
    Lines lines;
    OrvaneEngine::EventListener listener;

    // Component 5 owned by object 2 gives "created 5 of 2". The type T is not written, so lines of
    // two watched component types look alike.
    template <typename T>
    void OnCreated(OrvaneEngine::ComponentCreatedEvent<T>* e)
    {
        lines.push_back("created " + std::to_string(e->m_component.GetID()) + " of " + std::to_string(e->m_ownerID));
    }
    template <typename T>
    void OnDestroyed(OrvaneEngine::ComponentDestroyedEvent<T>* e)
    {
        lines.push_back("destroyed " + std::to_string(e->m_component.GetID()) + " of " +
                        std::to_string(e->m_ownerID));
    }
    // Events about whole objects carry m_gameObject instead of m_component and an owner, so they
    // need handlers of their own; the word "object" keeps their lines apart.
    void OnObjectCreated(OrvaneEngine::ComponentCreatedEvent<OrvaneEngine::GameObject>* e)
    {
        lines.push_back("object created " + std::to_string(e->m_gameObject.GetID()));
    }
    void OnObjectDestroyed(OrvaneEngine::ComponentDestroyedEvent<OrvaneEngine::GameObject>* e)
    {
        lines.push_back("object destroyed " + std::to_string(e->m_gameObject.GetID()));
    }
    void OnEdit(OrvaneEngine::TransformEditEvent* e)
    {
        lines.push_back("edit " + std::to_string(e->m_gameObject->GetID()));
    }
    // The parent comes first: "parent 3 7" means that 7 was put under 3.
    void OnParent(OrvaneEngine::ParentEvent* e)
    {
        lines.push_back("parent " + std::to_string(e->m_parentID) + " " + std::to_string(e->m_childID));
    }
    void OnUnParent(OrvaneEngine::UnParentEvent* e)
    {
        lines.push_back("unparent " + std::to_string(e->m_parentID) + " " + std::to_string(e->m_childID));
    }

    // Covers a single component type; call it again for each further T.
    template <typename T>
    void WatchComponent(OrvaneEngine::EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnCreated<T>);
        listener.Register(&manager, this, &EventLog::OnDestroyed<T>);
    }
    void WatchObjects(OrvaneEngine::EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnObjectCreated);
        listener.Register(&manager, this, &EventLog::OnObjectDestroyed);
        listener.Register(&manager, this, &EventLog::OnEdit);
    }
    // Edits are registered here as well as in WatchObjects, so they are logged from whichever
    // manager is watched.
    void WatchParenting(OrvaneEngine::EventManager& manager)
    {
        listener.Register(&manager, this, &EventLog::OnParent);
        listener.Register(&manager, this, &EventLog::OnUnParent);
        listener.Register(&manager, this, &EventLog::OnEdit);
    }
    // Delivers and hands back what came, emptying the log.
    Lines Take(OrvaneEngine::EventManager& manager)
    {
        manager.Update();
        // The swap leaves the log empty, so the next Take returns only what is delivered after
        // this one.
        Lines taken;
        taken.swap(lines);
        return taken;
    }
};
}
