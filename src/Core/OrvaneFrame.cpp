// The frame chain, the host's tick and play control.
#include "Core/Orvane.h"

#include "Core/BuildKind.h"
#include "Core/Window.h"

#include "System/Action/ActionSystem.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/General/PhysicsSystem.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/TrailSystem.h"
#include "Core/BuildKind.h"
#include "System/Event/GameEvents.h"
#include "Platform/PlatformSignals.h"
#include "System/Script/ScriptManager.h"

#include <exception>
#include <iostream>
#include <thread>

namespace OrvaneEngine
{
bool Orvane::QueueResourceSync()
{
    if (!m_resourceResync)
        return false;
    m_systemEventManager.QueueEvent<SyncResourceEvent>();
    m_resourceResync = false;
    return true;
}

void Orvane::DeliverQueues()
{
    m_profiler.BeginSection<EventManager>("TransformEvents");
    m_transformEventManager.Update();
    m_profiler.EndSection<EventManager>("TransformEvents");
    m_profiler.BeginSection<EventManager>("SystemEvents");
    m_systemEventManager.Update();
    m_profiler.EndSection<EventManager>("SystemEvents");
}

void Orvane::HandleStartSyncEvent(StartSyncEvent*)
{
    if (m_ending)
        return;
    m_frameOpen = true;
    m_profiler.ResumeSection<Orvane>("");
    m_profiler.BeginSection<GameObjectFactory>("UpdateDestroy");
    m_factory.DestroyUpdate();
    m_profiler.EndSection<GameObjectFactory>("UpdateDestroy");

    m_profiler.EndSection<Orvane>("");
    DeliverQueues();
    m_profiler.ResumeSection<Orvane>("");

    const float dt = ScaledDeltaTime();
    m_gameSync.ClearTasks();
    m_gameSync.SetDoneCount(3);

    m_startSync.ClearTasks();
    m_startSync.AddTask(m_action, &ActionSystem::Update, dt);
    m_startSync.AddTask(m_physics, &PhysicsSystem::Update, dt);

    m_physicsSync.ClearTasks();
    m_physicsSync.SetDoneCount(2);
    m_physicsSync.AddTask(m_particles, &ParticleSystem::Update, dt);
    m_physicsSync.AddTask(m_audio, &AudioManager::Update, dt);
    m_physicsSync.AddTask(m_trails, &TrailSystem::Update, dt);

    m_startSync.Run();
    m_profiler.EndSection<Orvane>("");
}

void Orvane::HandlePhysicsSyncEvent(PhysicsSyncEvent*)
{
    m_physicsSync.IncrementCounter();
    if (!m_physicsSync.Ready())
        return;
    // The renderer reads the transforms that the actions and the physics step move: it
    // refreshes its culling boxes once both are over, not beside them.
    m_graphics->ExpectUpdate();
    m_scheduler.AddTask(m_graphics, &Graphics::Update, ScaledDeltaTime());
    m_physicsSync.Run();
}

void Orvane::HandleGameSyncEvent(GameSyncEvent*)
{
    m_gameSync.IncrementCounter();
    if (!m_gameSync.Ready())
        return;
    // Scripts, handlers and the objects' queues change what the animation tasks read.
    m_graphics->WaitForUpdate();
    m_profiler.ResumeSection<Orvane>("");
    m_gameSync.Run();
    m_scriptManager->Update(ScaledDeltaTime());

    m_profiler.BeginSection<Input>("Update");
    m_input.Update(m_frc.GetFixedDeltaTime());
    m_profiler.EndSection<Input>("Update");
    m_profiler.BeginSection<GameObjectFactory>("Update");
    m_factory.Update();
    m_profiler.EndSection<GameObjectFactory>("Update");

    m_profiler.EndSection<Orvane>("");
    DeliverQueues();

    m_systemEventManager.QueueEvent<EventSyncEvent>();
}

void Orvane::WaitForFrameTasks()
{
    while (!m_scriptManager->IfCollectionDone() || !m_collision->IfDone())
        std::this_thread::yield();
}

void Orvane::HandleEventSyncEvent(EventSyncEvent*)
{
    const bool game = IsGameBuild();
    m_profiler.ResumeSection<Orvane>("");
    // Lowered before queueing, so a flag left raised by the last frame cannot end the wait.
    m_scriptManager->SetCollectionDone(false);
    m_scheduler.AddTask(m_scriptManager, &ScriptManager::CollectGarbage);
    m_collision->SetDone(false);
    m_scheduler.AddTask(m_collision, &CollisionSystem::ParallelUpdate);

    m_graphics->ClearBackground();
    m_graphics->Render();

    // Level loading reads Lua and the collision trees: both tasks must be over first.
    WaitForFrameTasks();
    m_gsm.GetLevel().UpdateLevelLoad();

    if (m_swapPending)
    {
        if (game)
            Unpause();
        else
            m_frc.SetTimeScale(1.0f);
        // Everything queued goes, the game's unpause just posted included: no listener
        // hears of it, although the game runs again.
        m_systemEventManager.ClearEvents();
        m_gsm.GetLevel().SwapBuffersAndInit();
        m_swapPending = false;
    }
    m_profiler.EndSection<Orvane>("");

    if (game)
    {
        EndGameFrame();
        return;
    }
    if (m_gameRunning)
        m_frc.Update();
    m_frameDone = true;
}

void Orvane::EndGameFrame()
{
    m_frameOpen = false;
    m_frc.Update();
    m_window->PostDisplay();
    ++m_framesPlayed;
    if (m_frameLimit != 0 && m_framesPlayed == m_frameLimit)
    {
        std::cout << "Frame limit : " << m_frameLimit << " frames played, the game ends" << std::endl;
        Quit();
    }
    if (m_ending)
        return;
    // A host's call ends between two frames, so nothing of the game runs while it looks.
    if (m_framesPerRun != 0 && m_framesPlayed - m_runFirstFrame >= m_framesPerRun)
        m_framesHeld = true;
    else
        m_systemEventManager.QueueEvent<StartSyncEvent>();
}

void Orvane::HandleSyncResourceEvent(SyncResourceEvent*)
{
    m_resourceManager.SynchronizeData();
}

void Orvane::HandleReSyncResourceEvent(ReSyncResourceEvent*)
{
    if (m_asyncLevelLoad && !m_levelAsyncOperation.IfDone())
    {
        const unsigned requested = m_resourceManager.GetToLoadCount();
        m_levelAsyncOperation.SetProgress(
            requested == 0 ? 1.0f
                           : static_cast<float>(m_resourceManager.GetLoadCount()) / static_cast<float>(requested));
    }
    m_resourceResync = true;
}

void Orvane::HandleAsyncGameObjectLoadedEvent(AsyncGameObjectLoadedEvent*)
{
    if (!m_asyncLevelLoad || m_levelAsyncOperation.IfDone())
        return;
    m_levelAsyncOperation.SetObjectsLoaded(true);
    // The game's load is done once its resources are in too, whichever comes second.
    if (!IsGameBuild() || m_levelAsyncOperation.GetProgress() >= 1.0f)
        m_levelAsyncOperation.SetDone(true);
}

void Orvane::HandleFinishInitialLoadingEvent(FinishInitialLoadingEvent*)
{
    if (!IsGameBuild())
        return;
    if (m_asyncLevelLoad)
    {
        if (m_levelAsyncOperation.IfDone())
            return;
        m_levelAsyncOperation.SetProgress(1.0f);
        if (m_levelAsyncOperation.IfObjectsLoaded())
            m_levelAsyncOperation.SetDone(true);
        return;
    }
    // A level loaded in place starts its scripts only once its resources are in.
    m_transformEventManager.Update();
    Unpause();
    m_scriptManager->StartLevelScripts();
}

void Orvane::HandleToLoadEvent(ToLoadEvent* event)
{
    m_gsm.LoadLevel(event->m_name);
}

void Orvane::HandleToLoadAsyncEvent(ToLoadAsyncEvent* event)
{
    m_gsm.LoadLevelAsync(event->m_name, nullptr);
}

void Orvane::HandleWindowLoseFocusEvent(WindowLoseFocusEvent*)
{
    if (!IsGameBuild())
        return;
    m_input.ToggleInputSystem(false);
    Pause();
}

// The game stays paused until something unpauses it.
void Orvane::HandleWindowGainFocusEvent(WindowGainFocusEvent*)
{
    if (IsGameBuild())
        m_input.ToggleInputSystem(true);
}

void Orvane::HandleAsyncSwapBuffersEvent(AsyncSwapBuffersEvent*)
{
    if (m_asyncLevelLoad)
        m_swapPending = true;
}

void Orvane::HandleProceedAsyncEvent(ProceedAsyncEvent*)
{
    m_levelAsyncOperation.Proceed();
}

void Orvane::HandleWindowCloseEvent(WindowCloseEvent*)
{
    m_systemEventManager.QueueEvent<WindowCloseEvent>();
}

bool Orvane::CanTick() const
{
    switch (m_stage)
    {
    case Stage::Constructed:
        return Refuse("RunEngine", "StartEngine and SetUpEngine have not been called");
    case Stage::Started:
        return Refuse("RunEngine", "SetUpEngine has not been called");
    case Stage::Terminated:
        return Refuse("RunEngine", "the engine was terminated");
    case Stage::SetUp:
        break;
    }
    return true;
}

void Orvane::EditorSleep(float milliseconds)
{
    m_frc.SleepThread(milliseconds);
    m_editorSleeps.fetch_sub(1);
}

void Orvane::RunEngine()
{
    if (!CanTick())
        return;
    if (IsGameBuild())
        RunGameLoop();
    else
        RunLibraryTick();
}

void Orvane::RunGameLoop()
{
    if (!m_loopStarted)
    {
        m_loopStarted = true;
        m_gsm.GetLevel().UpdateLevelLoad();
    }
    // The frame held back when the last call used up its frames, or one an exception broke
    // off: a host that goes on plays a new one.
    if (m_framesHeld || (m_frameOpen && !m_ending))
    {
        m_framesHeld = false;
        m_frameOpen = false;
        m_systemEventManager.QueueEvent<StartSyncEvent>();
    }
    m_runFirstFrame = m_framesPlayed;
    for (;;)
    {
        if (m_framesHeld)
            return;
        // A signal only raises a flag: it closes the window here, as the user would.
        if (PlatformSignals::TakeCloseSignal())
            m_window->RequestClose();
        if (!m_window->DispatchMessages())
        {
            // The scripts hear of the close the window queue just passed on; no frame
            // starts any more.
            m_ending = true;
            m_systemEventManager.Update();
            return;
        }
        if (!m_gsm.RunGSM())
            return;
        QueueResourceSync();
        m_systemEventManager.Update();
    }
}

void Orvane::RunLibraryTick()
{
    if (m_gameRunning && !m_gamePaused)
    {
        // After a quit request no frame starts, so none is left half run.
        if (m_gsm.GetNextGameState() == GStates::Quit)
            return;
        // The first level would fail deep inside the load without them.
        if (m_factory.GetTypeMap().empty())
        {
            Refuse("RunEngine", "a played frame needs GameObjectFactory::MakeFactories() first");
            return;
        }
        m_systemEventManager.QueueEvent<StartSyncEvent>();
        m_profiler.BeginSection<Orvane>("");
        m_profiler.EndSection<Orvane>("");
        m_frameDone = false;
        m_scriptManager->TakeScriptError();
        while (!m_frameDone)
        {
            // A quit asked for during the frame still lets this frame finish.
            const bool deliver = m_gsm.RunGSM() ? m_gsm.RunLevel(m_frc.GetFixedDeltaTime(), m_scheduler) : true;
            if (!deliver)
                continue;
            QueueResourceSync();
            m_systemEventManager.Update();
        }
        m_frameDone = false;
        // The host hears of the frame's first script error once the frame is whole.
        if (std::exception_ptr error = m_scriptManager->TakeScriptError())
            std::rethrow_exception(error);
        return;
    }

    if (!QueueResourceSync())
    {
        // Topped up, not added per tick: a host that ticks unpaced would otherwise queue
        // them by the million and leave shutdown minutes of sleeping to drain.
        const unsigned wanted = m_scheduler.GetNumOfThreads() / 2;
        while (m_editorSleeps.load() < wanted)
        {
            m_editorSleeps.fetch_add(1);
            m_scheduler.AddTask(this, &Orvane::EditorSleep, 16.6f);
        }
    }
    m_graphics->EditorUpdate(ScaledDeltaTime());
    m_graphics->ClearBackground();
    m_collision->ParallelUpdate();
    m_graphics->Render();
}

void Orvane::StartGame()
{
    // Starting play resets every game state, so a load not yet handed to the level goes.
    if (m_gsm.IfLoadRequested())
        std::cout << "StartGame : the load of " << m_gsm.GetLevelName()
                  << " asked for before StartGame is dropped; ask for it after StartGame" << std::endl;
    m_gameRunning = true;
    m_gsm.Initialize(GStates::Running);
}

void Orvane::StopGame()
{
    m_gameRunning = false;
    m_gamePaused = false;
    m_systemEventManager.ClearEvents();
    m_audio->StopAll();
    m_transformEventManager.ClearEvents();
    m_input.SetMouseWrap(false);
    m_input.DisplayCursor(true);
    m_input.SnapCursor(false);
    m_frc.SetTimeScale(1.0f);
}

void Orvane::EndUpdateLoop()
{
    m_factory.DestroyUpdate();
    m_factory.Update();
    m_systemEventManager.Update();
    m_transformEventManager.Update();
    m_frc.Update();
    m_gsm.GetLevel().UpdateLevelLoad();
}

void Orvane::Pause()
{
    m_frc.SetTimeScale(0.0f);
    m_systemEventManager.QueueEvent<PauseEvent>();
}

void Orvane::Unpause()
{
    m_frc.SetTimeScale(1.0f);
    m_systemEventManager.QueueEvent<UnpauseEvent>();
}

void Orvane::CleanSystem()
{
    m_factory.ClearEvents();
    m_scriptManager->CleanEnvironments();
    m_systemEventManager.ClearEvents();
    m_transformEventManager.ClearEvents();
}
}
