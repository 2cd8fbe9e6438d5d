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
    RegisterListener(RegisterTypeIndex(TypeFamily::Event, type.GetTypeInfo()), listener);
}

void EventManager::RegisterListener(unsigned int type, EventListener* listener)
{
    Attach(listener);
    if (type >= m_listeners.size())
        m_listeners.resize(type + 1);
    m_listeners[type].push_back(listener);
}

void EventManager::DeregisterListener(EventListener* listener)
{
    for (std::vector<EventListener*>& list : m_listeners)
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
    QueuedEvent queued;
    while (m_tables->queue.TryPop(queued))
        Deliver(queued);
}

void EventManager::Deliver(const QueuedEvent& queued)
{
    // A throwing handler still gives the slot back before the exception goes on.
    struct ReleaseOnExit
    {
        const QueuedEvent& queued;
        ~ReleaseOnExit() { queued.holder->ReleaseEvent(queued.event); }
    } release{queued};

    const unsigned int type = queued.holder->type;
    if (type >= m_listeners.size())
        return;
    const unsigned generation = m_listenerGeneration;
    // Listeners appended while this event is delivered wait for the next one. The list is
    // found again at every step: a handler may register listeners of new types, or clear.
    const std::size_t count = m_listeners[type].size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::vector<EventListener*>& list = m_listeners[type];
        if (i >= list.size())
            break;
        HandlerFunction* handler = list[i]->FindHandler(type);
        if (!handler)
            continue;
        handler->Execute(queued.event);
        // The lists were cleared from inside the handler: this one is gone.
        if (generation != m_listenerGeneration)
            break;
    }
}

void EventManager::ClearEvents()
{
    if (!m_posted.load(std::memory_order_acquire))
        return;
    QueuedEvent queued;
    while (m_tables->queue.TryPop(queued))
        queued.holder->ReleaseEvent(queued.event);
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
    for (std::vector<EventListener*>& list : m_listeners)
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
    m_attached.erase(listener);
}
}
