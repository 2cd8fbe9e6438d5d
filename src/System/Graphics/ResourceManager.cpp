#include "System/Graphics/ResourceManager.h"

#include "Core/Assert.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Mesh.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"

namespace OrvaneEngine
{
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

void ResourceManager::RequestSync()
{
    if (m_pendingCount.load() != 0)
        return;
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<SyncResourceEvent>();
}

namespace
{
// One reference per wait, taken under the manager's lock.
void Announce(Resource& resource, const std::vector<GameObject*>& waiting)
{
    for (GameObject* object : waiting)
        object->GetEventManager()->QueueEvent<ResourceReadyEvent>(&resource);
}
}

void ResourceManager::WaitForLoadNotification(GameObject* object, const std::string& name)
{
    if (!object)
        return;
    std::shared_ptr<Resource> present;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A resource finished between a caller's look-up and its wait is announced now.
        for (auto& [type, table] : m_resources)
            if (const auto found = table.find(name); found != table.end())
            {
                present = found->second;
                break;
            }
        if (!present)
        {
            m_waiting[name].push_back(object);
            return;
        }
        present->IncrementReferenceCount();
    }
    Announce(*present, {object});
}

void ResourceManager::SynchronizeData()
{
    OE_ASSERT(m_systemEventManager != NULL);
    for (unsigned handled = 0; handled < kBatchSize; ++handled)
    {
        std::shared_ptr<Resource> resource;
        bool inserted = false;
        std::vector<GameObject*> waiting;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_loaded.empty())
                break;
            resource = std::move(m_loaded.front());
            m_loaded.pop_front();
            Resource& loaded = *resource;
            inserted = m_resources[TypeInfo(typeid(loaded))].emplace(loaded.GetName(), resource).second;
            // Taken with the insertion, so that no wait falls between the two.
            if (inserted)
                if (const auto found = m_waiting.find(loaded.GetName()); found != m_waiting.end())
                {
                    waiting = std::move(found->second);
                    m_waiting.erase(found);
                    for (std::size_t i = 0; i < waiting.size(); ++i)
                        loaded.IncrementReferenceCount();
                }
        }
        m_loadCount.fetch_add(1);
        // A duplicate is dropped unfinished.
        if (inserted)
        {
            resource->PostLoad(this);
            Announce(*resource, waiting);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loaded.empty())
        {
            m_systemEventManager->QueueEvent<ReSyncResourceEvent>();
            return;
        }
    }
    if (m_initialLoad)
    {
        m_systemEventManager->QueueEvent<FinishInitialLoadingEvent>();
        m_initialLoad = false;
    }
}

float ResourceManager::GetLoadingPercentage() const
{
    const unsigned toLoad = m_toLoadCount.load();
    if (toLoad == 0)
        return 1.0f;
    return static_cast<float>(m_loadCount.load()) / static_cast<float>(toLoad);
}

bool ResourceManager::IfAllLoaded() const
{
    // A load still running has not reached the to-load count yet: it must hold the level too.
    return m_pendingCount.load() == 0 && GetLoadingPercentage() == 1.0f;
}

void ResourceManager::SetIfInitialLoad(bool flag)
{
    m_initialLoad = flag;
    if (flag)
    {
        m_toLoadCount.exchange(0);
        m_loadCount.exchange(0);
    }
}

void ResourceManager::DestroyResourceManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loaded.clear();
    m_resources.clear();
    m_waiting.clear();
}
}
