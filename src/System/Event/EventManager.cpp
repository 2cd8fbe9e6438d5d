/*
 * Keeps one list of listeners per event type index and delivers queued events to them. Update pops
 * nodes one by one, and Deliver walks the list for the node's type, recording its position in a
 * Walk on the stack. Erasing an entry adjusts the walks over that list, so handlers may register,
 * deregister, clear or call Update again in mid-delivery. Attached listeners are remembered apart
 * from the lists, so the destructor can tell each of them once.
 */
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
    for (unsigned int type = 0; type < m_listeners.size(); ++type)
    {
        const std::vector<EventListener*>& list = m_listeners[type];
        auto it = std::find(list.begin(), list.end(), listener);
        if (it != list.end())
            EraseEntry(type, static_cast<std::size_t>(it - list.begin()));
    }
}

void EventManager::EraseEntry(unsigned int type, std::size_t position)
{
    std::vector<EventListener*>& list = m_listeners[type];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    for (Walk* walk = Walks(); walk; walk = walk->outer)
    {
        if (walk->type != type)
            continue;
        // With A, B and C listed and A running, next is 1 and end is 3. If A removes itself they
        // become 0 and 2, so B is still called next.
        if (position < walk->next)
            --walk->next;
        if (position < walk->end)
            --walk->end;
    }
}

void EventManager::Update()
{
    // Never posted to: leave the queue's cache lines alone (most game objects).
    if (!m_posted.load(std::memory_order_acquire))
        return;
    while (EventNode* node = NextQueued())
        Deliver(node);
}

void EventManager::Deliver(EventNode* node)
{
    const unsigned int type = node->holder->type;
    // Listeners appended while this event is delivered wait for the next one.
    Walk*& walks = m_tables->walks;
    Walk walk{type, 0, type < m_listeners.size() ? m_listeners[type].size() : 0, walks};
    walks = &walk;
    // A throwing handler still gives the slot back before the exception goes on.
    struct Finish
    {
        EventManager& manager;
        EventNode* node;
        Walk& walk;
        ~Finish()
        {
            manager.m_tables->walks = walk.outer;
            node->holder->ReleaseEvent(node);
        }
    } finish{*this, node, walk};

    // The list is found again at every step: a handler may register listeners of new types.
    while (walk.next < walk.end)
    {
        // Advanced before the call, so that EraseEntry counts a handler's own entry as already
        // passed.
        EventListener* listener = m_listeners[type][walk.next++];
        if (HandlerFunction* handler = listener->FindHandler(type))
            handler->Execute(node->event);
    }
}

void EventManager::ClearEvents()
{
    if (!m_posted.load(std::memory_order_acquire))
        return;
    while (EventNode* node = NextQueued())
        node->holder->ReleaseEvent(node);
}

void EventManager::ClearListeners()
{
    m_listeners.clear();
    // An end of 0 stops the walk at its next test, even if the running handler registers listeners
    // again.
    for (Walk* walk = Walks(); walk; walk = walk->outer)
        walk->end = 0;
    ClearEvents();
}

void EventManager::Attach(EventListener* listener)
{
    // A repeated registration inserts nothing, so the listener names this manager once.
    if (m_attached.insert(listener).second)
        listener->m_attached.push_back(this);
}

void EventManager::Detach(EventListener* listener)
{
    // Goes backwards through each list, so an erase shifts only entries already checked.
    // Duplicates go too, unlike in DeregisterListener.
    for (unsigned int type = 0; type < m_listeners.size(); ++type)
        for (std::size_t i = m_listeners[type].size(); i-- > 0;)
            if (m_listeners[type][i] == listener)
                EraseEntry(type, i);
    m_attached.erase(listener);
}
}
