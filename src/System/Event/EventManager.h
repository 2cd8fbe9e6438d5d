#pragma once

#include "Core/Assert.h"
#include "Core/TypeInfo.h"
#include "Platform/PooledConcurrentQueue.h"
#include "Platform/ConcurrentUnorderedMap.h"
#include "System/Event/Event.h"
#include "System/Event/EventHolder.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class EventListener;

// A mailbox of events. Any thread posts (QueueEvent, under the mutex); the main thread
// delivers (Update), registers, deregisters and clears, without locks. Delivery goes by the
// event's exact dynamic type, to the listeners of that type in registration order.
class EventManager
{
public:
    EventManager() = default;
    // Pools and the events still queued in them are destroyed, undelivered; the listeners
    // still attached are told, so none is left pointing here.
    virtual ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Appends, with no duplicate check: a listener registered twice is called twice.
    void RegisterListener(TypeInfo type, EventListener* listener);
    // Removes the first occurrence of listener from every list.
    void DeregisterListener(EventListener* listener);

    // Delivers until the queue is empty, events posted meanwhile included. May be called
    // again from a handler of this manager.
    void Update();
    // Releases every queued event undelivered.
    void ClearEvents();
    // Drops every list, stops every walk over them in progress, then ClearEvents().
    void ClearListeners();

    // Posts a T built from args (nothing, its payload, or one T to copy); any thread.
    // The pointer names the queued event; posters never write through it.
    template <typename T, typename... Args>
    T* QueueEvent(Args&&... args);

private:
    friend class EventListener;
    using ReleaseFunction = void (EventManager::*)(Event*, TypeInfo);

    void AddEventToQueue(Event* event) { m_queue.push(event); }
    template <typename T>
    void ReleaseEvent(Event* event, TypeInfo type);
    void Release(Event* event, TypeInfo type);
    void Deliver(Event* event);

    // A listener that was registered here, or names this manager, is attached until one
    // of the two is destroyed.
    void Attach(EventListener* listener);
    // Removes every entry of listener from every list and forgets it.
    void Detach(EventListener* listener);

    // First: an owner's frame pass reads it beside its own flags.
    std::atomic<bool> m_posted{false};
    std::mutex m_mutex;
    std::map<TypeInfo, std::vector<EventListener*>> m_listeners;
    PooledConcurrentQueue<Event*> m_queue;
    // Made by the first post, under the mutex: most game objects never receive an event,
    // and the two tables are most of a manager's size. The main thread reads them only
    // after popping an event, which the queue orders after the post that made them.
    struct Tables
    {
        ConcurrentUnorderedMap<TypeInfo, std::shared_ptr<BaseEventHolder>, TypeInfoHasher> holders;
        ConcurrentUnorderedMap<TypeInfo, ReleaseFunction, TypeInfoHasher> releases;
    };
    std::unique_ptr<Tables> m_tables;

    std::unordered_set<EventListener*> m_attached;
    // Bumped by ClearListeners: a walk that sees it change stops touching its list.
    unsigned m_listenerGeneration = 0;
};

template <typename T, typename... Args>
T* EventManager::QueueEvent(Args&&... args)
{
    static_assert(std::is_base_of_v<Event, T>, "only events can be posted");
    const TypeInfo type(typeid(T));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tables)
    {
        m_tables = std::make_unique<Tables>();
        m_posted.store(true, std::memory_order_release);
    }

    // Delivery reads this map without the lock: the entry goes in once and is never
    // written again.
    if (m_tables->releases.find(type) == m_tables->releases.end())
        m_tables->releases.insert({type, &EventManager::ReleaseEvent<T>});

    auto found = m_tables->holders.find(type);
    if (found == m_tables->holders.end())
        found = m_tables->holders.insert({type, std::make_shared<EventHolder<T>>()}).first;
    auto& holder = static_cast<EventHolder<T>&>(*found->second);

    T* event = holder.Allocate(T(std::forward<Args>(args)...));
    AddEventToQueue(event);
    return event;
}

template <typename T>
void EventManager::ReleaseEvent(Event* event, TypeInfo type)
{
    auto found = m_tables->holders.find(type);
    OE_ASSERT(found != m_tables->holders.end());
    static_cast<EventHolder<T>&>(*found->second).Release(static_cast<T*>(event));
}
}
