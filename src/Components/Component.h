#pragma once

#include <nlohmann/json.hpp>

#include "Core/Json.h"

namespace OrvaneEngine
{
class BaseComponentFactory;
class GameObject;
class GFactory;

// The base of every component type. A component lives by value in a slot of its type's
// pool; its factory sets the slot up when it hands it out and destroys it through
// BaseComponentFactory::Destroy, never directly.
class Component
{
public:
    static constexpr unsigned kNone = 0xFFFFFFFF;

    // Not enabled, not alive, no owner, no id, no factory: a free slot in every walk.
    Component() = default;
    Component(const Component&) = default;
    Component& operator=(const Component&) = default;
    virtual ~Component() = default;

    virtual void Initialize() = 0;
    virtual void Destroy() = 0;
    virtual void ForceInitialize() { Initialize(); }
    // The event-free destroy path.
    virtual void ForceDestroy() { Destroy(); }
    virtual json Serialize() const = 0;
    virtual void Deserialize(const json& record) = 0;
    // Owners are found in the given object pool by the types that need them.
    virtual void DeserializeAsync(const json& record, GFactory* /*objects*/) { Deserialize(record); }
    virtual void PostDeserialize() {}
    virtual void PostDeserializeArchetype() {}
    virtual json SerializeArchetype(bool /*runTime*/) const { return Serialize(); }
    virtual void DeserializeArchetype(const json& record) { Deserialize(record); }

    // Alive, enabled itself, and its owner enabled.
    bool GetIfEnabled() const;
    void SetIfEnabled(bool enabled) { m_enabled = enabled; }
    bool GetIfAlive() const { return m_alive; }
    void SetIfAlive(bool alive) { m_alive = alive; }

    // The owner id only; the pointer stays.
    void SetAttached(unsigned ownerId) { m_ownerId = ownerId; }
    void SetAttached(GameObject* owner);
    unsigned GetAttachedGOID() const { return m_ownerId; }
    GameObject* GetOwner() { return m_owner; }
    const GameObject* GetOwner() const { return m_owner; }

    void SetComponentID(unsigned id) { m_componentId = id; }
    unsigned GetComponentID() const { return m_componentId; }
    unsigned GetID() const { return m_componentId; }
    operator unsigned() const { return m_componentId; }

    void SetFactory(BaseComponentFactory* factory) { m_factory = factory; }
    BaseComponentFactory* GetFactory() const { return m_factory; }

private:
    bool m_enabled = false;
    bool m_alive = false;
    unsigned m_ownerId = kNone;
    unsigned m_componentId = kNone;
    GameObject* m_owner = nullptr;
    BaseComponentFactory* m_factory = nullptr;
};
}
