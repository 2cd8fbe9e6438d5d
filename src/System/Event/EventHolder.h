#pragma once

#include "Core/Page.h"
#include "Core/SerialQueue.h"

#include <list>
#include <new>

namespace OrvaneEngine
{
class Event;

// A manager's pool of one event type, as the manager's queue names it beside each event: the
// delivering thread gives the event back through it and finds its listeners by `type`.
struct BaseEventHolder
{
    explicit BaseEventHolder(unsigned int eventType) : type(eventType) {}
    virtual ~BaseEventHolder() = default;
    // The event's slot is free again; the event stays constructed in it.
    virtual void ReleaseEvent(Event* event) = 0;

    const unsigned int type; // the event type's index (TypeIndexOf<TypeFamily::Event, T>)
};

// The pool of one event type on one manager: pages of 64 slots that never move and are only
// added. Allocate runs under the manager's mutex, Release on the delivering thread without
// it: one side each of the free queue, which needs nothing more.
template <typename T>
struct EventHolder : BaseEventHolder
{
    using Slot = typename Page<T, 64>::Data;

    // Slots released by delivery, in order of release.
    SerialQueue<Slot*> m_freeSlots;
    std::list<Page<T, 64>> m_pages;

    explicit EventHolder(unsigned int eventType) : BaseEventHolder(eventType) { AddPage(); }

    // Hands out a slot holding a copy of event.
    T* Allocate(const T& event)
    {
        Slot* slot = nullptr;
        // Nothing free only after an earlier page growth failed; never wait for a release
        // here, the thread that would release may be this one.
        while (!TryTake(slot))
            AddPage();
        // Grow when the last free slot is taken, not when one is missing.
        if (NothingFree())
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
        m_freeSlots.Push(slot);
    }
    void ReleaseEvent(Event* event) override { Release(static_cast<T*>(event)); }

    // Under the manager's mutex, when no slot is free: the new page's slots are handed out
    // first, in slot order, then the slots released from then on.
    void AddPage()
    {
        Page<T, 64>& page = m_pages.emplace_back();
        for (Slot& slot : page.data)
            slot.inUse = false;
        if (m_fresh == m_pages.end())
        {
            m_fresh = std::prev(m_pages.end());
            m_freshNext = 0;
        }
    }

private:
    // The free slots are the unused tail of the page list (never released yet), then the
    // released ones; a page is only added when both are empty.
    bool TryTake(Slot*& slot)
    {
        if (m_fresh == m_pages.end())
            return m_freeSlots.TryPop(slot);
        slot = &(*m_fresh)[m_freshNext];
        if (++m_freshNext == Page<T, 64>::Size())
        {
            ++m_fresh;
            m_freshNext = 0;
        }
        return true;
    }
    bool NothingFree() { return m_fresh == m_pages.end() && m_freeSlots.Empty(); }

    typename std::list<Page<T, 64>>::iterator m_fresh = m_pages.end();
    std::size_t m_freshNext = 0;
};
}
