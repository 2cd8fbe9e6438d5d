#pragma once

#include "Core/Json.h"
#include "System/GameObjects/GFactory.h"

#include <map>
#include <memory>
#include <string>

class Window;

namespace OrvaneEngine
{
class ActionSystem;
class AudioManager;
class CollisionSystem;
class EventManager;
class FSMSystem;
class Graphics;
class Orvane;
class ParticleSystem;
class ResourceManager;
class ScriptManager;

// Owns the game-object pool; the rest of the factory comes with the game-object work.
class GameObjectFactory
{
public:
    static constexpr unsigned kPageSize = 64;

    GameObjectFactory();
    ~GameObjectFactory();
    GameObjectFactory(const GameObjectFactory&) = delete;
    GameObjectFactory& operator=(const GameObjectFactory&) = delete;

    GFactory& GetGameObjectPool() { return m_gameObjects; }

    // Borrowed; the root sets them at start-up.
    void SetSystemEventManager(EventManager* manager) { m_systemEventManager = manager; }
    EventManager* GetSystemEventManager() const { return m_systemEventManager; }
    void SetTransformEventManager(EventManager* manager) { m_transformEventManager = manager; }
    EventManager* GetTransformEventManager() const { return m_transformEventManager; }
    void SetScriptManager(ScriptManager* scripts) { m_scriptManager = scripts; }
    void SetAudioManager(AudioManager* audio) { m_audioManager = audio; }
    void SetResourceManager(ResourceManager* resources) { m_resourceManager = resources; }
    void SetGraphics(Graphics* graphics) { m_graphics = graphics; }
    void SetFSMSystem(FSMSystem* fsm) { m_fsmSystem = fsm; }
    void SetCoreEngine(Orvane* root) { m_coreEngine = root; }
    Orvane* GetCoreEngine() const { return m_coreEngine; }
    void SetCollisionSystem(CollisionSystem* collision) { m_collisionSystem = collision; }
    void SetActionSystem(ActionSystem* actions) { m_actionSystem = actions; }
    void SetParticleSystem(ParticleSystem* particles) { m_particleSystem = particles; }

    // The frame's passes and the level sections, as far as the root and the level need
    // them before objects and components live in the pools.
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

    // "Tags" of the per-system settings: tag name to id.
    void SerializeSystem(json& document) const;
    void DeserializeSystem(json const& document);
    std::map<std::string, unsigned> const& GetTags() const { return m_tags; }
    void AddTag(std::string const& name);

    // Reloads "Archetypes\": file name without extension to document.
    void RefreshArchetypeList(Window* window);
    std::map<std::string, json> const& GetArchetypes() const;

private:
    static void CheckSection(json const& section);

    GFactory m_gameObjects;
    EventManager* m_systemEventManager = nullptr;
    EventManager* m_transformEventManager = nullptr;
    ScriptManager* m_scriptManager = nullptr;
    AudioManager* m_audioManager = nullptr;
    ResourceManager* m_resourceManager = nullptr;
    Graphics* m_graphics = nullptr;
    FSMSystem* m_fsmSystem = nullptr;
    Orvane* m_coreEngine = nullptr;
    CollisionSystem* m_collisionSystem = nullptr;
    ActionSystem* m_actionSystem = nullptr;
    ParticleSystem* m_particleSystem = nullptr;

    std::map<std::string, unsigned> m_tags{{"Default", 0}};
    std::unique_ptr<std::map<std::string, json>> m_archetypes;
    bool m_asyncLoaded = false;
};
}
