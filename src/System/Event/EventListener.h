#pragma once

#include "Core/TypeIndex.h"
#include "Core/TypeInfo.h"
#include "System/Event/EventManager.h"
#include "System/Event/MemberFunctionHandler.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace OrvaneEngine
{
// Holds at most one handler per event type and is listed with managers once per
// registration. It owns its handlers, not the objects they call.
class EventListener
{
public:
    EventListener() = default;
    // Clones other's handlers and takes its manager pointer; the copy is listed nowhere.
    EventListener(const EventListener& other);
    // Replaces the handlers with clones of other's; the lists this listener is in stay.
    EventListener& operator=(const EventListener& other);
    // Also leaves every other manager it is still listed in, so none keeps a dangling entry.
    virtual ~EventListener();

    // Subscribes owner->*member to events of exactly E on manager.
    template <typename Owner, typename E>
    void Register(EventManager* manager, Owner* owner, void (Owner::*member)(E*));

    // Lists this listener for type on manager, without a handler.
    void RegisterToManager(EventManager* manager, TypeInfo type);
    // Removes one entry per list on manager; handlers and manager pointer stay.
    void DeregisterFromManager(EventManager* manager);
    // Removes one entry per list on the last manager registered with, then deletes
    // every handler; the manager pointer stays.
    void DeregisterFromManager();
    // Deletes every handler; delivery then passes this listener over.
    void Clear();

    // Runs the handler for the exact dynamic type of event, if there is one.
    void HandleEvent(Event* event);

    // Kept for the exported interface; they do nothing.
    void RegisterToManager(unsigned int, TypeInfo) {}
    void DeregisterFromManager(unsigned int) {}

private:
    friend class EventManager;

    void DeleteHandlers();
    void CloneHandlers(const EventListener& other);
    void ManagerDestroyed(EventManager* manager);
    // The handler for the event type of that index, or null.
    HandlerFunction* FindHandler(unsigned int type) const
    {
        for (const Handler& handler : m_handlers)
            if (handler.type == type)
                return handler.function;
        return nullptr;
    }

    struct Handler
    {
        unsigned int type; // the event type's index
        HandlerFunction* function;
    };
    // At most one per event type. A listener handles a handful of types: a short walk
    // costs less than any keyed look-up.
    std::vector<Handler> m_handlers;
    EventManager* m_manager = nullptr;
    // Every manager that may hold an entry for this listener or that it names.
    std::vector<EventManager*> m_attached;
};

template <typename Owner, typename E>
void EventListener::Register(EventManager* manager, Owner* owner, void (Owner::*member)(E*))
{
    static_assert(std::is_base_of_v<Event, E>, "handlers take events");
    const unsigned int type = TypeIndexOf<TypeFamily::Event, E>();
    m_manager = manager;
    manager->RegisterListener(type, this);

    auto handler = std::make_unique<MemberFunctionHandler<Owner, E>>(owner, member);
    for (Handler& existing : m_handlers)
        if (existing.type == type)
        {
            delete existing.function;
            existing.function = handler.release();
            return;
        }
    m_handlers.push_back({type, handler.get()});
    handler.release();
}
}
