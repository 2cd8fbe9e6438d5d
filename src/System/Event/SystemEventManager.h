/*
 * Forwards Update to an EventManager it does not own, which must be non-null and outlive it.
 */
#pragma once

#include "System/Event/EventManager.h"

namespace OrvaneEngine
{
// A thin wrapper around one manager.
class SystemEventManager
{
public:
    explicit SystemEventManager(EventManager* manager) : m_manager(manager) {}

    void InitializeSystem() {}
    void Update() { m_manager->Update(); }

private:
    EventManager* m_manager;
};
}
