#pragma once

#include "Core/Page.h"
#include "Core/SerialQueue.h"
#include "System/Event/EventQueue.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace OrvaneEngine
{
class Event;

// A manager's pool of one event type, as each queued node names it: the delivering thread
// gives the event back through it and finds its listeners by `type`.
struct BaseEventHolder
{
    explicit BaseEventHolder(unsigned int eventType) : type(eventType) {}
    virtual ~BaseEventHolder() = default;
    // The node's slot is free again; the event stays constructed in it.
    virtual void ReleaseEvent(EventNode* node) = 0;

    const unsigned int type; // the event type's index (TypeIndexOf<TypeFamily::Event, T>)
};

// Free slots that posting threads took from a pool ahead of need and handed back unused,
// when they moved on to another manager or ended. It outlives the pool, since a thread may
// hand back after the manager is gone; nobody reads the slots then.
struct HandedBackSlots
{
    std::atomic<bool> poolGone{false};
    std::atomic<std::size_t> count{0}; // read before the mutex: mostly nothing is here
    std::mutex mutex;
    std::vector<EventNode*> slots; // oldest first
};

// The pool of one event type on one manager: pages of 64 slots that never move and are only
// added, each slot with its queue node in a page of nodes beside it. A free slot goes by its
// node. Slots are taken under the manager's pool lock and released on the delivering thread
// without it: one side each of the free queue, which needs nothing more.
template <typename T>
struct EventHolder : BaseEventHolder
{
    using Slot = typename Page<T, 64>::Data;

    // Slots released by delivery, in order of release.
    SerialQueue<EventNode*> m_freeSlots;
    std::list<Page<T, 64>> m_pages;
    std::list<std::array<EventNode, 64>> m_nodes; // m_nodes[p][i] links m_pages[p][i]
    // Shared with the threads that hold slots of this pool in stock.
    const std::shared_ptr<HandedBackSlots> m_handedBack = std::make_shared<HandedBackSlots>();

    explicit EventHolder(unsigned int eventType) : BaseEventHolder(eventType) { AddPage(); }
    ~EventHolder() override { m_handedBack->poolGone.store(true, std::memory_order_release); }

    // Hands out a slot holding a copy of event.
    T* Allocate(const T& event)
    {
        EventNode* node = nullptr;
        TakeFree(&node, 1);
        return Fill(node, event);
    }

    // Under the manager's pool lock: up to `wanted` free slots, oldest first. The pool keeps one
    // unless that one is all it has: it grows when its last free slot is handed out, not
    // when one is missing, whoever holds slots in stock.
    unsigned int TakeFree(EventNode** out, unsigned int wanted)
    {
        unsigned int taken = 0;
        // Nothing free only after an earlier page growth failed; never wait for a release
        // here, the thread that would release may be this one.
        while (!TryTake(out[0]))
            AddPage();
        for (taken = 1; !NothingFree(); ++taken)
            if (taken == wanted || !TryTake(out[taken]))
                return taken;
        if (taken > 1)
        {
            // The pool's last slot stays in it, first in line again.
            std::lock_guard<std::mutex> lock(m_handedBack->mutex);
            m_handedBack->slots.insert(m_handedBack->slots.begin(), out[--taken]);
            m_handedBack->count.fetch_add(1, std::memory_order_relaxed);
        }
        else
            AddPage();
        return taken;
    }

    // Copies event into a free slot of this pool; needs no lock, the slot is the caller's.
    // Every slot always holds a live T: the old event goes, the new one is copied in, and a
    // failed copy leaves a default one so the pool's destructor stays sound.
    static T* Fill(EventNode* node, const T& event)
    {
        Slot* slot = SlotOf(static_cast<T*>(node->event));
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
    void ReleaseEvent(EventNode* node) override
    {
        SlotOf(static_cast<T*>(node->event))->inUse = false;
        m_freeSlots.Push(node);
    }

    // Under the manager's pool lock, when no slot is free: the new page's slots are handed out
    // first, in slot order, then the slots released from then on.
    void AddPage()
    {
        Page<T, 64>& page = m_pages.emplace_back();
        std::array<EventNode, 64>* nodes = nullptr;
        try
        {
            nodes = &m_nodes.emplace_back();
        }
        catch (...)
        {
            m_pages.pop_back();
            throw;
        }
        for (std::size_t i = 0; i < page.Size(); ++i)
        {
            page[i].inUse = false;
            (*nodes)[i].event = &page[i].value;
            (*nodes)[i].holder = this;
        }
        if (m_fresh == m_nodes.end())
        {
            m_fresh = std::prev(m_nodes.end());
            m_freshNext = 0;
        }
    }

private:
    // The free slots are those handed back (taken first: they left the front of the line),
    // the unused tail of the page list (never released yet), then the released ones; a page
    // is only added when all are empty.
    // value is the slot's first member, so the two addresses are the same.
    static Slot* SlotOf(T* event) { return reinterpret_cast<Slot*>(event); }

    bool TryTake(EventNode*& slot)
    {
        if (m_handedBack->count.load(std::memory_order_relaxed) != 0)
        {
            std::lock_guard<std::mutex> lock(m_handedBack->mutex);
            slot = m_handedBack->slots.front();
            m_handedBack->slots.erase(m_handedBack->slots.begin());
            m_handedBack->count.fetch_sub(1, std::memory_order_relaxed);
            return true;
        }
        if (m_fresh == m_nodes.end())
            return m_freeSlots.TryPop(slot);
        slot = &(*m_fresh)[m_freshNext];
        if (++m_freshNext == m_fresh->size())
        {
            ++m_fresh;
            m_freshNext = 0;
        }
        return true;
    }
    bool NothingFree()
    {
        return m_handedBack->count.load(std::memory_order_relaxed) == 0 && m_fresh == m_nodes.end() &&
               m_freeSlots.Empty();
    }

    typename std::list<std::array<EventNode, 64>>::iterator m_fresh = m_nodes.end();
    std::size_t m_freshNext = 0;
};

// A posting thread's free slots of one pool, taken a batch at a time under the manager's
// pool lock: the posts in between copy their event into its slot before taking the queue's
// lock, and hold it only for the append. Slots left over when the thread posts to another manager, or
// ends, go back to their pool.
template <typename T>
struct SlotStock
{
    static constexpr unsigned int kMaxBatch = 16;

    static SlotStock& OfThisThread()
    {
        thread_local SlotStock stock;
        return stock;
    }

    ~SlotStock() { HandBack(); }

    // Whether a slot of manager's pool is in stock. A manager made where a destroyed one
    // was is another manager: its pool is not the gone one.
    bool Serves(const void* manager) const
    {
        return m_manager == manager && m_next < m_count && !m_pool->poolGone.load(std::memory_order_acquire);
    }
    EventNode* Take() { return m_slots[m_next++]; }

    // Before the pool lock of manager, whose pool this stock may not be.
    void Leave(const void* manager)
    {
        if (m_manager == manager && m_pool && !m_pool->poolGone.load(std::memory_order_acquire))
            return;
        HandBack();
        m_batch = 0;
    }

    // Under the pool lock of holder's manager, once Leave made room: each refill of one pool
    // takes twice the last, so a thread that alternates managers takes one slot at a time
    // and hands nothing back.
    void Restock(const void* manager, EventHolder<T>& holder)
    {
        if (m_pool != holder.m_handedBack)
            m_pool = holder.m_handedBack;
        m_manager = manager;
        m_batch = std::min(std::max(2 * m_batch, 1u), kMaxBatch);
        m_next = m_count = 0;
        m_count = holder.TakeFree(m_slots, m_batch);
    }

private:
    void HandBack()
    {
        if (m_next < m_count && !m_pool->poolGone.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(m_pool->mutex);
            m_pool->slots.insert(m_pool->slots.end(), m_slots + m_next, m_slots + m_count);
            m_pool->count.fetch_add(m_count - m_next, std::memory_order_relaxed);
        }
        m_pool.reset();
        m_manager = nullptr;
        m_next = m_count = 0;
    }

    const void* m_manager = nullptr;
    std::shared_ptr<HandedBackSlots> m_pool; // keeps the hand-back list of the pool in stock
    unsigned int m_next = 0;
    unsigned int m_count = 0;
    unsigned int m_batch = 0;
    EventNode* m_slots[kMaxBatch];
};
}
