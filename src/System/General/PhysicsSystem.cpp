#include "System/General/PhysicsSystem.h"

#include "Core/Assert.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"

namespace OrvaneEngine
{
void PhysicsSystem::Update(float /*dt*/)
{
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<PhysicsSyncEvent>();
}
}
