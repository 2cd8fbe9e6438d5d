#pragma once

#include "Core/Page.h"
#include "Core/RingQueue.h"
#include "Core/TypeIndex.h"
#include "System/Task/BaseTaskContainer.h"
#include "System/Task/TaskContainerMap.h"
#include "System/Task/Task.h"
#include "System/Task/TaskMemberFunctionHandler.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace OrvaneEngine
{
// The pool of one handler type: pages of 64 handlers that never shrink, and a lock-free
// free list. Allocation and page growth are serialised by the submitting function's mutex;
// Release runs on the workers without a lock.
template <typename Handler>
class TaskContainer final : public BaseTaskContainer
{
public:
    using PageType = Page<Handler, 64>;
    using Slot = typename PageType::Data;

    TaskContainer() { AddPage(); }
    TaskContainer(const TaskContainer&) = delete;
    TaskContainer& operator=(const TaskContainer&) = delete;
    ~TaskContainer() override = default;

    // Builds the handler from the parts and returns it as a task bound to this pool.
    template <typename... Parts>
    Task AddTask(Parts&&... parts)
    {
        const Handler value(std::forward<Parts>(parts)...);
        return Task(Allocate(value), this);
    }

    Handler* Allocate(const Handler& value)
    {
        Slot* slot = nullptr;
        while (!m_freeSlots.TryPop(slot))
        {
            // Empty only when an earlier page failed to come: try again now.
            if (m_freeSlots.Empty())
                AddPage();
        }
        // Whoever takes the last free slot refills the list, so it is never empty here.
        if (m_freeSlots.Empty())
        {
            try
            {
                AddPage();
            }
            catch (...)
            {
                m_freeSlots.Push(slot);
                throw;
            }
        }

        // The old handler lives until its slot is reused; replace it with a copy of the value.
        Handler* handler = &slot->value;
        std::destroy_at(handler);
        try
        {
            std::construct_at(handler, value);
        }
        catch (...)
        {
            // Leave a live handler in the slot (the page destroys it later) and keep the slot free.
            std::construct_at(handler);
            m_freeSlots.Push(slot);
            throw;
        }
        slot->inUse = true;
        return handler;
    }

    void AddPage()
    {
        // Room on the free list for every slot at once: releases never allocate.
        m_freeSlots.Reserve((m_pages.size() + 1) * PageType::Size());
        PageType& page = m_pages.emplace_back();
        for (Slot& slot : page.data)
        {
            slot.inUse = false;
            m_freeSlots.Push(&slot);
        }
    }

    void Release(TaskHandlerFunction* handler) override { ReleaseAll(&handler, 1); }

    // The slots go on the free list as one burst, in the order given.
    void ReleaseAll(TaskHandlerFunction* const* handlers, std::size_t count) override
    {
        Slot* slots[kReleaseBurst];
        while (count > 0)
        {
            const std::size_t burst = count < kReleaseBurst ? count : kReleaseBurst;
            for (std::size_t i = 0; i < burst; ++i)
            {
                slots[i] = SlotOf(handlers[i]);
                slots[i]->inUse = false;
            }
            m_freeSlots.PushAll(slots, burst);
            handlers += burst;
            count -= burst;
        }
    }

    // Quiescent reads for tools and tests: no submission or release may run meanwhile.
    std::size_t GetPageCount() const { return m_pages.size(); }
    std::size_t GetFreeCount() const { return static_cast<std::size_t>(m_freeSlots.UnsafeSize()); }
    std::size_t GetInUseCount() const
    {
        std::size_t count = 0;
        for (const PageType& page : m_pages)
            for (const Slot& slot : page.data)
                count += slot.inUse ? 1 : 0;
        return count;
    }

private:
    static constexpr std::size_t kReleaseBurst = 32;

    // The handler is the first member of its slot: the two share an address.
    static Slot* SlotOf(TaskHandlerFunction* handler) { return reinterpret_cast<Slot*>(static_cast<Handler*>(handler)); }

    // Pushed by the workers' releases, popped by submitters in turn (under the submission mutex).
    RingQueue<Slot*> m_freeSlots{128};
    std::list<PageType> m_pages;
};

// Serialises allocation and page growth in every pool of Handler. Keyed by the handler type
// alone: submissions of a base class's function and of the owner's own share a pool.
template <typename Handler>
std::mutex& TaskSubmissionMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The pool of Handler in the map, made on first use. The caller holds TaskSubmissionMutex,
// so only a submitter of another map can race here.
template <typename Handler>
TaskContainer<Handler>& GetTaskContainer(TaskContainerMap& containers)
{
    const unsigned int index = TypeIndexOf<TypeFamily::TaskHandler, Handler>();
    BaseTaskContainer* found = containers.Find(index);
    if (!found)
        found = containers.Insert(index, std::make_unique<TaskContainer<Handler>>());
    return static_cast<TaskContainer<Handler>&>(*found);
}

// object->function(arguments...) as a task whose handler, holding copies of the arguments,
// comes from its pool in the map; `queue` takes the task while the pool's type is still
// locked, so that allocation and queueing of one handler type go in one order. The function
// may be a base class's (&System::Update): the handler type still names Owner.
template <typename Owner, typename... Args, typename Class, typename Queue>
    requires std::is_base_of_v<Class, Owner>
void AddMemberTask(TaskContainerMap& containers, Queue&& queue, Owner* object, void (Class::*function)(Args...),
                   const std::decay_t<Args>&... arguments)
{
    using Handler = TaskMemberFunctionHandler<Owner, Args...>;
    std::lock_guard<std::mutex> lock(TaskSubmissionMutex<Handler>());
    TaskContainer<Handler>& container = GetTaskContainer<Handler>(containers);
    queue(container.AddTask(object, static_cast<typename Handler::Function>(function), arguments...));
}

// The pool of Handler in the map, or null before its first submission.
template <typename Handler>
const TaskContainer<Handler>* FindTaskContainer(const TaskContainerMap& containers)
{
    return static_cast<const TaskContainer<Handler>*>(
        containers.Find(TypeIndexOf<TypeFamily::TaskHandler, Handler>()));
}
}
