#pragma once

#include "Core/Assert.h"
#include "System/Event/EventManager.h"

#include <cstddef>
#include <utility>

namespace OrvaneEngine
{
// A posting handle bound to one manager it does not own.
class EventDispatcher
{
public:
    EventDispatcher() = default;
    explicit EventDispatcher(EventManager* manager) : _eventManager(manager) {}
    virtual ~EventDispatcher() = default;

    void SetEventManager(EventManager* manager) { _eventManager = manager; }
    EventManager* GetEventManager() const { return _eventManager; }

    template <typename T, typename... Args>
    T* DispatchEvent(Args&&... args)
    {
        OE_ASSERT(_eventManager != NULL);
        return _eventManager->QueueEvent<T>(std::forward<Args>(args)...);
    }

    // Kept for the exported interface; it does nothing.
    void DispatchEvent(unsigned int, Event*) {}

private:
    EventManager* _eventManager = nullptr;
};
}
