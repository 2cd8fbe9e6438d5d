#pragma once

#include "Core/TypeInfo.h"
#include "System/Event/EventListener.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Resource.h"
#include "System/Task/TaskScheduler.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrvaneEngine
{
class Audio;
class AudioManager;
class EventManager;
class Font;
class GameObject;
class Graphics;
class Material;
class Mesh;
class Model;
class Texture;

// Named, reference-counted resources: loaded by tasks on the workers, finished on the main
// thread a batch at a time. So far the loading path, the counters the level and the frame
// chain wait on, and the announcing to waiting objects; unloading comes with the resources.
class ResourceManager
{
public:
    static constexpr unsigned kBatchSize = 30;

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void SetScheduler(TaskScheduler* scheduler) { m_scheduler = scheduler; }
    void SetSystemEventManager(EventManager* manager) { m_systemEventManager = manager; }
    void SetAudioManager(AudioManager* audio) { m_audio = audio; }
    void SetGraphicsManager(Graphics* graphics) { m_graphics = graphics; }

    // Registers the unload handlers, zeroes the counters and sets the initial-load flag.
    void Initialize();

    // The loaded resource with a new reference, or null.
    template <typename T>
    T* GetResource(const std::string& name);
    // Queues a load task unless a resource of that file name is already in.
    template <typename T>
    void LoadAsync(const std::string& path);
    template <typename T>
    void LoadTask(std::string path);
    void RequestSync();
    template <typename T>
    void HandleResourceToUnload(ResourceToUnloadEvent<T>*)
    {
    }

    // Any thread: the object waits for the resource of that name (once per call). Each wait
    // takes one reference and gets one ResourceReadyEvent on the object's own manager when
    // the resource is finished, at once when it is in already.
    void WaitForLoadNotification(GameObject* object, const std::string& name);

    // Main thread: finishes at most kBatchSize loaded resources and announces each.
    void SynchronizeData();

    unsigned GetLoadCount() const { return m_loadCount.load(); }
    unsigned GetToLoadCount() const { return m_toLoadCount.load(); }
    unsigned GetPendingLoadCount() const { return m_pendingCount.load(); }
    float GetLoadingPercentage() const;
    // No load task is still running and every loaded resource has been finished.
    bool IfAllLoaded() const;
    bool GetIfInitialLoad() const { return m_initialLoad; }
    void SetIfInitialLoad(bool flag);

    // Calls f for every loaded T that holds a reference.
    template <typename T, typename F>
    void ForEachReferenced(F f);

    // Forgets everything; shutdown, after the workers stopped running loads.
    void DestroyResourceManager();

private:
    using Table = std::unordered_map<std::string, std::shared_ptr<Resource>>;

    TaskScheduler* m_scheduler = nullptr;
    EventManager* m_systemEventManager = nullptr;
    AudioManager* m_audio = nullptr;
    Graphics* m_graphics = nullptr;
    EventListener m_listener;

    std::mutex m_mutex; // the tables and the loaded queue
    std::unordered_map<TypeInfo, Table, TypeInfoHasher> m_resources;
    std::deque<std::shared_ptr<Resource>> m_loaded;
    std::unordered_map<std::string, std::vector<GameObject*>> m_waiting;
    std::atomic<unsigned> m_pendingCount{0};
    std::atomic<unsigned> m_loadCount{0};
    std::atomic<unsigned> m_toLoadCount{0};
    bool m_initialLoad = false;
};

template <typename T>
T* ResourceManager::GetResource(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto type = m_resources.find(TypeInfo(typeid(T)));
    if (type == m_resources.end())
        return nullptr;
    const auto found = type->second.find(name);
    if (found == type->second.end())
        return nullptr;
    found->second->IncrementReferenceCount();
    return static_cast<T*>(found->second.get());
}

template <typename T>
void ResourceManager::LoadAsync(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Table& table = m_resources[TypeInfo(typeid(T))];
    if (table.count(Resource::FileName(path)))
        return;
    m_pendingCount.fetch_add(1);
    m_scheduler->AddTask(this, &ResourceManager::LoadTask<T>, path);
}

template <typename T>
void ResourceManager::LoadTask(std::string path)
{
    auto resource = std::make_shared<T>(path);
    resource->Load(path);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loaded.push_back(std::move(resource));
    }
    m_toLoadCount.fetch_add(1);
    m_pendingCount.fetch_sub(1);
    m_scheduler->AddTask(this, &ResourceManager::RequestSync);
}

template <typename T, typename F>
void ResourceManager::ForEachReferenced(F f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto type = m_resources.find(TypeInfo(typeid(T)));
    if (type == m_resources.end())
        return;
    for (auto& [name, resource] : type->second)
        if (resource->GetReferenceCount() > 0)
            f(static_cast<T&>(*resource));
}
}
