// The collision step: broad phase, narrow-phase tasks, contact bookkeeping and events.
#include "System/General/CollisionSystem.h"

#include "Components/Rigidbody.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Profiler.h"
#include "System/Event/EventDispatcher.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/Graphics/Graphics.h"
#include "System/Task/TaskScheduler.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
// The library build's timing sections; the game program has no profiler.
struct StepTimer
{
    Profiler* profiler;

    // A null profiler turns the three calls below into no-ops, so the step code need not ask which
    // build it is in.
    explicit StepTimer(Profiler* p) : profiler(IsGameBuild() ? nullptr : p) {}
    void Begin(const char* section) const
    {
        if (profiler)
            profiler->BeginSection<CollisionSystem>(section);
    }
    void Resume(const char* section) const
    {
        if (profiler)
            profiler->ResumeSection<CollisionSystem>(section);
    }
    void End(const char* section) const
    {
        if (profiler)
            profiler->EndSection<CollisionSystem>(section);
    }
};
}

// Runs the step up to handing out the pair tests, then returns without waiting. The rest happens
// in ListenCollisionSolve once the tasks have posted their events, so the pair list and the chunks
// must stay untouched until then.
void CollisionSystem::Update(float)
{
    // Lowers the flag that ParallelUpdate raises at its end.
    m_done.exchange(false);
    const StepTimer timer(m_profiler);
    timer.Begin("CollisionSolveA");
    timer.Begin("CollisionSolveB");
    timer.End("CollisionSolveA");
    timer.End("CollisionSolveB");
    timer.Resume("Update");
    timer.Begin("UpdateCore");

    // Manifolds of the last step live until here: contact reports point into this container, and
    // DebugDraw reads it between steps.
    m_frameManifolds.clear();
    // The objects whose transforms were edited outside the physics step.
    std::sort(m_reproxy.begin(), m_reproxy.end());
    // The ids were sorted, so the trees change in id order and not in the order of the edits. An
    // object edited twice is simply refreshed twice; one that has died since is skipped.
    for (unsigned id : m_reproxy)
        if (GameObject* object = ObjectAt(id); object && object->GetIfAlive())
            RefreshObject(*object);
    m_reproxy.clear();

    timer.End("UpdateCore");
    timer.Resume("CollisionSolveA");
    timer.Resume("CollisionSolveB");

    DynamicAabbTree::Pairs& pairs = m_collisionPairs.mResults;
    pairs.clear();
    // Dynamic against dynamic, then static against dynamic. Two static colliders are never paired,
    // which is what the separate trees save.
    m_dynamicTree.QuerySelfPairs(pairs);
    if (m_staticTree.GetRoot() && m_dynamicTree.GetRoot())
        m_staticTree.QueryPairs(m_staticTree.GetRoot(), m_dynamicTree.GetRoot(), pairs);

    // The counters and the contact table must be reset before the first task is queued, since the
    // solve events count against them.
    m_solvedChunks.exchange(0);
    m_chunkCount = 0;
    m_contacts.Clear();
    const unsigned n = static_cast<unsigned>(pairs.size());
    OE_ASSERT(m_systemEventManager != NULL);
    if (n == 0)
    {
        // The barrier then fires at once: the counter wraps to 0 on the one event.
        m_solvedChunks.exchange(0xFFFFFFFF);
        m_systemEventManager->QueueEvent<CollisionSolveEvent>();
        return;
    }
    OE_ASSERT(m_scheduler != NULL);
    // Rounds up, so a short last chunk still counts. With a chunk size of 64, 130 pairs would give
    // (130 + 63) / 64 = 3 chunks: 0 to 64, 64 to 128 and 128 to 130.
    m_chunkCount = (n + kChunkSize - 1) / kChunkSize;
    // The vector grows but never shrinks. Resizing has to be over before any task starts, because
    // the tasks hold references to its elements.
    if (m_chunks.size() < m_chunkCount)
        m_chunks.resize(m_chunkCount);
    for (unsigned c = 0; c < m_chunkCount; ++c)
        m_chunks[c].reports.clear();
    for (unsigned begin = 0; begin < n; begin += kChunkSize)
        m_scheduler->AddTask(this, &CollisionSystem::SolveChunk, begin, std::min(begin + kChunkSize, n));
}

void CollisionSystem::SolveChunk(unsigned begin, unsigned end)
{
    // Begin is a multiple of the chunk size, so the division gives this task its own slot. Tasks
    // write their reports to separate slots and need no lock for them.
    ChunkResult& out = m_chunks[begin / kChunkSize];
    try
    {
        for (unsigned i = begin; i < end; ++i)
        {
            OE_ASSERT(m_collisionPairs.mResults.size() > i);
            const auto [firstKey, secondKey] = m_collisionPairs.mResults[i];
            const unsigned firstShape = ShapeOf(firstKey), secondShape = ShapeOf(secondKey);
            // Mesh pairs are not tested, nor an object's colliders against one another.
            if ((firstShape == kMesh && secondShape == kMesh) || IdOf(firstKey) == IdOf(secondKey))
                continue;
            GameObject* first = ObjectAt(IdOf(firstKey));
            GameObject* second = ObjectAt(IdOf(secondKey));
            // The pair list holds keys, not pointers, and proxies are filed for disabled objects
            // too, so both objects are looked up and checked here.
            if (!first || !second || !first->GetIfEnabled() || !second->GetIfEnabled())
                continue;
            (this->*m_pairTable[secondShape | firstShape << 2])(first, second, out);
        }
    }
    catch (const std::exception& e)
    {
        // A failure ends this chunk: its remaining pairs go untested in this step, while reports
        // made before it are kept.
        std::cout << "Collision Error : a pair test failed: " << e.what() << std::endl;
    }
    // Posted whatever happened: the step waits for every task.
    m_systemEventManager->QueueEvent<CollisionSolveEvent>();
}

void CollisionSystem::ListenCollisionSolve(CollisionSolveEvent*)
{
    // Adding 1 to the old value gives this event's own rank. With 3 chunks, ranks 1 and 2 return
    // and rank 3 does the work below, once per step.
    const unsigned solved = m_solvedChunks.fetch_add(1) + 1;
    if (solved < m_chunkCount)
        return;
    const StepTimer timer(m_profiler);
    timer.End("Update");
    timer.Begin("PostUpdate");
    // One thread, in pair-list order: an object pair met through two collider pairs in two
    // tasks is entered once, and each event is whole before it is queued.
    for (unsigned c = 0; c < m_chunkCount; ++c)
        for (const ContactReport& report : m_chunks[c].reports)
            AddContact(report.firstId, report.secondId, report.manifold, report.firstIsTrigger,
                       report.secondIsTrigger);
    // Follows the merge, because it ends the contacts that the merge has not marked as touched.
    PostUpdate(0);
    m_solvedChunks.exchange(0);
    m_chunkCount = 0;
    timer.End("PostUpdate");
    m_systemEventManager->QueueEvent<CollisionFinishEvent>();
}

// Stores a manifold for the frame and returns its address, which stays in use until the next
// Update clears the container. Contacts with a trigger keep no bodies.
CollisionManifold* CollisionSystem::Keep(unsigned idA, unsigned idB, const Collision& collision, Bodies bodies,
                                         bool anyTrigger)
{
    CollisionManifold manifold(idA, idB, collision);
    if (bodies == Bodies::ThenClear || !anyTrigger)
        AttachRigidbodies(manifold);
    // The restitution mixed in by AttachRigidbodies stays in the manifold; just the body pointers
    // are removed.
    if (anyTrigger)
        manifold.bodyA = manifold.bodyB = nullptr;
    return &*m_frameManifolds.push_back(manifold);
}

void CollisionSystem::AttachRigidbodies(CollisionManifold& manifold)
{
    if (GameObject* a = ObjectAt(manifold.keyA))
        if (Rigidbody* body = a->GetComponent<Rigidbody>())
        {
            manifold.bodyA = body;
            manifold.restitution = body->GetRestitution();
        }
    if (GameObject* b = ObjectAt(manifold.keyB))
        if (Rigidbody* body = b->GetComponent<Rigidbody>())
        {
            manifold.bodyB = body;
            // A zero so far counts as no value and is replaced, otherwise the two are averaged:
            // 0.4 and 0.8 give 0.6, while 0 and 0.8 give 0.8.
            manifold.restitution = manifold.restitution == 0
                                       ? body->GetRestitution()
                                       : 0.5f * body->GetRestitution() + 0.5f * manifold.restitution;
        }
}

void CollisionSystem::AddContact(unsigned firstId, unsigned secondId, CollisionManifold* manifold,
                                 bool firstIsTrigger, bool secondIsTrigger)
{
    // A NaN is the one value unequal to itself, so this catches a broken normal before it reaches
    // the scripts. A report without a manifold is allowed.
    if (const CollisionManifold* col = manifold; col && !IsGameBuild())
        OE_ASSERT(col->m_collision.collisionNormal.x == col->m_collision.collisionNormal.x);
    // Another collider pair, or another triangle, of the same objects told them already.
    // Entries come in pairs, so the second side holds none yet.
    if (!m_contacts.TryAdd(firstId, ContactEntry{false, secondIsTrigger, secondId}))
        return;
    // Entering both sides also stops a later report of the same two objects in reverse order. The
    // flags and manifold of the first report are the ones the events carry.
    m_contacts.Add(secondId, ContactEntry{false, firstIsTrigger, firstId});
    // One manifold serves both objects; the sign turns its normal round for the second.
    Tell(firstId, secondId, manifold, 1, secondIsTrigger);
    Tell(secondId, firstId, manifold, -1, firstIsTrigger);
}

namespace
{
// Posted only where someone listens: most objects of a scene have no script that would.
template <typename E>
void Post(EventManager* events, unsigned otherId, const CollisionManifold* manifold, float normalSign,
          bool otherIsTrigger)
{
    if (!events->HasListeners<E>())
        return;
    // Without a manifold the event still goes out, with a default normal and no points.
    Vec3 normal;
    std::vector<Vec3> points;
    if (manifold)
    {
        normal = manifold->m_collision.collisionNormal * normalSign;
        points.reserve(manifold->m_collision.contactCount);
        for (unsigned k = 0; k < manifold->m_collision.contactCount; ++k)
            points.push_back(manifold->m_collision.contacts[k].point);
    }
    EventDispatcher(events).DispatchEvent<E>(OEGORef(otherId), normal, std::move(points), otherIsTrigger);
}
}

void CollisionSystem::Tell(unsigned selfId, unsigned otherId, const CollisionManifold* manifold, float normalSign,
                           bool otherIsTrigger)
{
    // An entry from the last step means the contact goes on. Marking it keeps PostUpdate from
    // announcing an exit, and decides between CollisionEvent and CollisionEnterEvent below.
    ContactEntry* last = m_lastContacts.Find(selfId, otherId);
    if (last)
        last->touched = true;
    if (GameObject* self = ObjectAt(selfId))
    {
        if (last)
            Post<CollisionEvent>(self->GetEventManager(), otherId, manifold, normalSign, otherIsTrigger);
        else
            Post<CollisionEnterEvent>(self->GetEventManager(), otherId, manifold, normalSign, otherIsTrigger);
    }
}

void CollisionSystem::PostUpdate(float)
{
    // The first delivery of the frame: the animation tasks read what handlers change.
    if (Graphics* graphics = m_factory ? m_factory->GetGraphicsSystem() : nullptr)
        graphics->WaitForUpdate();
    m_lastContacts.ForEach([this](unsigned selfId, const ContactEntry& entry) {
        if (entry.touched)
            return;
        // The two sides of a contact have separate entries, so each object is told of its own
        // exit. The other object is passed by id without a lookup and may be gone by now.
        GameObject* self = ObjectAt(selfId);
        if (self && self->GetEventManager()->HasListeners<CollisionExitEvent>())
            EventDispatcher(self->GetEventManager())
                .DispatchEvent<CollisionExitEvent>(OEGORef(entry.otherId), entry.otherIsTrigger);
    });
    // Object updates run after the enter, stay and exit events of the step. The try block is
    // inside the walk, so one failing object does not keep the others from updating.
    if (m_factory)
        WalkPagesOfNow(m_factory->GetGameObjectPool(), [](GameObject& object) {
            try
            {
                object.Update();
            }
            catch (const std::exception& e)
            {
                std::cout << "Script Error : " << e.what() << std::endl;
            }
        });
    // This step's contacts become the ones the next step compares with. They were all added with
    // touched false, so no reset is needed; the old table is cleared in the next Update.
    m_lastContacts.Swap(m_contacts);
}
}
