#pragma once

#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Task/TaskScheduler.h"

#include <chrono>
#include <thread>

namespace OrvaneTest
{
// A resource manager wired as the engine wires it: a real scheduler with workers, a system
// event manager whose sync events the test delivers on its own thread (the main thread),
// and a renderer whose two shading programs materials pick.
class ResourceHarness
{
public:
    explicit ResourceHarness(unsigned workers = 2)
    {
        manager.SetScheduler(&scheduler);
        manager.SetSystemEventManager(&events);
        graphics.SetResouceManager(&manager);
        manager.SetGraphicsManager(&graphics);
        manager.Initialize();
        listener.Register(&events, this, &ResourceHarness::OnSync);
        listener.Register(&events, this, &ResourceHarness::OnReSync);
        listener.Register(&events, this, &ResourceHarness::OnFinish);
        scheduler.CreateWorkerThreads(workers);
    }
    ~ResourceHarness()
    {
        scheduler.DrainTasks();
        manager.DestroyResourceManager();
        scheduler.DestroyThreads();
    }
    ResourceHarness(const ResourceHarness&) = delete;
    ResourceHarness& operator=(const ResourceHarness&) = delete;

    // Delivers sync events (and runs the re-syncs they ask for) until nothing is pending or
    // queued; false when that takes longer than the limit.
    bool SyncAll(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            events.Update();
            if (reSyncAsked)
            {
                reSyncAsked = false;
                manager.SynchronizeData();
                continue;
            }
            if (manager.IfAllLoaded() && manager.GetPendingLoadCount() == 0 && !reSyncAsked)
            {
                events.Update();
                if (!reSyncAsked && manager.IfAllLoaded())
                    return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Waits for the load tasks without finishing anything.
    bool WaitForTasks(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (manager.GetPendingLoadCount() != 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    OrvaneEngine::TaskScheduler scheduler;
    OrvaneEngine::EventManager events;
    OrvaneEngine::Graphics graphics;
    OrvaneEngine::ResourceManager manager;
    OrvaneEngine::EventListener listener;
    unsigned syncs = 0;
    unsigned reSyncs = 0;
    unsigned finishes = 0;
    bool syncOnEvent = true;
    bool reSyncAsked = false;

private:
    void OnSync(OrvaneEngine::SyncResourceEvent*)
    {
        ++syncs;
        if (syncOnEvent)
            manager.SynchronizeData();
    }
    void OnReSync(OrvaneEngine::ReSyncResourceEvent*)
    {
        ++reSyncs;
        reSyncAsked = true;
    }
    void OnFinish(OrvaneEngine::FinishInitialLoadingEvent*) { ++finishes; }
};
}
