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

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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
struct Vec3;

// Owns every game object and, through one component factory per type, every component.
// The system pointers are borrowed and set once at start-up; any may still be null.
class GameObjectFactory
{
public:
    static constexpr unsigned kPageSize = 64;
    using TypeMap = GameObject::FactoryMap;
    using TagList = std::map<std::string, unsigned>;
    using ArchetypeList = std::map<std::string, json>;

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
    // Null for a type without a factory.
    template <typename T>
    Factory<T>* FindComponentPool();
    const TypeMap& GetTypeMap() const { return m_typeMap; }

    // A new live object with its Transform, announced on the system manager and stamped
    // with the next unique id. id: kAnyIndex for the next free index, else a chosen free
    // index; a chosen index that is not free gives null and changes nothing.
    GameObject* CreateGameObject(unsigned id);
    // The slot, alive or not; null past the pool.
    GameObject* GetGameObject(unsigned id);
    // A new live object without the created event and without a unique id.
    GameObject* ForceCreateGameObject();
    // A new object built from an archetype document; its scripts start when play runs.
    // A document that cannot be loaded safely is refused (MalformedLevel) before anything
    // is created.
    GameObject* CreateGameObject(const json& archetype);
    GameObject* CreateGameObjectAtPosition(const json& archetype, const Vec3& position);
    // Init callbacks parent first, post-init callbacks children first.
    void InitializeScript(GameObject* object);
    // Marks the slot with its destroyed event; an index past the pool is ignored.
    void DestroyGameObject(unsigned id);

    // Throws MalformedLevel when a "GameObjectFactory" section cannot be loaded safely;
    // changes nothing. The level asks before it changes anything else.
    void CheckSection(const json& section) const;

    bool CheckIfAlive(unsigned id);
    // Alive objects, enabled or not, in pool order.
    GameObject* GetGameObjectByName(const std::string& name);
    GameObject* GetGameObjectByTag(const std::string& tag);
    std::vector<OEGORef> GetGameObjectsByTag(const std::string& tag);

    // Every pool empty with one page: the empty scene.
    void InitializeFactory();
    // Shutdown: components destroyed, component factories deleted, object pool dropped.
    void ClearFactory();
    // Drops the queued events of every object slot.
    void ClearEvents();

    // Frame passes, main thread. Each pass walks the slots that exist when it starts, so
    // objects created meanwhile (a script spawning on collision) wait for the next pass.
    void Update();
    void UpdateSpecial();
    // Repeats passes until nothing is marked, so whole subtrees go in one call.
    void DestroyUpdate();
    void ForceDestroyUpdate();

    GFactory* GetObjVector() { return &m_gameObjects; }
    GFactory* GetGameObjectVector() { return &m_gameObjects; }
    GFactory& GetGameObjectPool() { return m_gameObjects; }

    // The smallest free id of 0 to 499; a listed name or a full list changes nothing.
    void AddTag(const std::string& name);
    TagList& GetTagList() { return m_tags; }
    // "Default" stays; holders of the removed tag get "Default".
    void RemoveTag(const std::string& name);
    // "Tags" of the settings document.
    void SerializeSystem(json& root) const;
    // A document without a readable "Tags" keeps the current list, with one line saying so.
    void DeserializeSystem(const json& root);

    // The level's "GameObjectFactory" section. Both loaders refuse a malformed section
    // (MalformedLevel) before any pool is changed; source names the document in the lines
    // they print about entries they tolerate.
    void Serialize(json& section);
    void Deserialize(const json& section, const std::string& source = "");
    // Loader thread: fills only the second pools. Throws on failure, and the caller then
    // does not call SwapBuffer.
    void DeserializeAsync(const json& section, const std::string& source = "");
    // Main thread, after DeserializeAsync returned: the second pools become current, then
    // the actions the load left for the main thread run.
    void SwapBuffer();
    void PostDeserialize();
    // Any thread: work that needs the main thread (rendering context, live managers),
    // run by the next SwapBuffer; a failed asynchronous load drops it.
    void PostToMainThread(std::function<void()> action);

    // Archetypes, "Archetypes\<name>.dat".
    GameObject* CreateArchetype(const std::string& name);
    GameObject* CreateArchetypeAtPosition(const std::string& name, const Vec3& position);
    // A file that cannot be read gives one line and is skipped.
    void RefreshArchetypeList(Window* window);
    void SaveArchetype(unsigned id);
    void SaveArchetype(GameObject* object);
    void ImportGameObject(unsigned id, const json& document);
    void ImportGameObject(GameObject* object, const json& document);
    void ForceImportGameObject(GameObject* object, const json& document);
    const ArchetypeList& GetArchetypeList() const { return m_archetypes; }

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

    // The next value of the unique-id counter that every factory and both loaders share.
    static unsigned TakeUniqueId();

private:
    void LoadArchetype(const std::string& name);
    // Destroy passes until one finds nothing marked.
    void DestroyMarked(bool withEvents);
    void InitializeScriptsRecursive(GameObject* object, ScriptManager* manager);
    void ReadObjects(GFactory& pool, const json& section);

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
    ArchetypeList m_archetypes;
    std::mutex m_mainThreadLock;
    std::vector<std::function<void()>> m_mainThreadActions;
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
    Factory<T>* pool = FindComponentPool<T>();
    if (!pool)
        ThrowBadKey();
    return *pool;
}

template <typename T>
Factory<T>* GameObjectFactory::FindComponentPool()
{
    auto found = m_typeMap.find(TypeInfo(typeid(T)));
    return found == m_typeMap.end() ? nullptr : &static_cast<ComponentFactory<T>*>(found->second)->GetPool();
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
    EnterComponent(component);
    Wire(component);
    return component;
}

template <typename T>
void GameObject::EnterComponent(T* component)
{
    m_components.emplace(TypeInfo(typeid(T)), component);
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

#include "System/GameObjects/ComponentPoolPersistence.h"
