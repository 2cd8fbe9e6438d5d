#pragma once

#include "Core/Json.h"
#include "System/Event/EventListener.h"

namespace OrvaneEngine
{
class EventManager;
class GameObjectFactory;
class Profiler;
class ResourceManager;
class TaskScheduler;

// The base of every engine system: the borrowed services the root hands out at start-up,
// the system's own subscriptions, and the operations the root drives every system through.
class System
{
public:
    System() = default;
    // The listener leaves the manager it registered with, so no later event reaches a
    // destroyed system.
    virtual ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    virtual void InitializeSystem() = 0;
    virtual void PostInitializeSystem() {}
    virtual void Update(float dt) = 0;
    virtual void PostUpdate(float) {}
    virtual void TerminateSystem() = 0;

    virtual void SetScheduler(TaskScheduler* scheduler) { m_scheduler = scheduler; }
    virtual TaskScheduler* GetScheduler() { return m_scheduler; }
    virtual void SetGameObjectFactory(GameObjectFactory* factory) { m_factory = factory; }
    virtual void SetSystemEventManager(EventManager* manager) { m_systemEventManager = manager; }
    virtual void SetResouceManager(ResourceManager* resources) { m_resourceManager = resources; }
    virtual ResourceManager* GetResourceManager() { return m_resourceManager; }

    // The whole per-system settings document; each system owns its keys.
    virtual void SerializeSystem(json&) const {}
    virtual void DeserializeSystem(json const&) {}
    virtual void SerializeSystemLevel(json&) const {}
    virtual void DeserializeSystemLevel(json const&) {}

    void SetProfiler(Profiler* profiler) { m_profiler = profiler; }

protected:
    TaskScheduler* m_scheduler = nullptr;
    GameObjectFactory* m_factory = nullptr;
    EventManager* m_systemEventManager = nullptr;
    ResourceManager* m_resourceManager = nullptr;
    EventListener m_listener;
    Profiler* m_profiler = nullptr;
};
}
