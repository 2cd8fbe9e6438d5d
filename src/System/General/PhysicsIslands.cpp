// Contact islands: built on the main thread after each collision pass, solved as tasks.
#include "System/General/PhysicsSystem.h"

#include "Components/Rigidbody.h"
#include "Core/Assert.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/GameObjects/Factory.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/Math/CollisionManifold.h"
#include "System/Task/TaskScheduler.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace OrvaneEngine
{
void PhysicsSystem::BeginIslands()
{
    m_islandCount.store(0);
    m_prepared.clear();
    m_next.clear();
    if (Factory<Rigidbody>* bodies = Bodies())
        WalkPagesOfNow(*bodies, [](Rigidbody& body) { body.SetIslandID(-1); });
}

void PhysicsSystem::PostUpdate(float)
{
    BeginIslands();
    if (m_frameCollisions)
        for (CollisionManifold& manifold : *m_frameCollisions)
            if (manifold.bodyA || manifold.bodyB)
                Presolve(manifold);
    if (m_islandCount.load() == 0)
    {
        Continue();
        return;
    }
    LaunchIslands();
}

unsigned PhysicsSystem::NewIsland()
{
    const unsigned id = m_islandCount.fetch_add(1);
    if (m_islands.size() <= id)
        m_islands.emplace_back();
    Island& island = m_islands[id];
    island.present = true;
    island.head = island.tail = -1;
    island.size = 0;
    island.begin = island.end = 0;
    island.bodies.clear();
    return id;
}

void PhysicsSystem::Join(Rigidbody& body, unsigned id)
{
    body.SetIslandID(static_cast<int>(id));
    m_islands[id].bodies.push_back(&body);
}

void PhysicsSystem::FileIntoIsland(CollisionManifold& m)
{
    Rigidbody* a = m.bodyA;
    Rigidbody* b = m.bodyB;
    OE_ASSERT(a || b);
    unsigned id;
    if (a && b)
    {
        const int idA = a->GetIslandID(), idB = b->GetIslandID();
        if (idA < 0 && idB < 0)
        {
            id = NewIsland();
            Join(*a, id);
            Join(*b, id);
        }
        else if (idA < 0)
        {
            id = static_cast<unsigned>(idB);
            Join(*a, id);
        }
        else if (idB < 0)
        {
            id = static_cast<unsigned>(idA);
            Join(*b, id);
        }
        else
        {
            id = static_cast<unsigned>(idB);
            if (idA != idB)
                MergeIslands(id, static_cast<unsigned>(idA));
        }
    }
    else
    {
        Rigidbody& body = a ? *a : *b;
        if (body.GetIslandID() < 0)
        {
            id = NewIsland();
            Join(body, id);
        }
        else
            id = static_cast<unsigned>(body.GetIslandID());
    }

    OE_ASSERT(id < m_islandCount.load() && m_islands[id].present);
    const int index = static_cast<int>(m_prepared.size());
    m_prepared.push_back(&m);
    m_next.push_back(-1);
    Island& island = m_islands[id];
    if (island.tail >= 0)
        m_next[island.tail] = index;
    else
        island.head = index;
    island.tail = index;
    ++island.size;
}

void PhysicsSystem::MergeIslands(unsigned into, unsigned from)
{
    const unsigned count = m_islandCount.load();
    if (into == from || into >= count || from >= count || !m_islands[into].present || !m_islands[from].present)
        return;
    Island& source = m_islands[from];
    Island& target = m_islands[into];
    // Every body of the island moves, live or not: no body may be solved by two tasks.
    for (Rigidbody* body : source.bodies)
    {
        body->SetIslandID(static_cast<int>(into));
        target.bodies.push_back(body);
    }
    source.bodies.clear();
    if (source.head >= 0)
    {
        m_next[source.tail] = target.head;
        if (target.tail < 0)
            target.tail = source.tail;
        target.head = source.head;
    }
    target.size += source.size;
    source.present = false;
    source.head = source.tail = -1;
    source.size = 0;
}

void PhysicsSystem::LaunchIslands()
{
    const unsigned count = m_islandCount.load();
    m_solveOrder.clear();
    m_solveOrder.reserve(m_prepared.size());
    for (unsigned id = 0; id < count; ++id)
    {
        Island& island = m_islands[id];
        island.begin = static_cast<unsigned>(m_solveOrder.size());
        if (island.present)
            for (int k = island.head; k >= 0; k = m_next[k])
                m_solveOrder.push_back(m_prepared[k]);
        island.end = static_cast<unsigned>(m_solveOrder.size());
    }
    OE_ASSERT(m_scheduler != NULL);
    for (unsigned id = 0; id < count; ++id)
        m_scheduler->AddTask(this, &PhysicsSystem::SolveIslands, id, id + 1);
}

void PhysicsSystem::SolveIslands(unsigned first, unsigned last)
{
    try
    {
        const unsigned count = std::min(m_islandCount.load(), static_cast<unsigned>(m_islands.size()));
        for (unsigned id = first; id < last && id < count; ++id)
        {
            const Island& island = m_islands[id];
            if (!island.present)
                continue;
            const unsigned passes =
                std::min(static_cast<unsigned>(m_passFactor) * (island.end - island.begin), kMaxPasses);
            for (unsigned pass = 0; pass < passes; ++pass)
                for (unsigned k = island.begin; k < island.end; ++k)
                    ApplyImpulse(*m_solveOrder[k]);
        }
    }
    catch (const std::exception& e)
    {
        std::cout << "Physics Error : island " << first << " failed: " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Physics Error : island " << first << " failed" << std::endl;
    }
    // The step waits for every island: the report comes whatever happened.
    m_systemEventManager->QueueEvent<PhysicsUpdateEvent>();
}
}
