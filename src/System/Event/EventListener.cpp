/*
 * Keeps a listener's handlers, one heap object per event type, and its ties to managers. Delivery
 * enters at HandleEvent, which selects by exact type. Because managers hold plain pointers to
 * listeners, m_attached lets whichever side dies first break the link.
 */
#include "System/Event/EventListener.h"

#include <algorithm>

namespace OrvaneEngine
{
EventListener::EventListener(const EventListener& other) : m_manager(other.m_manager)
{
    if (m_manager)
        m_manager->Attach(this);
    CloneHandlers(other);
}

EventListener& EventListener::operator=(const EventListener& other)
{
    // Without this test, self-assignment would delete the handlers it is about to clone.
    if (this == &other)
        return *this;
    DeleteHandlers();
    CloneHandlers(other);
    m_manager = other.m_manager;
    if (m_manager)
        m_manager->Attach(this);
    return *this;
}

EventListener::~EventListener()
{
    DeregisterFromManager();
    // Walk a copy: Detach does not touch m_attached, but be robust to it.
    for (EventManager* manager : std::vector<EventManager*>(m_attached))
        manager->Detach(this);
    DeleteHandlers();
}

void EventListener::RegisterToManager(EventManager* manager, TypeInfo type)
{
    m_manager = manager;
    manager->RegisterListener(type, this);
}

void EventListener::DeregisterFromManager(EventManager* manager)
{
    if (manager)
        manager->DeregisterListener(this);
}

void EventListener::DeregisterFromManager()
{
    if (!m_manager)
        return;
    m_manager->DeregisterListener(this);
    DeleteHandlers();
}

void EventListener::Clear() { DeleteHandlers(); }

void EventListener::HandleEvent(Event* event)
{
    if (m_handlers.empty())
        return;
    // typeid of the dereferenced event yields its dynamic type, whose index must match the one
    // Register stored.
    if (HandlerFunction* handler = FindHandler(RegisterTypeIndex(TypeFamily::Event, typeid(*event))))
        handler->Execute(event);
}

void EventListener::DeleteHandlers()
{
    for (Handler& handler : m_handlers)
        delete handler.function;
    m_handlers.clear();
}

void EventListener::CloneHandlers(const EventListener& other)
{
    // With the room reserved, push_back cannot fail on growth and lose a fresh clone.
    m_handlers.reserve(other.m_handlers.size());
    for (const Handler& handler : other.m_handlers)
        m_handlers.push_back({handler.type, handler.function->Clone()});
}

void EventListener::ManagerDestroyed(EventManager* manager)
{
    // Both references must go, or the listener's destructor would call into the destroyed manager.
    m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), manager), m_attached.end());
    if (m_manager == manager)
        m_manager = nullptr;
}
}
