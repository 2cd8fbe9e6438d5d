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
#include <cstdint>
#include <exception>
#include <iostream>

namespace OrvaneEngine
{
void PhysicsSystem::BeginIslands()
{
    m_islandCount.store(0);
    m_prepared.clear();
    m_next.clear();
    m_joined.clear();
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
    const unsigned slot = static_cast<unsigned>(m_joined.size());
    m_joined.push_back(&body);
    m_islands[id].bodies.push_back(slot);
    const unsigned key = body.GetComponentID();
    if (key < kMaxIndexedComponent)
    {
        if (m_slotOf.size() <= key)
            m_slotOf.resize(key + 1);
        m_slotOf[key] = slot;
    }
}

int PhysicsSystem::SlotOf(const Rigidbody& body) const
{
    const unsigned key = body.GetComponentID();
    if (key < m_slotOf.size() && m_slotOf[key] < m_joined.size() && m_joined[m_slotOf[key]] == &body)
        return static_cast<int>(m_slotOf[key]);
    // Slots of two pools that share an id.
    const auto found = std::find(m_joined.begin(), m_joined.end(), &body);
    OE_ASSERT(found != m_joined.end());
    return static_cast<int>(found - m_joined.begin());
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
    m.slotA = a ? SlotOf(*a) : -1;
    m.slotB = b ? SlotOf(*b) : -1;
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
    for (unsigned slot : source.bodies)
    {
        m_joined[slot]->SetIslandID(static_cast<int>(into));
        target.bodies.push_back(slot);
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

unsigned PhysicsSystem::PassesOf(const Island& island) const
{
    return std::min(static_cast<unsigned>(m_passFactor) * (island.end - island.begin), kMaxPasses);
}

std::uint64_t PhysicsSystem::WorkOf(const Island& island) const
{
    // A merged-away id still costs its report.
    return 1 + (island.present ? std::uint64_t(PassesOf(island)) * (island.end - island.begin) : 0);
}

void PhysicsSystem::LaunchIslands()
{
    const unsigned count = m_islandCount.load();
    if (count == 0)
        return;
    m_solveOrder.clear();
    m_solveOrder.reserve(m_prepared.size());
    m_solverBodies.resize(m_joined.size());
    std::uint64_t work = 0;
    for (unsigned id = 0; id < count; ++id)
    {
        Island& island = m_islands[id];
        island.begin = static_cast<unsigned>(m_solveOrder.size());
        if (island.present)
            for (int k = island.head; k >= 0; k = m_next[k])
                m_solveOrder.push_back(m_prepared[k]);
        island.end = static_cast<unsigned>(m_solveOrder.size());
        work += WorkOf(island);
    }

    // The ids go out in a few runs of about equal work rather than a task each: most islands
    // are a body or two, whose hand-off to a worker costs more than their solving. Two runs
    // per worker let the others take up what a busy worker cannot get to.
    OE_ASSERT(m_scheduler != NULL);
    const unsigned runs = std::clamp(2 * m_scheduler->GetNumOfThreads(), 1u, std::min(count, kMaxRuns));
    m_runs.clear();
    unsigned first = 0;
    std::uint64_t done = 0;
    for (unsigned run = 1; run <= runs; ++run)
    {
        unsigned last = count;
        if (run < runs)
        {
            // At least one id, and one left for each run still to come.
            const std::uint64_t goal = work * run / runs;
            const unsigned limit = count - (runs - run);
            last = first;
            do
                done += WorkOf(m_islands[last++]);
            while (last < limit && done < goal);
        }
        m_runs.emplace_back(first, last);
        first = last;
    }

    // Each run is solved by whoever claims it first: its task, or this thread, which would
    // otherwise only wait for the reports. On a busy machine a worker may not get a processor
    // for a while; the step then goes on without it.
    const std::uint64_t step = ++m_runStep;
    m_runsDone.store(0);
    for (unsigned run = 0; run < runs; ++run)
        m_scheduler->AddTask(this, &PhysicsSystem::SolveRun, step, run, m_runs[run].first, m_runs[run].second);
    for (unsigned run = runs; run-- > 0;)
        if (ClaimRun(step, run))
        {
            m_runsDone.fetch_add(1);
            SolveIslands(m_runs[run].first, m_runs[run].second);
        }
    // The runs the workers took are being solved: sleep until they are, rather than poll the
    // event queue for their reports, and leave the processor to them.
    for (unsigned done = m_runsDone.load(); done < runs; done = m_runsDone.load())
        m_runsDone.wait(done);
}

bool PhysicsSystem::ClaimRun(std::uint64_t step, unsigned run)
{
    // A run's mark is the last step that claimed it. A task of an earlier step finds it at
    // least at its own step (that step ended only once every run was solved) and does nothing.
    std::atomic<std::uint64_t>& mark = m_runClaims[run];
    std::uint64_t seen = mark.load(std::memory_order_relaxed);
    while (seen < step)
        if (mark.compare_exchange_weak(seen, step, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    return false;
}

void PhysicsSystem::SolveRun(std::uint64_t step, unsigned run, unsigned first, unsigned last)
{
    if (!ClaimRun(step, run))
        return;
    // The launching thread waits for this run whatever happens to it.
    struct Done
    {
        std::atomic<unsigned>& runsDone;
        ~Done()
        {
            runsDone.fetch_add(1);
            runsDone.notify_all();
        }
    } done{m_runsDone};
    SolveIslands(first, last);
}

void PhysicsSystem::SolveIsland(const Island& island)
{
    // The island's bodies are its own: no other task reads or writes these slots.
    for (unsigned slot : island.bodies)
        m_solverBodies[slot] = SolverBodyOf(m_joined[slot]);
    for (unsigned k = island.begin; k < island.end; ++k)
    {
        CollisionManifold& m = *m_solveOrder[k];
        m.solverA = m.slotA >= 0 ? &m_solverBodies[m.slotA] : nullptr;
        m.solverB = m.slotB >= 0 ? &m_solverBodies[m.slotB] : nullptr;
    }
    // What the passes did reaches the bodies even when one fails.
    struct Finish
    {
        PhysicsSystem& physics;
        const Island& island;
        ~Finish()
        {
            for (unsigned slot : island.bodies)
                WriteBack(physics.m_joined[slot], physics.m_solverBodies[slot]);
            for (unsigned k = island.begin; k < island.end; ++k)
                physics.m_solveOrder[k]->solverA = physics.m_solveOrder[k]->solverB = nullptr;
        }
    } finish{*this, island};
    const unsigned passes = PassesOf(island);
    for (unsigned pass = 0; pass < passes; ++pass)
        for (unsigned k = island.begin; k < island.end; ++k)
            ApplyImpulse(*m_solveOrder[k]);
}

void PhysicsSystem::SolveIslands(unsigned first, unsigned last)
{
    const unsigned count = std::min(m_islandCount.load(), static_cast<unsigned>(m_islands.size()));
    for (unsigned id = first; id < last && id < count; ++id)
    {
        const Island& island = m_islands[id];
        if (!island.present)
            continue;
        try
        {
            SolveIsland(island);
        }
        catch (const std::exception& e)
        {
            std::cout << "Physics Error : island " << id << " failed: " << e.what() << std::endl;
        }
        catch (...)
        {
            std::cout << "Physics Error : island " << id << " failed" << std::endl;
        }
    }
    // The step counts one report per island id, whatever happened to it.
    for (unsigned id = first; id < last; ++id)
        m_systemEventManager->QueueEvent<PhysicsUpdateEvent>();
}
}
