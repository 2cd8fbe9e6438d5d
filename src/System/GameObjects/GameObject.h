#pragma once

#include "Core/Json.h"
#include "Core/OEGORef.h"
#include "Core/TypeInfo.h"
#include "System/Event/EventManager.h"

#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace OrvaneEngine
{
class BaseComponentFactory;
class Component;
class GameObjectFactory;
class Transform;

// The entity: identity, name, tag, layer, flags, its own event queue and at most one
// component per type. It lives by value in a slot of the factory's object pool; its
// parent and children are those of its Transform.
//
// The component templates (GetComponent, AddComponent, RemoveComponent) are defined in
// "System/GameObjects/GameObjectFactory.h", which callers include.
class GameObject
{
public:
    static constexpr unsigned kNoId = 0xFFFFFFFF;
    using ComponentMap = std::unordered_map<TypeInfo, Component*, TypeInfoHasher>;
    // The factory's type map (GameObjectFactory::TypeMap).
    using FactoryMap = std::unordered_map<TypeInfo, BaseComponentFactory*, TypeInfoHasher>;

    explicit GameObject(GameObjectFactory* factory = nullptr) : m_factory(factory) {}
    // Every field but the event manager, which is a fresh, empty one: queued events and
    // listeners belong to one object.
    GameObject(const GameObject& other);
    // Leaves the target's layer id, archetype link, archetype-linked flag, unique id and
    // event manager as they were.
    GameObject& operator=(const GameObject& other);

    // Alive, enabled and serializable, named "GameObject", tag 0, layer 1, with a new
    // Transform from AddComponent (the Transform factory must exist).
    void Initialize(unsigned id);

    unsigned GetID() const { return m_id; }
    void SetID(unsigned id) { m_id = id; }
    unsigned GetUniqueGameObjectID() const { return m_uniqueId; }
    void SetUniqueGameObjectID(unsigned id) { m_uniqueId = id; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    unsigned GetTagID() const { return m_tagId; }
    void SetTagID(unsigned id) { m_tagId = id; }
    // A name that is not in the factory's tag list changes nothing.
    void SetTag(const std::string& name);
    // "" when no tag has the tag id.
    std::string GetTag();
    unsigned GetLayerID() const { return m_layerId; }
    void SetLayerID(unsigned id) { m_layerId = id; }
    GameObjectFactory* GetGameObjectFactory() const { return m_factory; }
    EventManager* GetEventManager() { return &m_events; }

    bool GetIfAlive() const { return m_alive; }
    void SetIfAlive(bool alive) { m_alive = alive; }
    bool GetIfEnabled() const { return m_enabled; }
    // This object, the plain flag of each of its components, and its whole subtree.
    void SetIfEnabled(bool enabled);
    bool GetState() const { return m_alive && m_enabled; }
    bool GetIfSetToDestroy() const { return m_setToDestroy; }
    bool GetIfDestroyOnLoad() const { return m_destroyOnLoad; }
    void SetIfDestroyOnLoad(bool value) { m_destroyOnLoad = value; }
    bool GetIfSerializable() const { return m_serializable; }
    void SetIfSerializable(bool value) { m_serializable = value; }
    bool GetTransformEdit() const { return m_transformEdit; }
    void SetTransformEdit(bool value) { m_transformEdit = value; }
    bool GetIfArchetypeLinked() const { return m_archetypeLinked; }
    void SetIfArchetypeLinked(bool value) { m_archetypeLinked = value; }
    const std::string& GetArchetypeLink() const { return m_archetypeLink; }
    void SetArchetypeLink(const std::string& link) { m_archetypeLink = link; }

    // Delivers the own queue and, while play is not running, announces a pending
    // transform edit. Skips dead, disabled and marked objects.
    void Update();
    // The same for disabled objects too, announcing the edit whether or not play runs.
    void UpdateSpecial();
    // ComponentDestroyedEvent<GameObject> on the system manager, then marked; the
    // factory's destroy pass does the rest.
    void Destroy();
    void ForceDestroy() { m_setToDestroy = true; }
    // Tears the slot down: listeners and queued events dropped, flags reset, every
    // component destroyed through its factory.
    void DestroyUpdate();
    // The same without the components' destroyed events.
    void ForceDestroyUpdate();
    void ClearEvents() { m_events.ClearEvents(); }

    // Through the Transform; null (or empty) without one.
    GameObject* GetParent();
    GameObject* GetChild(const std::string& name);
    GameObject* GetChild(unsigned index);
    // A direct child first, then each child's family in order.
    GameObject* GetChildFamily(const std::string& name) const;
    std::vector<OEGORef> GetAllChildren() const;

    const ComponentMap& GetComponentList() const { return m_components; }
    template <typename T>
    T* GetComponent() const;
    // Creates a T for this object unless it has one.
    template <typename T>
    void AddComponent();
    // Enters a component a pool loader has filled (unless one of T is entered already)
    // and wires it; returns it.
    template <typename T>
    T* AddComponent(T* component);
    // Enters it alone, without wiring (the loaders run the whole attach step themselves).
    template <typename T>
    void EnterComponent(T* component);
    // Throws OEException NOT_FOUND "Fail to Remove Component" when there is none.
    template <typename T>
        requires(!std::is_same_v<T, Transform>)
    void RemoveComponent();

    void PostDeserialize();
    void PostDeserializeArchetype();

    // The level entry (the object's fields; components are saved by their pools).
    void Serialize(json& entry) const;
    void Deserialize(const json& entry);

    // The archetype document of this object and its subtree.
    void SerializeAsArchetype(json& document, bool runTime) const;
    // Rebuilds the object and its subtree from a document, with creation and destruction
    // events; typeMap is the factory's.
    void DeserializeAsArchetype(const json& document, const FactoryMap& typeMap);
    // The same without events, keeping listeners and existing children.
    void ForceDeserializeAsArchetype(const json& document, const FactoryMap& typeMap);
    json Export() const;
    json ExportRunTime() const;

private:
    template <typename T>
    void Wire(T* component);
    void DestroyComponents(bool withEvents);
    // Every component back to its pool through its factory; the map ends empty.
    void ReleaseComponents(bool withEvents);
    void ReadArchetype(const json& document, const FactoryMap& typeMap, bool withEvents);
    // Gives every descendant's slot back and tears it down, deepest first.
    void DestroyDescendants();
    Transform* OwnTransform() const;
    // The first direct child of transform's object with the name; null when none has it.
    static GameObject* DirectChild(const Transform& transform, const std::string& name);
    // TransformEditEvent for this object on the transform manager, and the flag cleared.
    void AnnounceTransformEdit();

    // What every frame pass reads comes first, so a pass touches one cache line of an
    // object that has nothing to do (the manager's first member is its posted flag).
    unsigned m_id = kNoId;
    bool m_alive = false;
    bool m_enabled = false;
    bool m_serializable = false;
    bool m_setToDestroy = false;
    bool m_transformEdit = false;
    unsigned m_tagId = 0;
    EventManager m_events;
    std::string m_name;
    bool m_destroyOnLoad = true;
    bool m_archetypeLinked = false;
    ComponentMap m_components;
    GameObjectFactory* m_factory;
    unsigned m_layerId = 1;
    std::string m_archetypeLink;
    unsigned m_uniqueId = kNoId;
};
}
