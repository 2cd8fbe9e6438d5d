/*
 * Finishes loaded resources on the main thread and tells the game objects that wait for them. Load
 * tasks push their results into a queue and then request a sync, which posts an event once no load
 * is pending. SynchronizeData drains the queue in batches, and Finish lists each resource in its
 * type's table, runs its second step and notifies the waiters. The system event manager must be
 * set before Initialize, which registers the unload handlers with it.
 */
#include "System/Graphics/ResourceManager.h"

#include "Core/Assert.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"
#include "Components/Mesh.h"

#include <iostream>

namespace OrvaneEngine
{
namespace
{
constexpr std::size_t kInitialBuckets = 8;
}

ResourceManager::ResourceManager() : m_resources(kInitialBuckets)
{
}

void ResourceManager::Initialize()
{
    OE_ASSERT(m_systemEventManager != NULL);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Model>);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Mesh>);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Audio>);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Texture>);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Material>);
    m_listener.Register(m_systemEventManager, this, &ResourceManager::HandleResourceToUnload<Font>);
    SetIfInitialLoad(true);
}

ResourceManager::NameTable& ResourceManager::TableOf(TypeInfo type)
{
    // Looked up first, so that no table is built for a type already known.
    const auto found = m_resources.find(type);
    if (found != m_resources.end())
        return found->second;
    // Two threads may race here: the one that loses gets the winner's table.
    return m_resources.emplace(type, NameTable(kInitialBuckets)).first->second;
}

ResourceManager::NameTable* ResourceManager::FindTable(TypeInfo type)
{
    const auto found = m_resources.find(type);
    return found == m_resources.end() ? nullptr : &found->second;
}

void ResourceManager::Push(ResourceData data)
{
    // Counted before the push: SynchronizeData may pop the entry at once and raise m_loadCount,
    // which would otherwise run ahead of this count.
    m_toLoadCount.fetch_add(1);
    m_loaded.push(std::move(data));
}

void ResourceManager::ReportLoadFailure(const std::string& path, const char* what)
{
    std::cout << "Resource Error : " << path << " : " << what << std::endl;
}

void ResourceManager::RequestSync()
{
    // A load task lowers the count before it queues its request, so requests that run while other
    // loads are pending can return: the last load's own request follows.
    if (m_pendingCount.load() != 0)
        return;
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<SyncResourceEvent>();
}

void ResourceManager::SynchronizeData()
{
    OE_ASSERT(m_systemEventManager != NULL);
    unsigned handled = 0;
    ResourceData data;
    for (;;)
    {
        // Read before the queue: a task pushes before it stops counting as pending, so an
        // empty queue after no pending load means every resource has been taken.
        const bool idle = m_pendingCount.load() == 0;
        // The limit is tested before the pop, so no entry is taken and then lost: 70 queued
        // resources go in passes of 30, 30 and 10.
        if (handled == kBatchSize || !m_loaded.try_pop(data))
        {
            // With exactly 30 entries the queue is empty here and no further pass is asked for.
            // The exchange lowers the flag in one step, so one initial load queues one finish
            // event.
            if (!m_loaded.empty())
                m_systemEventManager->QueueEvent<ReSyncResourceEvent>();
            // A load still running keeps the initial load open: its own sync request ends it.
            else if (idle && m_initialLoad.exchange(false))
                m_systemEventManager->QueueEvent<FinishInitialLoadingEvent>();
            return;
        }
        ++handled;
        // Duplicates and failed loads count too, because Push counted them; otherwise the
        // percentage would stay below one.
        m_loadCount.fetch_add(1);
        Finish(data);
        data = {};
    }
}

void ResourceManager::Finish(const ResourceData& data)
{
    Resource& resource = *data.resource;
    // "a/x.png" and "b/x.png" both give "x.png"; within one type the first to arrive keeps the
    // entry.
    const std::string key = Resource::FileName(resource.GetName());
    // A duplicate (two paths with one file name) is dropped unfinished.
    if (!TableOf(TypeInfo(typeid(resource))).emplace(key, data).second)
        return;
    if (!data.failed)
    {
        try
        {
            // Runs before m_waitMutex is taken, so a PostLoad may call WaitForLoadNotification
            // without locking that mutex twice. If it throws, the resource stays listed and its
            // waiters are still told.
            resource.PostLoad(this);
        }
        catch (const std::exception& e)
        {
            ReportLoadFailure(key, e.what());
        }
        catch (...)
        {
            ReportLoadFailure(key, "unknown exception");
        }
    }
    if (typeid(resource) == typeid(Skybox))
        m_systemEventManager->QueueEvent<SkyboxReadyEvent>(&resource);

    std::lock_guard<std::mutex> lock(m_waitMutex);
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end())
        return;
    for (GameObject* object : waiting->second)
        Announce(data.resource, object);
    // An object listed twice under the name has been sent two events by now, each with its own
    // reference.
    m_waiting.erase(waiting);
}

void ResourceManager::Announce(const std::shared_ptr<Resource>& resource, GameObject* object)
{
    // Taken for the receiver before the event is queued, one per announcement. This count is
    // separate from the shared_ptr's ownership.
    resource->IncrementReferenceCount();
    EventManager* events = object->GetEventManager();
    OE_ASSERT(events != NULL);
    events->QueueEvent<ResourceReadyEvent>(resource);
}

void ResourceManager::WaitForLoadNotification(GameObject* object, std::string name)
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    // Finish lists a resource before it takes this lock: either it is listed here, or
    // Finish will find the object in the waiting list.
    for (auto& [type, table] : m_resources)
    {
        // Callers give a name without a type, so the tables are tried in turn and the first match
        // ends the search.
        const auto found = table.find(name);
        if (found != table.end())
        {
            Announce(found->second.resource, object);
            return;
        }
    }
    m_waiting[name].push_back(object);
}

void ResourceManager::ForgetWaiting(const std::function<bool(const GameObject*)>& leaving)
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    for (auto entry = m_waiting.begin(); entry != m_waiting.end();)
    {
        std::erase_if(entry->second, leaving);
        // Names left without objects go too; erase already returns the next entry, so the loop
        // header must not advance.
        entry = entry->second.empty() ? m_waiting.erase(entry) : std::next(entry);
    }
}

float ResourceManager::GetLoadingPercentage() const
{
    const unsigned toLoad = m_toLoadCount.load();
    // Avoids dividing by zero. Push raises the total, not LoadAsync, so running loads are not in
    // the ratio: 40 pushed and 30 taken give 0.75.
    if (toLoad == 0)
        return 1.0f;
    return static_cast<float>(m_loadCount.load()) / static_cast<float>(toLoad);
}

bool ResourceManager::IfAllLoaded() const
{
    // Not the counters' ratio: zeroed while finished resources still wait, the load count
    // passes the to-load count and the ratio never comes back to one.
    return m_pendingCount.load() == 0 && m_loaded.empty();
}

void ResourceManager::SetIfInitialLoad(bool flag)
{
    m_initialLoad.store(flag);
    if (flag)
    {
        m_toLoadCount.exchange(0);
        m_loadCount.exchange(0);
    }
}

void ResourceManager::ResetReferenceCount()
{
    // Only the counts change: the resources stay loaded, and ForEachReferenced passes them over
    // until they are referenced again.
    for (auto& [type, table] : m_resources)
        for (auto& [name, data] : table)
            data.resource->ResetReferenceCount();
}

void ResourceManager::UnloadAllResource()
{
    // Same order as in HandleResourceToUnload, m_mutex first; taking them the other way round in
    // one place could deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> waitLock(m_waitMutex);
    for (auto& [type, table] : m_resources)
    {
        for (auto& [name, data] : table)
        {
            data.resource->Unload();
            data.resource.reset();
        }
        table.clear();
    }
    m_loaded.clear();
    m_resources.clear();
    m_waiting.clear();
}

void ResourceManager::DestroyResourceManager()
{
    // Unlike UnloadAllResource, this calls no Unload and just lets go of the shared pointers.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::lock_guard<std::mutex> waitLock(m_waitMutex);
    m_loaded.clear();
    m_waiting.clear();
    m_resources.clear();
}

void ResourceManager::DebugResourceManager(std::ostream& out)
{
    for (auto& [type, table] : m_resources)
    {
        const std::string typeName = type.GetTypeName();
        out << "Type: " << typeName << std::endl;
        for (auto& [name, data] : table)
            out << name << ": " << data.resource->GetReferenceCount() << std::endl;
        out << "End of Type: " << typeName << std::endl;
    }
}
}
