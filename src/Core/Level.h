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

    // The loader thread's body. The game program's is handed a level name, the library's a path.
    static void LoadLevelThread(Level* level, std::string name, AsyncOperation* operation);

    // Where a level of that name is read from: the game program keeps its levels in
    // "Levels\", the library is handed paths.
    static std::string LevelPath(std::string const& name);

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
    void DeserializeLevel(json const& document, std::string const& path, bool restart);
    void FinishLoad(bool startScripts);
    void ReportLoaderFailure();
    // The loader's work: the document read, checked and built into the second buffers.
    // False after one line when it cannot be used; throws what the readers throw.
    bool ReadIntoSecondBuffers(std::string const& path);
    // The game program's loader: whatever happens, its two events come and the swap it asks
    // for either installs the level or keeps the live one.
    void LoadForSwap(std::string const& path, AsyncOperation& operation);
    // Queues what the level's "Resources" lists and every skybox folder. fromLoader: the
    // loader thread's variant, which reports a level without usable lists.
    void PreloadResources(json const& document, bool fromLoader);
    // With no load left to come, a sync still has to announce the end of the initial load.
    void SyncWhenIdle();
    // The live scene goes first, so that no component of it touches a resource after its
    // unload; the renderer waits for its skyboxes again by name.
    void ReleaseResources();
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
    // The game loader could not build its level: the swap keeps the live one.
    std::atomic<bool> m_keepLiveLevel{false};
    AsyncOperation* m_loaderOperation = nullptr;
};
}
