#pragma once

#include "Core/TypeInfo.h"
#include "Platform/PooledConcurrentQueue.h"
#include "Platform/ConcurrentUnorderedMap.h"
#include "System/Event/EventListener.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Resource.h"
#include "System/Task/TaskScheduler.h"

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <type_traits>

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
class Skybox;
class Texture;

// One entry of the loaded queue and of the table: the manager's ownership of a resource.
struct ResourceData
{
    std::shared_ptr<Resource> resource;
    // Its first step threw: it is listed and announced like any other, never finished.
    bool failed = false;
};

// Named, reference-counted resources: loaded by tasks on the workers, finished on the main
// thread a batch at a time, announced to the game objects that wait for them by name.
class ResourceManager
{
public:
    static constexpr unsigned kBatchSize = 30;

    ResourceManager();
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
    // Hands over a resource built elsewhere (a model's meshes); ignored when the name is in.
    template <typename T>
    void AddLoadedResource(std::string name, T&& resource);
    void RequestSync();
    template <typename T>
    void HandleResourceToUnload(ResourceToUnloadEvent<T>* event);

    // Main thread: finishes at most kBatchSize loaded resources.
    void SynchronizeData();
    // The object hears of the resource through its own event manager, at once when a
    // resource of that name is already in. Main thread or the level loader's thread.
    void WaitForLoadNotification(GameObject* object, std::string name);
    // Drops the waits of the objects `leaving` picks, before they are freed.
    void ForgetWaiting(const std::function<bool(const GameObject*)>& leaving);

    unsigned GetLoadCount() const { return m_loadCount.load(); }
    unsigned GetToLoadCount() const { return m_toLoadCount.load(); }
    unsigned GetPendingLoadCount() const { return m_pendingCount.load(); }
    float GetLoadingPercentage() const;
    // No load task is still running and every loaded resource has been finished. Main thread.
    bool IfAllLoaded() const;
    bool GetIfInitialLoad() const { return m_initialLoad.load(); }
    void SetIfInitialLoad(bool flag);

    void ResetReferenceCount();
    // Unloads and forgets every resource, the queued ones and the waiting objects too.
    void UnloadAllResource();
    // Forgets everything; shutdown, after the workers stopped running loads.
    void DestroyResourceManager();
    // "Type: <type>", one "<name>: <count>" line per resource, "End of Type: <type>".
    void DebugResourceManager(std::ostream& out);

    // Calls f for every loaded T that holds a reference.
    template <typename T, typename F>
    void ForEachReferenced(F f);

private:
    using NameTable = ConcurrentUnorderedMap<std::string, ResourceData>;
    using TypeTable = ConcurrentUnorderedMap<TypeInfo, NameTable, TypeInfoHasher>;

    // The type's table, made empty on first use.
    NameTable& TableOf(TypeInfo type);
    // Null when no table of that type exists yet; makes none.
    NameTable* FindTable(TypeInfo type);
    void Push(ResourceData data);
    void Finish(const ResourceData& data);
    // Under the waiting lock.
    void Announce(const std::shared_ptr<Resource>& resource, GameObject* object);
    static void ReportLoadFailure(const std::string& path, const char* what);

    // The name a load of path is kept under: a skybox by its folder, the rest by file name.
    template <typename T>
    static std::string KeyOf(const std::string& path);
    // The resource a throwing load leaves behind: empty, under the name it was asked by.
    template <typename T>
    std::shared_ptr<Resource> MakeEmpty(const std::string& path);
    template <typename T>
    std::shared_ptr<Resource> MakeLoaded(const std::string& path);

    TaskScheduler* m_scheduler = nullptr;
    EventManager* m_systemEventManager = nullptr;
    AudioManager* m_audio = nullptr;
    Graphics* m_graphics = nullptr;
    EventListener m_listener;

    // LoadAsync, AddLoadedResource and everything that erases from the table.
    std::mutex m_mutex;
    TypeTable m_resources;
    PooledConcurrentQueue<ResourceData> m_loaded;
    std::atomic<unsigned> m_pendingCount{0};
    std::atomic<unsigned> m_loadCount{0};
    std::atomic<unsigned> m_toLoadCount{0};
    std::atomic<bool> m_initialLoad{false};
    // The level loader's thread waits too; taken after m_mutex where both are needed.
    std::mutex m_waitMutex;
    std::map<std::string, std::deque<GameObject*>> m_waiting;
};

// The key a skybox is stored by, which its folder path gives (defined with Skybox).
std::string SkyboxNameFromPath(const std::string& path);

template <typename T>
T* ResourceManager::GetResource(const std::string& name)
{
    NameTable* table = FindTable(TypeInfo(typeid(T)));
    if (table == nullptr)
        return nullptr;
    const auto found = table->find(name);
    if (found == table->end())
        return nullptr;
    found->second.resource->IncrementReferenceCount();
    return static_cast<T*>(found->second.resource.get());
}

template <typename T>
void ResourceManager::LoadAsync(const std::string& path)
{
    OE_ASSERT(m_scheduler != nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TableOf(TypeInfo(typeid(T))).count(KeyOf<T>(path)))
        return;
    m_pendingCount.fetch_add(1);
    m_scheduler->AddTask(this, &ResourceManager::LoadTask<T>, path);
}

template <typename T>
std::string ResourceManager::KeyOf(const std::string& path)
{
    if constexpr (std::is_same_v<T, Skybox>)
        return SkyboxNameFromPath(path);
    else
        return Resource::FileName(path);
}

template <typename T>
std::shared_ptr<Resource> ResourceManager::MakeLoaded(const std::string& path)
{
    if constexpr (std::is_same_v<T, Model>)
    {
        auto model = std::make_shared<T>(path);
        model->SetResourceManagerPtr(this);
        model->Load(path);
        return model;
    }
    else if constexpr (std::is_same_v<T, Audio>)
        return std::make_shared<T>(path, m_audio);
    else if constexpr (std::is_same_v<T, Material>)
        return std::make_shared<T>(path, m_graphics);
    else
    {
        auto resource = std::make_shared<T>(path);
        resource->Load(path);
        return resource;
    }
}

template <typename T>
std::shared_ptr<Resource> ResourceManager::MakeEmpty(const std::string& path)
{
    if constexpr (std::is_default_constructible_v<T>)
    {
        try
        {
            auto resource = std::make_shared<T>();
            if constexpr (std::is_same_v<T, Skybox>)
                resource->SetName(SkyboxNameFromPath(path));
            else
                resource->SetName(Resource::FileName(path));
            if constexpr (std::is_same_v<T, Audio>)
                resource->m_manager = m_audio; // its sources forget it when it goes
            return resource;
        }
        catch (...)
        {
        }
    }
    return nullptr;
}

template <typename T>
void ResourceManager::LoadTask(std::string path)
{
    ResourceData data;
    try
    {
        data.resource = MakeLoaded<T>(path);
    }
    catch (const std::exception& e)
    {
        ReportLoadFailure(path, e.what());
        data = {MakeEmpty<T>(path), true};
    }
    catch (...)
    {
        ReportLoadFailure(path, "unknown exception");
        data = {MakeEmpty<T>(path), true};
    }
    // Counted before the pending load goes, so that nobody sees both counts settled early.
    if (data.resource)
        Push(std::move(data));
    m_pendingCount.fetch_sub(1);
    m_scheduler->AddTask(this, &ResourceManager::RequestSync);
}

template <typename T>
void ResourceManager::AddLoadedResource(std::string name, T&& resource)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (TableOf(TypeInfo(typeid(T))).count(name))
        return;
    Push({std::make_shared<std::decay_t<T>>(std::move(resource)), false});
    if (m_scheduler != nullptr)
        m_scheduler->AddTask(this, &ResourceManager::RequestSync);
}

template <typename T>
void ResourceManager::HandleResourceToUnload(ResourceToUnloadEvent<T>* event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> waitLock(m_waitMutex);
    NameTable& table = TableOf(TypeInfo(typeid(T)));
    const auto found = table.find(event->m_name);
    if (found == table.end())
        return;
    // Kept alive past the erase, so that Unload runs on a listed resource.
    const std::shared_ptr<Resource> resource = found->second.resource;
    resource->Unload();
    table.unsafe_erase(found);
}

template <typename T, typename F>
void ResourceManager::ForEachReferenced(F f)
{
    NameTable* table = FindTable(TypeInfo(typeid(T)));
    if (table == nullptr)
        return;
    for (auto& [name, data] : *table)
        if (data.resource->GetReferenceCount() > 0)
            f(static_cast<T&>(*data.resource));
}
}
