#include "System/Graphics/ParticleSystem.h"

#include "Core/Assert.h"
#include "System/Event/EventManager.h"

namespace OrvaneEngine
{
void ParticleSystem::InitializeSystem()
{
    m_listener.Register(m_systemEventManager, this, &ParticleSystem::HandlePageTaskDoneEvent);
}

void ParticleSystem::Update(float /*dt*/)
{
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    // No emitter: the update reports for the empty page itself.
    m_systemEventManager->QueueEvent<PageTaskDoneEvent<ParticleEmitter>>();
}

void ParticleSystem::HandlePageTaskDoneEvent(PageTaskDoneEvent<ParticleEmitter>*)
{
    m_expected = 1;
    if (++m_reported < m_expected)
        return;
    m_reported = 0;
    m_systemEventManager->QueueEvent<GameSyncEvent>();
}
}
