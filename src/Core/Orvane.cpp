#include "Core/Orvane.h"

#include "Core/BuildKind.h"
#include "Core/OEGORef.h"
#include "Core/UserFolder.h"
#include "Core/Window.h"
#include "Platform/PlatformConsole.h"
#include "Platform/PlatformPath.h"
#include "System/Action/ActionSystem.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/General/FSMSystem.h"
#include "System/General/PhysicsSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/TrailSystem.h"
#include "System/Script/ScriptGlobals.h"
#include "System/Script/ScriptManager.h"

#include <cstdio>
#include <iostream>

namespace OrvaneEngine
{
Orvane::Orvane(Window* window) : m_window(window)
{
    if (!IsGameBuild())
        return;
    // The configuration decides the window's size before the window exists.
    CreateSaveFolders();
    LoadConfigFile();
}

Orvane::~Orvane()
{
    TerminateEngine();
}

bool Orvane::Refuse(const char* call, const char* why)
{
    std::cout << "Engine Error : " << call << " refused: " << why << std::endl;
    return false;
}

template <typename T>
void Orvane::CreateSystem(T*& cached)
{
    cached = new T;
    m_systems.push_back(cached);
}

void Orvane::CreateSaveFolders()
{
    const std::string documents = ChooseUserFolder(GetUserFolderSources()) + "\\Documents\\";
    m_saveFolder = documents + "Games\\" + kGameTitle + "\\";
    // Documents itself may be missing on a fresh account. Creation failures are ignored:
    // the writers into a missing folder report their own.
    for (const std::string& folder : {documents, documents + "Games\\", m_saveFolder, m_saveFolder + "Data\\"})
        PlatformPath::CreateDirectory(folder);
}

bool Orvane::StartEngine(bool console)
{
    if (m_stage == Stage::Terminated)
        return Refuse("StartEngine", "the engine was terminated; construct a new one");
    if (m_stage != Stage::Constructed)
        return Refuse("StartEngine", "StartEngine was already called");

    // Nothing to allocate here: standard output is the console when it is a terminal.
    if (console && PlatformConsole::IsStandardOutputTerminal())
    {
        std::cout << "Engine Starting...\n";
        std::cout.clear();
        std::cerr.clear();
        std::cin.clear();
    }

    if (!m_window->CreateWindowInstance() && m_window->GetHWND() == nullptr)
        return false;

    CreateSaveFolders();

    OEGORef::SetGameObjectFactory(&m_factory);
    m_factory.SetSystemEventManager(&m_systemEventManager);
    m_factory.SetTransformEventManager(&m_transformEventManager);
    m_resourceManager.SetScheduler(&m_scheduler);
    m_resourceManager.SetSystemEventManager(&m_systemEventManager);
    m_resourceManager.Initialize();

    CreateSystem(m_collision);
    CreateSystem(m_physics);
    CreateSystem(m_audio);
    CreateSystem(m_action);
    CreateSystem(m_particles);
    CreateSystem(m_trails);
    CreateSystem(m_scriptManager);
    CreateSystem(m_fsm);
    CreateSystem(m_graphics);

    m_input.InitializeSystem();
    m_physics->SetCollisionSystem(m_collision);
    m_physics->SetGraphics(m_graphics);
    m_collision->SetPhysics(*m_physics);
    m_collision->SetInput(m_input);
    m_graphics->Initialize(*m_window);
    m_factory.SetScriptManager(m_scriptManager);
    m_factory.SetAudioManager(m_audio);
    m_factory.SetResourceManager(&m_resourceManager);
    m_factory.SetGraphicsSystem(m_graphics);
    m_factory.SetFSMSystem(m_fsm);
    m_factory.SetEngineSystem(this);
    m_factory.SetCollisionSystem(m_collision);
    m_factory.SetActionSystem(m_action);
    m_factory.SetParticleSystem(m_particles);
    m_input.SetGameObjectFactory(&m_factory);
    // The game program has no profiler: nothing gets one and no section is made.
    Profiler* profiler = IsGameBuild() ? nullptr : &m_profiler;
    m_input.SetProfiler(profiler);

    for (System* system : m_systems)
    {
        system->SetGameObjectFactory(&m_factory);
        system->SetSystemEventManager(&m_systemEventManager);
        system->SetScheduler(&m_scheduler);
        system->SetResouceManager(&m_resourceManager);
        system->SetProfiler(profiler);
        system->InitializeSystem();
    }

    m_resourceManager.SetAudioManager(m_audio);
    m_resourceManager.SetGraphicsManager(m_graphics);
    m_factory.RefreshArchetypeList(m_window);
    m_audio->SetResouceManager(&m_resourceManager);
    // The game's state machines load their scripts from "Scripts\".
    if (!IsGameBuild())
        m_fsm->SetScriptLibrary(m_scriptManager->GetScriptList());

    DeserializeSystem();

    SetScriptGlobals({this, &m_factory, &m_input, m_graphics, m_collision, m_audio});
    m_action->SetupFunctionLibrary();

    if (!IsGameBuild())
    {
        m_profiler.Register<Orvane>();
        m_profiler.Register<Input>();
        m_profiler.Register<Graphics>();
        m_profiler.Register<ActionSystem>();
        m_profiler.Register<CollisionSystem>();
        m_profiler.Register<ScriptManager>();
        m_profiler.Register<PhysicsSystem>();
        m_profiler.Register<ParticleSystem>();
        m_profiler.Register<TrailSystem>();
        m_profiler.Register<AudioManager>();
        m_profiler.Register<FSMSystem>();
        m_profiler.Register<GameObjectFactory>();
        m_profiler.Register<EventManager>();
    }

    // The frame chain needs at least one worker.
    m_scheduler.CreateWorkerThreads(TaskScheduler::GetDefaultNumOfThreads());
    m_startSync.SetTaskScheduler(&m_scheduler);
    m_physicsSync.SetTaskScheduler(&m_scheduler);
    m_gameSync.SetTaskScheduler(&m_scheduler);
    m_stage = Stage::Started;
    return true;
}

void Orvane::SetUpEngine()
{
    switch (m_stage)
    {
    case Stage::Constructed:
        Refuse("SetUpEngine", "StartEngine has not been called (or returned false)");
        return;
    case Stage::SetUp:
        Refuse("SetUpEngine", "SetUpEngine was already called");
        return;
    case Stage::Terminated:
        Refuse("SetUpEngine", "the engine was terminated");
        return;
    case Stage::Started:
        break;
    }
    m_window->SetWindowTitle(kGameTitle.c_str());

    m_input.ConnectInputToWindow(*m_window);
    m_input.SetScheduler(&m_scheduler);

    m_gsm.SetupGSM(this, &m_resourceManager, &m_factory, &m_input, m_graphics, m_collision, m_scriptManager, m_audio,
                   m_fsm, &m_systems);

    RegisterHandlers();

    m_levelAsyncOperation.Initialize(this);

    if (IsGameBuild())
    {
        // The game's frames follow one another from here, each end posting the next start.
        // A host that plays a few frames at a time starts the first at its first call.
        if (m_framesPerRun == 0)
            m_systemEventManager.QueueEvent<StartSyncEvent>();
        else
            m_framesHeld = true;
    }
    else
    {
        for (const char* folder : {"Archetypes\\", "Scripts\\", "Assets\\", "Assets\\art\\", "Assets\\sound\\",
                                   "Levels\\", "Actions\\"})
            PlatformPath::CreateDirectory(folder);
    }
    m_stage = Stage::SetUp;
}

// In this order; the game adds the two script load requests, which only it acts on.
void Orvane::RegisterHandlers()
{
    const bool game = IsGameBuild();
    EventManager* window = m_window->GetEventManager();
    EventManager* system = &m_systemEventManager;
    m_listener.Register(window, this, &Orvane::HandleWindowQuitEvent);
    m_listener.Register(system, this, &Orvane::HandleSyncResourceEvent);
    m_listener.Register(system, this, &Orvane::HandleReSyncResourceEvent);
    m_listener.Register(system, this, &Orvane::HandleFinishInitialLoadingEvent);
    m_listener.Register(system, this, &Orvane::HandleStartSyncEvent);
    m_listener.Register(system, this, &Orvane::HandlePhysicsSyncEvent);
    m_listener.Register(system, this, &Orvane::HandleGameSyncEvent);
    m_listener.Register(system, this, &Orvane::HandleEventSyncEvent);
    if (game)
        m_listener.Register(system, this, &Orvane::HandleToLoadEvent);
    m_listener.Register(system, this, &Orvane::HandleAsyncGameObjectLoadedEvent);
    if (game)
        m_listener.Register(system, this, &Orvane::HandleToLoadAsyncEvent);
    m_listener.Register(system, this, &Orvane::HandleAsyncSwapBuffersEvent);
    m_listener.Register(system, this, &Orvane::HandleProceedAsyncEvent);
    m_listener.Register(window, this, &Orvane::HandleWindowLoseFocusEvent);
    m_listener.Register(window, this, &Orvane::HandleWindowGainFocusEvent);
    m_listener.Register(window, this, &Orvane::HandleWindowCloseEvent);
}

void Orvane::TerminateEngine()
{
    if (m_stage != Stage::Started && m_stage != Stage::SetUp)
        return;
    m_stage = Stage::Terminated;
    // The game keeps its per-system settings only where a script asks for them.
    // Whatever a settings writer does, every later step still runs.
    try
    {
        if (!IsGameBuild())
            SerializeSystems();
    }
    catch (const std::exception& e)
    {
        std::cout << "Fail to save systems : " << e.what() << std::endl;
    }

    // Nothing may still run what is about to go: the loader first (it may wait for a
    // proceed that will not come), then every queued task, resource loads included.
    m_gsm.GetLevel().StopLoader();
    m_scheduler.DrainTasks();

    m_systemEventManager.ClearEvents();
    m_transformEventManager.ClearEvents();
    m_factory.ClearFactory();
    for (System* system : m_systems)
    {
        system->TerminateSystem();
        delete system;
    }
    m_systems.clear();
    m_graphics = nullptr;
    m_collision = nullptr;
    m_physics = nullptr;
    m_action = nullptr;
    m_scriptManager = nullptr;
    m_particles = nullptr;
    m_trails = nullptr;
    m_audio = nullptr;
    m_fsm = nullptr;
    SetScriptGlobals({});
    m_resourceManager.DestroyResourceManager();
    m_scheduler.DestroyThreads();
}

void Orvane::SetIfLoadLevelAysnc(bool value)
{
    m_asyncLevelLoad = value;
    m_swapPending = false;
}
}
