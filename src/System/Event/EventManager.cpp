#include "System/Event/EventManager.h"

#include "System/Event/EventListener.h"

#include <algorithm>

namespace OrvaneEngine
{
EventManager::~EventManager()
{
    for (EventListener* listener : m_attached)
        listener->ManagerDestroyed(this);
}

void EventManager::RegisterListener(TypeInfo type, EventListener* listener)
{
    Attach(listener);
    m_listeners[type].push_back(listener);
}

void EventManager::DeregisterListener(EventListener* listener)
{
    for (auto& [type, list] : m_listeners)
    {
        auto it = std::find(list.begin(), list.end(), listener);
        if (it != list.end())
            list.erase(it);
    }
}

void EventManager::Update()
{
    // Never posted to: leave the queue's cache lines alone (most game objects).
    if (!m_posted.load(std::memory_order_acquire))
        return;
    Event* event = nullptr;
    while (m_queue.try_pop(event))
        Deliver(event);
}

void EventManager::Deliver(Event* event)
{
    const TypeInfo type(typeid(*event));

    // A throwing handler still gives the slot back before the exception goes on.
    struct ReleaseOnUnwind
    {
        EventManager* manager;
        Event* event;
        TypeInfo type;
        bool done = false;
        ~ReleaseOnUnwind()
        {
            if (!done)
                manager->Release(event, type);
        }
    } guard{this, event, type};

    std::vector<EventListener*>& list = m_listeners[type];
    const unsigned generation = m_listenerGeneration;
    // Listeners appended while this event is delivered wait for the next one.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count && i < list.size(); ++i)
    {
        EventListener* listener = list[i];
        if (listener->m_handlers.empty())
            continue;
        auto handler = listener->m_handlers.find(type);
        if (handler == listener->m_handlers.end())
            continue;
        handler->second->Execute(event);
        // The lists were cleared from inside the handler: this one is gone.
        if (generation != m_listenerGeneration)
            break;
    }

    guard.done = true;
    Release(event, type);
}

void EventManager::Release(Event* event, TypeInfo type)
{
    auto found = m_tables->releases.find(type);
    OE_ASSERT(found != m_tables->releases.end());
    (this->*(found->second))(event, type);
}

void EventManager::ClearEvents()
{
    Event* event = nullptr;
    while (m_queue.try_pop(event))
        Release(event, typeid(*event));
}

void EventManager::ClearListeners()
{
    m_listeners.clear();
    ++m_listenerGeneration;
    ClearEvents();
}

void EventManager::Attach(EventListener* listener)
{
    if (m_attached.insert(listener).second)
        listener->m_attached.push_back(this);
}

void EventManager::Detach(EventListener* listener)
{
    for (auto& [type, list] : m_listeners)
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    m_attached.erase(listener);
}
}
