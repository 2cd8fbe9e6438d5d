#pragma once

#include "Components/AttachStep.h"
#include "Components/Component.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Json.h"
#include "Core/OEException.h"
#include "Core/OutOfRange.h"
#include "Core/TypeInfo.h"
#include "System/GameObjects/ComponentFactory.h"
#include "System/GameObjects/GFactory.h"
#include "System/GameObjects/OERef.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

class Window;

namespace OrvaneEngine
{
class ActionSystem;
class AudioManager;
class CollisionSystem;
class EngineState;
class EventManager;
class FSMSystem;
class Graphics;
class ParticleSystem;
class ResourceManager;
class ScriptManager;

// Owns every game object and, through one component factory per type, every component.
// The system pointers are borrowed and set once at start-up; any may still be null.
class GameObjectFactory
{
public:
    static constexpr unsigned kPageSize = 64;
    using TypeMap = std::unordered_map<TypeInfo, BaseComponentFactory*, TypeInfoHasher>;
    using TagList = std::map<std::string, unsigned>;

    // Both object pools, the tag "Default" (id 0), and OEGORef::pGOFactory set to this.
    // The game program also makes the component factories here; the library's host calls
    // MakeFactories itself.
    GameObjectFactory();
    // Component factories still held are deleted without their components' Destroy().
    ~GameObjectFactory();
    GameObjectFactory(const GameObjectFactory&) = delete;
    GameObjectFactory& operator=(const GameObjectFactory&) = delete;

    // The 24 component factories, in their fixed order.
    void MakeFactories();
    // Makes T's factory and enters it in the type map; a type that has one keeps it.
    template <typename T>
    ComponentFactory<T>* MakeFactory();
    // Throws OEException NOT_FOUND "<type name> Not Found" for a type without a factory.
    template <typename T>
    ComponentFactory<T>* GetFactory();
    // Throws std::out_of_range "invalid unordered_map<K, T> key" for a type without one.
    template <typename T>
    Factory<T>& GetComponentPool();
    const TypeMap& GetTypeMap() const { return m_typeMap; }

    // A new live object with its Transform, announced on the system manager and stamped
    // with the next unique id. id: kAnyIndex for the next free index, else a chosen free
    // index; a chosen index that is not free gives null and changes nothing.
    GameObject* CreateGameObject(unsigned id);
    // The slot, alive or not; null past the pool.
    GameObject* GetGameObject(unsigned id);

    GFactory* GetObjVector() { return &m_gameObjects; }
    GFactory* GetGameObjectVector() { return &m_gameObjects; }
    GFactory& GetGameObjectPool() { return m_gameObjects; }

    // The smallest free id of 0 to 499; a listed name or a full list changes nothing.
    void AddTag(const std::string& name);
    TagList& GetTagList() { return m_tags; }

    void SetSystemEventManager(EventManager* manager) { m_systemEvents = manager; }
    void SetTransformEventManager(EventManager* manager) { m_transformEvents = manager; }
    void SetScriptManager(ScriptManager* manager) { m_scriptManager = manager; }
    void SetAudioManager(AudioManager* manager) { m_audioManager = manager; }
    void SetGraphicsSystem(Graphics* graphics) { m_graphics = graphics; }
    void SetResourceManager(ResourceManager* manager) { m_resourceManager = manager; }
    void SetFSMSystem(FSMSystem* system) { m_fsmSystem = system; }
    void SetCollisionSystem(CollisionSystem* system) { m_collision = system; }
    void SetActionSystem(ActionSystem* system) { m_actionSystem = system; }
    void SetParticleSystem(ParticleSystem* system) { m_particleSystem = system; }
    void SetEngineSystem(EngineState* engine) { m_engine = engine; }

    EventManager* GetSystemEventManager() const { return m_systemEvents; }
    EventManager* GetTransformEventManager() const { return m_transformEvents; }
    ScriptManager* GetScriptManager() const { return m_scriptManager; }
    AudioManager* GetAudioManager() const { return m_audioManager; }
    Graphics* GetGraphicsSystem() const { return m_graphics; }
    ResourceManager* GetResourceManager() const { return m_resourceManager; }
    FSMSystem* GetFSMSystem() const { return m_fsmSystem; }
    CollisionSystem* GetCollisionSystem() const { return m_collision; }
    ActionSystem* GetActionSystem() const { return m_actionSystem; }
    ParticleSystem* GetParticleSystem() const { return m_particleSystem; }
    EngineState* GetEngine() const { return m_engine; }

    // The game program always runs the game; the library asks the root, and without
    // one play is not running.
    bool IfGameRunning() const;

    // The frame's passes and the level sections, as far as the root and the level need
    // them so far; they grow with the level work.
    void DestroyUpdate() {}
    void Update() {}
    void UpdateSpecial() {}
    void ClearEvents() {}
    void ClearFactory() {}
    // The empty scene of the level "Default".
    void InitializeFactory() { m_asyncLoaded = false; }
    // The "GameObjectFactory" section of a level document; a section that is neither
    // missing (null) nor an object is refused whole with an exception.
    void Serialize(json& section) const;
    void Deserialize(json const& section);
    // Into the second buffers; on the level loader thread.
    void DeserializeAsync(json const& section);
    void ClearAsyncBuffer() { m_asyncLoaded = false; }
    void SwapBuffer() { m_asyncLoaded = false; }
    void PostDeserialize() {}

    // "Tags" of the per-system settings: tag name to id. A missing or malformed "Tags"
    // throws the document's error and keeps the list.
    void SerializeSystem(json& document) const;
    void DeserializeSystem(json const& document);

    // Reloads "Archetypes\": file name without extension to document.
    void RefreshArchetypeList(Window* window);
    std::map<std::string, json> const& GetArchetypes() const { return *m_archetypes; }

private:
    GFactory m_gameObjects;
    GFactory m_secondGameObjects;
    TypeMap m_typeMap;
    TagList m_tags;
    EventManager* m_systemEvents = nullptr;
    EventManager* m_transformEvents = nullptr;
    ScriptManager* m_scriptManager = nullptr;
    AudioManager* m_audioManager = nullptr;
    Graphics* m_graphics = nullptr;
    ResourceManager* m_resourceManager = nullptr;
    FSMSystem* m_fsmSystem = nullptr;
    CollisionSystem* m_collision = nullptr;
    ActionSystem* m_actionSystem = nullptr;
    ParticleSystem* m_particleSystem = nullptr;
    EngineState* m_engine = nullptr;
    std::unique_ptr<std::map<std::string, json>> m_archetypes;
    bool m_asyncLoaded = false;
};

template <typename T>
ComponentFactory<T>* GameObjectFactory::MakeFactory()
{
    OERef<T>::pGOFactory = this;
    // A second call keeps the factory whose components objects already point to.
    auto found = m_typeMap.find(TypeInfo(typeid(T)));
    if (found != m_typeMap.end())
        return static_cast<ComponentFactory<T>*>(found->second);
    auto factory = std::make_unique<ComponentFactory<T>>();
    factory->Init(this);
    m_typeMap.emplace(TypeInfo(typeid(T)), factory.get());
    return factory.release();
}

template <typename T>
ComponentFactory<T>* GameObjectFactory::GetFactory()
{
    const TypeInfo type(typeid(T));
    auto found = m_typeMap.find(type);
    if (found == m_typeMap.end())
        throw OEException(OEException::NOT_FOUND, type.GetTypeName() + " Not Found");
    return static_cast<ComponentFactory<T>*>(found->second);
}

template <typename T>
Factory<T>& GameObjectFactory::GetComponentPool()
{
    auto found = m_typeMap.find(TypeInfo(typeid(T)));
    if (found == m_typeMap.end())
        ThrowBadKey();
    return static_cast<ComponentFactory<T>*>(found->second)->GetPool();
}

// References resolve in the current pool of the factory their type was made by.
template <typename T>
Factory<T>& OERef<T>::GetFactory()
{
    if (!pGOFactory)
        ThrowBadKey();
    return pGOFactory->GetComponentPool<T>();
}

template <typename T>
T* OERef<T>::Get() const
{
    return m_id == kNone ? nullptr : &GetFactory().at(m_id);
}

template <typename T>
T& OERef<T>::GetRef() const
{
    return GetFactory().at(m_id);
}

// The component templates of GameObject live here, beside the factory they go through.
template <typename T>
T* GameObject::GetComponent() const
{
    auto found = m_components.find(TypeInfo(typeid(T)));
    return found == m_components.end() ? nullptr : static_cast<T*>(found->second);
}

template <typename T>
void GameObject::Wire(T* component)
{
    if constexpr (kWiredByAddComponent<T>)
        AttachStep(*m_factory, *component);
}

template <typename T>
void GameObject::AddComponent()
{
    if (GetComponent<T>())
        return;
    OE_ASSERT(m_factory != nullptr);
    T* component = m_factory->GetFactory<T>()->Create(this);
    m_components.emplace(TypeInfo(typeid(T)), component);
    Wire(component);
}

template <typename T>
T* GameObject::AddComponent(T* component)
{
    m_components.emplace(TypeInfo(typeid(T)), component);
    Wire(component);
    return component;
}

template <typename T>
    requires(!std::is_same_v<T, Transform>)
void GameObject::RemoveComponent()
{
    auto found = m_components.find(TypeInfo(typeid(T)));
    if (found == m_components.end())
        throw OEException(OEException::NOT_FOUND, "Fail to Remove Component");
    auto remove = [&] {
        Component* component = found->second;
        component->GetFactory()->Destroy(component->GetComponentID());
        m_components.erase(found);
    };
    // The game program lets a failure of the destroy step through as it is.
    if (IsGameBuild())
        return remove();
    try
    {
        remove();
    }
    catch (...)
    {
        throw OEException(OEException::NOT_FOUND, "Fail to Remove Component");
    }
}
}
