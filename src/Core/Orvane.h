#pragma once

#include "Core/EngineSetup.h"
#include "Core/EngineState.h"
#include "Core/FrameRateController.h"
#include "Core/GameStateManager.h"
#include "Core/Profiler.h"
#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/Input.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Task/AsyncOperation.h"
#include "System/Task/SyncPoint.h"
#include "System/Task/TaskScheduler.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

class Window;

namespace OrvaneEngine
{
class ActionSystem;
class AudioManager;
class CollisionSystem;
class FSMSystem;
class Graphics;
class ParticleSystem;
class PhysicsSystem;
class ScriptManager;
class System;
class TrailSystem;

// The root object: owns every engine service, creates and wires the systems, runs the frame
// as a chain of events on the system event manager, and tears everything down in order.
// The host constructs it with its window, then calls StartEngine, SetUpEngine, RunEngine
// once per tick and TerminateEngine.
class Orvane : public EngineState
{
public:
    // The title the window gets and the save folder is named after.
    static inline const std::string kGameTitle = "Molvy Trask!";

    // The game program builds its save folder and reads its configuration here.
    explicit Orvane(Window* window);
    // Terminates an engine the host left running, so no worker or loader outlives it.
    ~Orvane() override;
    Orvane(const Orvane&) = delete;
    Orvane& operator=(const Orvane&) = delete;

    // False when no native window exists after the creation attempt, and when the call is
    // refused (the engine was already started or terminated).
    bool StartEngine(bool console);
    // Each step out of order (set up before start, twice, a tick before set-up or after
    // termination, a played tick before MakeFactories) is refused with one line and changes
    // nothing.
    void SetUpEngine();
    void TerminateEngine();

    // The library: one host tick, a played frame or the editor view while stopped or paused.
    // The game program: the message loop, until the window closes or the game quits.
    void RunEngine();
    void StartGame();
    void PauseGame() { m_gamePaused = !m_gamePaused; }
    void StopGame();
    bool IfGameRunning() const override { return m_gameRunning; }
    bool IfGamePaused() const { return m_gamePaused; }
    void EndUpdateLoop();
    void Pause();
    void Unpause();
    void CleanSystem();

    // Configuration and per-system settings files.
    void SaveConfig(EngineSetup const& setup);
    void SaveConfigExported();
    json& GetConfigData() { return m_config; }
    // False while no configuration has been read.
    bool GetFullScreen() const;
    void SetResolution(short width, short height);
    void SerializeSystems() const;
    void SaveSystemExpored();
    void DeserializeSystem();

    // Real only in the game program; the library's are empty.
    void Quit();
    void SetFullScreen(bool fullScreen);
    void SetIfLoadLevelAysnc(bool value);
    bool IfLoadLevelAsync() const { return m_asyncLevelLoad; }
    bool IfSwapPending() const { return m_swapPending; }
    // The game program quits as a script's terminate does after this many frames; 0 plays on.
    void SetFrameLimit(unsigned frames) { m_frameLimit = frames; }
    unsigned GetFramesPlayed() const { return m_framesPlayed; }
    // For a host that plays the game program a few frames at a time, as the in-process tests
    // do: RunEngine also returns after this many frames, and the next call goes on. 0 (the
    // program's) runs until the game ends. Set before SetUpEngine.
    void SetFramesPerRun(unsigned frames) { m_framesPerRun = frames; }

    // The first system whose dynamic type is exactly T.
    template <typename T>
    T* GetSystem() const
    {
        for (System* system : m_systems)
            if (typeid(*system) == typeid(T))
                return static_cast<T*>(system);
        return nullptr;
    }
    std::vector<System*>& GetSystems() { return m_systems; }

    GameStateManager& GetGSM() { return m_gsm; }
    GameStateManager& GetGameStateManager() { return m_gsm; }
    FrameRateController& GetFRC() { return m_frc; }
    FrameRateController& GetFrameRateController() { return m_frc; }
    Graphics*& GetGraphics() { return m_graphics; }
    Input& GetInput() { return m_input; }
    GameObjectFactory& GetGameObjectFactory() { return m_factory; }
    EventManager& GetSystemEventManager() { return m_systemEventManager; }
    EventManager& GetTransformEventManager() { return m_transformEventManager; }
    ResourceManager& GetResourceManager() { return m_resourceManager; }
    TaskScheduler& GetScheduler() { return m_scheduler; }
    Profiler& GetProfiler() { return m_profiler; }
    AsyncOperation& GetLevelAsyncOperation() { return m_levelAsyncOperation; }
    Window* GetWindow() { return m_window; }
    std::string const& GetSaveFolder() const { return m_saveFolder; }
    // The editor view's sleep tasks queued or running.
    unsigned GetEditorSleepCount() const { return m_editorSleeps.load(); }

    // Frame chain and loading handlers, registered by SetUpEngine.
    void HandleStartSyncEvent(StartSyncEvent*);
    void HandlePhysicsSyncEvent(PhysicsSyncEvent*);
    void HandleGameSyncEvent(GameSyncEvent*);
    void HandleEventSyncEvent(EventSyncEvent*);
    void HandleSyncResourceEvent(SyncResourceEvent*);
    void HandleReSyncResourceEvent(ReSyncResourceEvent*);
    void HandleAsyncGameObjectLoadedEvent(AsyncGameObjectLoadedEvent*);
    void HandleAsyncSwapBuffersEvent(AsyncSwapBuffersEvent*);
    void HandleProceedAsyncEvent(ProceedAsyncEvent*);
    void HandleWindowCloseEvent(WindowCloseEvent*);
    void HandleWindowQuitEvent(WindowQuitEvent*) {}
    // The game program's; the library's do nothing.
    void HandleFinishInitialLoadingEvent(FinishInitialLoadingEvent*);
    void HandleWindowLoseFocusEvent(WindowLoseFocusEvent*);
    void HandleWindowGainFocusEvent(WindowGainFocusEvent*);
    // Registered only by the game program.
    void HandleToLoadEvent(ToLoadEvent* event);
    void HandleToLoadAsyncEvent(ToLoadAsyncEvent* event);

private:
    enum class Stage
    {
        Constructed,
        Started,
        SetUp,
        Terminated
    };

    // One line naming what call came out of order and why; false to return.
    static bool Refuse(const char* call, const char* why);
    // False, after its line, when a tick cannot run now.
    bool CanTick() const;
    void RegisterHandlers();
    void RunLibraryTick();
    void RunGameLoop();
    // The game program's end of a frame.
    void EndGameFrame();
    // Posts a pending resource re-sync; false when none was pending.
    bool QueueResourceSync();
    // The editor view's stand-in for frame pacing: occupies a worker for a while.
    void EditorSleep(float milliseconds);
    // The per-system settings document written into folder.
    void WriteSystems(const std::string& folder) const;
    void WriteConfig(std::string const& folder, json const& document) const;
    // Writes a settings or configuration file into folder, creating the folder's last part.
    bool WriteDataFile(std::string const& folder, std::string const& file, json const& document,
                       std::string& error) const;
    // Before a file that failed to read is first written over, it is copied to "<path>.bad".
    bool KeepUnreadFile(std::string const& path, std::string& error) const;

    // Creates a system into its cached pointer and appends it to the walk order.
    template <typename T>
    void CreateSystem(T*& cached);
    void CreateSaveFolders();
    // The game program's configuration: the player's copy, else the shipped one, else
    // the defaults.
    void LoadConfigFile();
    json MakeSystemsDocument() const;
    // Spins until the end-of-frame garbage collection and collision refresh have finished.
    void WaitForFrameTasks();
    // The transform queue, then the system queue (re-entrantly inside the chain), timed.
    void DeliverQueues();
    float ScaledDeltaTime() const { return m_frc.GetFixedDeltaTime() * m_frc.GetTimeScale(); }

    std::string m_saveFolder;
    json m_config;
    Window* m_window;
    TaskScheduler m_scheduler;
    Input m_input;
    GameStateManager m_gsm;
    FrameRateController m_frc;
    EventListener m_listener;
    std::vector<System*> m_systems;
    Graphics* m_graphics = nullptr;
    CollisionSystem* m_collision = nullptr;
    PhysicsSystem* m_physics = nullptr;
    ActionSystem* m_action = nullptr;
    ScriptManager* m_scriptManager = nullptr;
    ParticleSystem* m_particles = nullptr;
    TrailSystem* m_trails = nullptr;
    AudioManager* m_audio = nullptr;
    FSMSystem* m_fsm = nullptr;
    GameObjectFactory m_factory;
    EventManager m_systemEventManager;
    EventManager m_transformEventManager;
    ResourceManager m_resourceManager;
    SyncPoint m_startSync;
    SyncPoint m_physicsSync;
    SyncPoint m_gameSync;
    AsyncOperation m_levelAsyncOperation;
    bool m_asyncLevelLoad = false;
    bool m_swapPending = false;
    bool m_gameRunning = false;
    bool m_gamePaused = false;
    bool m_frameDone = false;
    // The game program's last delivery after a close: no frame starts any more.
    bool m_ending = false;
    bool m_loopStarted = false;
    // A frame started and not yet ended: one that an exception left is started again.
    bool m_frameOpen = false;
    unsigned m_frameLimit = 0;
    unsigned m_framesPlayed = 0;
    unsigned m_framesPerRun = 0;
    unsigned m_runFirstFrame = 0;
    // The next frame waits for the host's next call.
    bool m_framesHeld = false;
    Profiler m_profiler;
    bool m_resourceResync = false;
    Stage m_stage = Stage::Constructed;
    std::atomic<unsigned> m_editorSleeps{0};
    // Engine paths of settings files that failed to read and are not yet written over.
    mutable std::set<std::string> m_unreadFiles;
};
}
