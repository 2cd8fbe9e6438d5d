#pragma once

#include "System/Event/EventManager.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Task/TaskScheduler.h"

#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <string>

namespace OrvaneTest
{
// A real resource manager whose loads run on one worker; Finish does the main thread's
// part, finishing what has loaded and announcing it to the objects that wait for it.
class ResourceLoader
{
public:
    ResourceLoader()
    {
        scheduler.CreateWorkerThreads(1);
        resources.SetScheduler(&scheduler);
        resources.SetSystemEventManager(&events);
        resources.Initialize();
    }
    ~ResourceLoader()
    {
        scheduler.DrainTasks();
        scheduler.DestroyThreads();
        resources.DestroyResourceManager();
    }
    ResourceLoader(const ResourceLoader&) = delete;
    ResourceLoader& operator=(const ResourceLoader&) = delete;

    template <typename T>
    void Start(const std::string& path)
    {
        resources.LoadAsync<T>(path);
    }
    // Waits for the loads started and finishes every one of them.
    void Finish()
    {
        EXPECT_TRUE(WaitUntil([this] { return resources.GetPendingLoadCount() == 0; }));
        for (int i = 0; i < 100 && !resources.IfAllLoaded(); ++i)
            resources.SynchronizeData();
        events.ClearEvents();
    }
    // A resource loaded and finished; the pointer holds one reference.
    template <typename T>
    T* Load(const std::string& path)
    {
        Start<T>(path);
        Finish();
        return resources.GetResource<T>(OrvaneEngine::Resource::FileName(path));
    }

    OrvaneEngine::TaskScheduler scheduler;
    OrvaneEngine::EventManager events;
    OrvaneEngine::ResourceManager resources;
};
}
