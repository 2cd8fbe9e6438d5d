#pragma once

#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObject.h"

namespace OrvaneEngine
{
// A component's resource-ready handler on its owner's own event manager. However often it
// is registered it is listed there once, so each ready event is heard once; a copy (a pool
// slot copied) is listed nowhere and must register again.
class ReadyListener
{
public:
    ReadyListener() = default;
    ReadyListener(const ReadyListener&) {}
    ReadyListener& operator=(const ReadyListener&) { return *this; }

    template <typename Owner>
    void Listen(GameObject* owner, Owner* component, void (Owner::*handler)(ResourceReadyEvent*))
    {
        EventManager* events = owner ? owner->GetEventManager() : nullptr;
        if (!events || events == m_manager)
            return;
        Stop();
        m_listener.Register(events, component, handler);
        m_manager = events;
    }
    void Stop()
    {
        // The listener's own record of its manager, which a destroyed manager clears.
        m_listener.DeregisterFromManager();
        m_listener.Clear();
        m_manager = nullptr;
    }
    bool IsListening() const { return m_manager != nullptr; }

private:
    EventListener m_listener;
    EventManager* m_manager = nullptr;
};
}
