/*
 * Checks that a new system has no scheduler or resource manager, and that destroying a system ends
 * its event subscription while the event manager lives on.
 */
#include "Core/System.h"

#include "System/Event/EventManager.h"
#include "System/Event/WindowEvents.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;

namespace
{
// Counts into an int owned by the test, which can still be read after the system is deleted.
class CountingSystem : public System
{
public:
    explicit CountingSystem(int& hits) : m_hits(&hits) {}
    void InitializeSystem() override {}
    void Update(float) override {}
    void TerminateSystem() override {}
    void Listen(EventManager* manager) { m_listener.Register(manager, this, &CountingSystem::OnResize); }
    void OnResize(WindowResizeEvent*) { ++*m_hits; }

private:
    int* m_hits;
};
}

TEST(System, StartsWithoutServices)
{
    int hits = 0;
    CountingSystem system(hits);
    EXPECT_EQ(system.GetScheduler(), nullptr);
    EXPECT_EQ(system.GetResourceManager(), nullptr);
}

TEST(System, DestroyedSystemGetsNoMoreEvents)
{
    int hits = 0;
    EventManager manager;
    auto* system = new CountingSystem(hits);
    system->Listen(&manager);
    manager.QueueEvent<WindowResizeEvent>(1, 2);
    manager.Update();
    EXPECT_EQ(hits, 1);
    // Deleting through the base type must still end the registration held by the inherited
    // m_listener; otherwise the next Update would call into freed memory.
    delete static_cast<System*>(system);
    manager.QueueEvent<WindowResizeEvent>(3, 4);
    manager.Update();
    EXPECT_EQ(hits, 1);
}
