#pragma once

#include "System/Event/Event.h"

#include <memory>
#include <string>
#include <utility>

namespace OrvaneEngine
{
class Resource;

// Finish loaded resources on the main thread.
class SyncResourceEvent : public Event
{
};

// More loaded resources wait than one synchronisation finishes.
class ReSyncResourceEvent : public Event
{
};

class FinishInitialLoadingEvent : public Event
{
};

// Posted on the own manager of each object waiting for the resource, with one reference
// taken for it.
class ResourceReadyEvent : public Event
{
public:
    Resource* m_resource = nullptr;

    ResourceReadyEvent() = default;
    explicit ResourceReadyEvent(Resource* resource) : m_resource(resource) {}
    // The manager's posts: the event may wait in a queue past the resource's unloading.
    explicit ResourceReadyEvent(const std::shared_ptr<Resource>& resource)
        : m_resource(resource.get()), m_alive(resource), m_tracked(true)
    {
    }

    // The resource, or null once the manager has let it go.
    Resource* GetResource() const { return m_tracked && m_alive.expired() ? nullptr : m_resource; }

private:
    std::weak_ptr<Resource> m_alive;
    bool m_tracked = false;
};

class SkyboxReadyEvent : public Event
{
public:
    Resource* m_resource = nullptr;

    SkyboxReadyEvent() = default;
    explicit SkyboxReadyEvent(Resource* resource) : m_resource(resource) {}
};

// Never posted: subscription keys only.
template <typename T>
struct ResourceToUnloadEvent : Event
{
    std::string m_name;

    ResourceToUnloadEvent() = default;
    explicit ResourceToUnloadEvent(std::string name) : m_name(std::move(name)) {}
};

template <typename T>
class ResourceUnloadEvent : public Event
{
public:
    T* m_resource = nullptr;

    ResourceUnloadEvent() = default;
    explicit ResourceUnloadEvent(T* resource) : m_resource(resource) {}
};
}
