#pragma once

#include "System/Event/Event.h"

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
