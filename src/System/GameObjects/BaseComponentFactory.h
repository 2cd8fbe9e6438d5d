#pragma once

#include "Core/Json.h"
#include "Core/TypeInfo.h"

#include <string>

namespace OrvaneEngine
{
class Component;
class GameObject;
class GameObjectFactory;
class GFactory;

// The key of a type's record in level and archetype files: the class name without its
// namespace ("Transform").
inline std::string ComponentTypeKey(const TypeInfo& type)
{
    const std::string name = type.GetTypeName();
    const auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// What the game-object factory does with the components of a type without knowing it.
class BaseComponentFactory
{
public:
    virtual ~BaseComponentFactory() = default;

    // Stores the owner and gives the current pool one fresh page; the components dropped
    // with the old pages are not Destroy()ed.
    virtual void Init(GameObjectFactory* owner) = 0;
    // Destroy() on every live component of the current pool, then drops its pages.
    virtual void Clear() = 0;

    // The type's component record in a level: the current pool's keys and one "Data_<n>"
    // entry per live component.
    virtual void Serialize(json& record) = 0;
    // Rebuilds the current pool from a record (synchronous load) and attaches every
    // component to its owner in the current object pool. An entry whose component cannot
    // read its own settings loads as a freshly added component, with one line naming
    // source (the document, for messages), the entry and the fault.
    virtual void Deserialize(const json& record, const std::string& source) = 0;
    // The same into the second pool, owners taken from objects; runs on the loader thread.
    virtual void DeserializeAsync(const json& record, GFactory& objects, const std::string& source) = 0;
    virtual void PostDeserialize() = 0;
    // Exchanges the current and the second pool; no component moves.
    virtual void Swap() = 0;
    // One fresh page in the second pool, for a load that has no record of this type.
    virtual void InitSecondPool() = 0;
    // The archetype loader's wiring of a component it created; the event-free loader
    // (withEvents false) does not subscribe scripts to resource readiness.
    virtual void AttachFromArchetype(Component& component, bool withEvents) = 0;
    virtual const std::string& GetTypeKey() const = 0;

    virtual void Initialize(unsigned index) = 0;
    // Both do nothing for a slot that is not alive.
    virtual void Destroy(unsigned index) = 0;
    virtual void ForceDestroy(unsigned index) = 0;
    virtual Component* Get(unsigned index) = 0;
    virtual Component* Create(GameObject* owner) = 0;
    virtual Component* ForceCreate(GameObject* owner) = 0;
};
}
