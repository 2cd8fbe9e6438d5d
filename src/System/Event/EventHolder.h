#pragma once

#include "Core/Page.h"
#include "Platform/PooledConcurrentQueue.h"

#include <list>
#include <new>

namespace OrvaneEngine
{
struct BaseEventHolder
{
    virtual ~BaseEventHolder() = default;
};

// The pool of one event type on one manager: pages of 64 slots that never move and are
// only added. Allocate runs under the manager's mutex (one consumer); Release runs on the
// delivering thread without it, which the concurrent free queue makes safe.
template <typename T>
struct EventHolder : BaseEventHolder
{
    using Slot = typename Page<T, 64>::Data;

    PooledConcurrentQueue<Slot*> m_freeSlots;
    std::list<Page<T, 64>> m_pages;

    EventHolder() { AddPage(); }

    // Hands out a slot holding a copy of event.
    T* Allocate(const T& event)
    {
        Slot* slot = nullptr;
        // Empty only after an earlier page growth failed; never wait for a release here,
        // the thread that would release may be this one.
        while (!m_freeSlots.try_pop(slot))
            AddPage();
        // Grow when the last free slot is taken, not when one is missing.
        if (m_freeSlots.empty())
            AddPage();

        // Every slot always holds a live T: the old event goes, the new one is copied in,
        // and a failed copy leaves a default one so the pool's destructor stays sound.
        slot->inUse = true;
        slot->value.~T();
        try
        {
            ::new (static_cast<void*>(&slot->value)) T(event);
        }
        catch (...)
        {
            ::new (static_cast<void*>(&slot->value)) T();
            throw;
        }
        return &slot->value;
    }

    // The event stays constructed in its slot until the slot is handed out again.
    void Release(T* event)
    {
        // value is the slot's first member, so the two addresses are the same.
        Slot* slot = reinterpret_cast<Slot*>(event);
        slot->inUse = false;
        m_freeSlots.push(slot);
    }

    void AddPage()
    {
        Page<T, 64>& page = m_pages.emplace_back();
        for (Slot& slot : page.data)
        {
            slot.inUse = false;
            m_freeSlots.push(&slot);
        }
    }
};
}
