/*
 * Steps the enabled trails in the component pool by dt, one after another on the calling thread. A
 * trail that throws is reported on standard output and the loop goes on with the next one. The
 * sync event is queued after the loop, even when there is no factory or pool to walk.
 */
#include "System/Graphics/TrailSystem.h"

#include "Components/TrailRenderer.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Profiler.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <exception>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
void ReportFailure(const TrailRenderer& trail, const char* what)
{
    // A trail without an owner is still reported, as "no object" with its attached id.
    const GameObject* owner = trail.GetOwner();
    std::cout << "TrailSystem : the trail of " << (owner ? "\"" + owner->GetName() + "\"" : std::string("no object"))
              << " (object " << trail.GetAttachedGOID() << ") failed: " << what << std::endl;
}
}

void TrailSystem::Update(float dt)
{
    // Counted on entry, so the number includes an update still in progress.
    m_updates.fetch_add(1);
    // Decided once, so that BeginSection and EndSection stay paired.
    const bool profiled = m_profiler && !IsGameBuild();
    if (profiled)
        m_profiler->BeginSection<TrailSystem>("Update");
    if (Factory<TrailRenderer>* trails = m_factory ? m_factory->FindComponentPool<TrailRenderer>() : nullptr)
        for (TrailRenderer& trail : *trails)
        {
            if (!trail.GetIfEnabled())
                continue;
            // One failing trail neither stops the others nor the frame's sync point.
            try
            {
                trail.UpdateTrail(dt);
            }
            catch (const std::exception& e)
            {
                ReportFailure(trail, e.what());
            }
            catch (...)
            {
                ReportFailure(trail, "unknown error");
            }
        }
    if (profiled)
        m_profiler->EndSection<TrailSystem>("Update");
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<GameSyncEvent>();
}
}
