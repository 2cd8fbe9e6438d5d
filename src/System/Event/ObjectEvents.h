/*
 * Carries notices about components, game objects and parent links as small payloads that are
 * copied into a manager's queue. Component events hold an OERef and the owner's ID, while the
 * GameObject specialisations hold just an OEGORef. The constructors taking a component pointer
 * read both values at once, so the event itself keeps no component address.
 */
#pragma once

#include "Core/OEGORef.h"
#include "System/Event/Event.h"
#include "System/GameObjects/OERef.h"

namespace OrvaneEngine
{
class GameObject;

// A component of type T was created (posted by its factory on the system manager).
template <typename T>
struct ComponentCreatedEvent : Event
{
    OERef<T> m_component;
    unsigned m_ownerID = 0;

    ComponentCreatedEvent() = default;
    ComponentCreatedEvent(OERef<T> component, unsigned ownerID)
        : m_component(component), m_ownerID(ownerID) {}
    // A component always has an owner.
    explicit ComponentCreatedEvent(T* component)
        : m_component(component ? OERef<T>(component->GetComponentID()) : OERef<T>()),
          m_ownerID(component ? component->GetOwner()->GetID() : 0) {}
};

// ComponentFactory::Destroy dispatches this before the component's own Destroy runs and its slot
// is released; ForceDestroy dispatches none.
template <typename T>
struct ComponentDestroyedEvent : Event
{
    OERef<T> m_component;
    unsigned m_ownerID = 0;

    ComponentDestroyedEvent() = default;
    ComponentDestroyedEvent(OERef<T> component, unsigned ownerID)
        : m_component(component), m_ownerID(ownerID) {}
    // Null gives an empty reference and owner 0; otherwise the component must still have its
    // owner, whose ID is read here.
    explicit ComponentDestroyedEvent(T* component)
        : m_component(component ? OERef<T>(component->GetComponentID()) : OERef<T>()),
          m_ownerID(component ? component->GetOwner()->GetID() : 0) {}
};

template <>
struct ComponentCreatedEvent<GameObject> : Event
{
    OEGORef m_gameObject;

    ComponentCreatedEvent() = default;
    explicit ComponentCreatedEvent(OEGORef object) : m_gameObject(object) {}
    explicit ComponentCreatedEvent(GameObject* object) : m_gameObject(object) {}
};

template <>
struct ComponentDestroyedEvent<GameObject> : Event
{
    OEGORef m_gameObject;

    ComponentDestroyedEvent() = default;
    explicit ComponentDestroyedEvent(OEGORef object) : m_gameObject(object) {}
    explicit ComponentDestroyedEvent(GameObject* object) : m_gameObject(object) {}
};

// ComponentFactory::Create dispatches this for the owner, after ComponentCreatedEvent. It holds a
// bare address, which does not keep the object alive while the event waits.
class TransformEditEvent : public Event
{
public:
    GameObject* m_gameObject = nullptr;

    TransformEditEvent() = default;
    explicit TransformEditEvent(GameObject* object) : m_gameObject(object) {}
};

// Never posted: a subscription key only.
class TransformScaleEvent : public Event
{
public:
    GameObject* m_gameObject = nullptr;

    TransformScaleEvent() = default;
    explicit TransformScaleEvent(GameObject* object) : m_gameObject(object) {}
};

struct ParentEvent : Event
{
    unsigned m_parentID = 0;
    unsigned m_childID = 0;

    ParentEvent() = default;
    // Both IDs are plain unsigned values, so swapped arguments would compile: the parent comes
    // first.
    ParentEvent(unsigned parentID, unsigned childID) : m_parentID(parentID), m_childID(childID) {}
};

struct UnParentEvent : Event
{
    unsigned m_parentID = 0;
    unsigned m_childID = 0;

    UnParentEvent() = default;
    UnParentEvent(unsigned parentID, unsigned childID) : m_parentID(parentID), m_childID(childID) {}
};
}
