#pragma once

#include "System/Event/EventListener.h"
#include "System/Event/GamepadEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/Input.h"

namespace OrvaneTest
{
// Gives an Input a factory with a system event manager and counts the gamepad events
// posted there.
class GamepadEventCounter
{
public:
    explicit GamepadEventCounter(OrvaneEngine::Input& input)
    {
        m_factory.SetSystemEventManager(&m_systemEvents);
        input.SetGameObjectFactory(&m_factory);
        m_listener.Register(&m_systemEvents, this, &GamepadEventCounter::Connect);
        m_listener.Register(&m_systemEvents, this, &GamepadEventCounter::Disconnect);
    }
    // Delivers what was posted since the last call.
    void Deliver() { m_systemEvents.Update(); }

    int connects = 0;
    int disconnects = 0;

private:
    void Connect(OrvaneEngine::GamepadConnectEvent*) { ++connects; }
    void Disconnect(OrvaneEngine::GamepadDisconnectEvent*) { ++disconnects; }

    OrvaneEngine::EventManager m_systemEvents;
    OrvaneEngine::GameObjectFactory m_factory;
    OrvaneEngine::EventListener m_listener;
};
}
