#pragma once

#include "Core/Json.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace OrvaneEngine
{
class AsyncOperation;
class AudioManager;
class CollisionSystem;
class EventManager;
class FSMSystem;
class GameObject;
class GameObjectFactory;
class GameStateManager;
class Graphics;
class Input;
class GUIObject;
class ParticleEmitter;
class ResourceManager;
class ScriptComponent;
class ScriptManager;
class System;
class TaskScheduler;

// Turns a level document into the running scene and back. Loads are requested by the game
// state manager and performed at the end of a frame, once every requested resource is in.
class Level
{
public:
    // The level with no file: an empty scene.
    static inline const std::string kDefaultName = "Default";

    Level();
    // Releases a loader waiting to hand its level over and joins it.
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void SetupLevel(GameStateManager* gsm, ResourceManager* resources, GameObjectFactory* factory, Input* input,
                    Graphics* graphics, CollisionSystem* collision, ScriptManager* scripts, AudioManager* audio,
                    FSMSystem* fsm, std::vector<System*>* systems);

    // Each only records the request; a new request replaces the waiting one.
    bool LoadLevel(std::string const& name);
    bool LoadLevelAsync(std::string const& name);
    bool RestartLevel();
    void RenameLevel(std::string const& name) { m_currentName = name; }

    std::string const& GetLevelName() const { return m_currentName; }
    std::string const& GetRequestedName() const { return m_requestedName; }
    bool IfLoadRequested() const { return m_loadRequested; }
    bool IfRestartRequested() const { return m_restartRequested; }

    void Initialize();
    void Render();
    // Main thread, end of every frame.
    void UpdateLevelLoad();
    // Main thread: installs the level the loader read into the second buffers.
    void SwapBuffersAndInit();
    void SaveLevel(std::string const& path);
    void SaveLevelExport(std::string const& path);

    // Sets proceed for a loader that waits for it, then joins it. Main thread.
    void StopLoader();
    bool IfLoaderRunning() const { return m_loader.joinable(); }

    EventManager* GetSystemEventManager();
    void Update(float, TaskScheduler const&) {}
    void Free() {}
    void Unload() {}

    // The loader thread's body.
    static void LoadLevelThread(Level* level, std::string path, AsyncOperation* operation);

private:
    struct ResourceNames
    {
        std::set<std::string> fonts, models, materials, audio, textures;
    };

    // Reads and checks a whole level document, before anything changes; false after one
    // line when it cannot be used. Either thread.
    bool ReadDocument(std::string const& path, json& document) const;
    void BuildDefault();
    // The requested level, synchronously.
    void BuildRequested(bool restart);
    // Reads both sections into the live scene and announces the level.
    void DeserializeLevel(json const& document, std::string const& path);
    void FinishLoad(bool startScripts);
    void ReportLoaderFailure();
    // The loader's work: the document read, checked and built into the second buffers.
    // False after one line when it cannot be used; throws what the readers throw.
    bool ReadIntoSecondBuffers(std::string const& path);
    json MakeDocument() const;
    void CollectArchetypeResources(ResourceNames& names);
    // The resources one object's components use, then its children's, recursively.
    static void CollectResources(GameObject* object, ResourceNames& names);
    // The resources a script component's exposed variables hold.
    static void CollectScriptResources(ScriptComponent const& script, ResourceNames& names);
    // The texture and font of a GUI object.
    static void CollectGUIResources(GUIObject const& gui, ResourceNames& names);
    // The main and list textures of an emitter.
    static void CollectEmitterResources(ParticleEmitter const& emitter, ResourceNames& names);

    GameStateManager* m_gsm = nullptr;
    Graphics* m_graphics = nullptr;
    AudioManager* m_audio = nullptr;
    ScriptManager* m_scripts = nullptr;
    std::string m_currentName = kDefaultName;
    GameObjectFactory* m_factory = nullptr;
    ResourceManager* m_resources = nullptr;
    bool m_loadRequested = false;
    bool m_async = false;
    bool m_restartRequested = false;
    std::string m_requestedName = kDefaultName;

    // The loader thread and what it hands over: its "Graphics" section is applied at the
    // swap on the main thread, as it changes the live renderer.
    std::thread m_loader;
    std::unique_ptr<json> m_asyncGraphics;
    std::atomic<bool> m_loaderFailed{false};
    AsyncOperation* m_loaderOperation = nullptr;
};
}
