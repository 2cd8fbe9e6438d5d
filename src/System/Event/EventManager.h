#pragma once

#include "Core/Assert.h"
#include "Core/TypeIndex.h"
#include "Core/TypeInfo.h"
#include "System/Event/Event.h"
#include "System/Event/EventHolder.h"
#include "System/Event/EventQueue.h"
#include "System/Event/QueueLock.h"

#include <atomic>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class EventListener;

// A mailbox of events. Any thread posts (QueueEvent: the event is copied into a slot the
// thread keeps in stock, then the slot's node is linked into the queue, which takes no lock);
// the main thread delivers (Update), registers, deregisters and clears. Delivery goes by the
// event's exact dynamic type, to the listeners of that type in registration order.
class EventManager
{
public:
    EventManager() = default;
    // Pools and the events still queued in them are destroyed, undelivered; the listeners
    // still attached are told, so none is left pointing here.
    virtual ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Appends, with no duplicate check: a listener registered twice is called twice.
    void RegisterListener(TypeInfo type, EventListener* listener);
    // Removes the first occurrence of listener from every list.
    void DeregisterListener(EventListener* listener);

    // Delivers until the queue is empty, events posted meanwhile included. May be called
    // again from a handler of this manager.
    void Update();
    // Releases every queued event undelivered.
    void ClearEvents();
    // Drops every list, stops every walk over them in progress, then ClearEvents().
    void ClearListeners();

    // Whether a listener is listed for events of exactly T: the main thread's test before
    // posting what nobody would hear.
    template <typename T>
    bool HasListeners() const
    {
        const unsigned int type = TypeIndexOf<TypeFamily::Event, T>();
        return type < m_listeners.size() && !m_listeners[type].empty();
    }

    // Posts a T built from args (nothing, its payload, or one T to copy); any thread.
    // The pointer names the queued event; posters never write through it.
    template <typename T, typename... Args>
    T* QueueEvent(Args&&... args);

private:
    friend class EventListener;

    // The pool of T on this manager, made on the first post of T. Under m_poolLock.
    template <typename T>
    EventHolder<T>& Holder();
    // A post that finds no slot of this manager in its thread's stock: it refills the stock
    // under m_poolLock and copies its event in there.
    template <typename T>
    T* QueueRestocking(const T& event, SlotStock<T>& stock);
    // The node's slot holds the whole event: from here on delivery may take it.
    void AddEventToQueue(EventNode* node) { m_tables->queue.Push(node); }
    // Delivering thread: the oldest queued event's node, or null. Re-entered Updates pop
    // from the same queue, so order holds across them.
    EventNode* NextQueued() { return m_tables->queue.Pop(); }
    void Deliver(EventNode* node);
    void RegisterListener(unsigned int type, EventListener* listener);

    // A listener that was registered here, or names this manager, is attached until one
    // of the two is destroyed.
    void Attach(EventListener* listener);
    // Removes every entry of listener from every list and forgets it.
    void Detach(EventListener* listener);

    // One event's walk over its type's list, innermost first through `outer` (Update may
    // re-enter). Removals move the walks over that list, so a listener is never skipped
    // because an earlier entry went; ClearListeners ends every walk.
    struct Walk
    {
        unsigned int type;
        std::size_t next; // the position called next
        std::size_t end;  // entries from here on joined during this event
        Walk* outer;
    };
    // Removes the entry at position from type's list and moves the walks over it.
    void EraseEntry(unsigned int type, std::size_t position);

    // First: an owner's frame pass reads it beside its own flags; nothing a poster writes
    // per event is in the manager itself.
    std::atomic<bool> m_posted{false};
    // Made by the first post, under m_poolLock: most game objects never receive an event,
    // and these are most of a manager's size. The main thread reads them only after seeing
    // m_posted, which the first post sets once they are made; a poster, only after a post
    // of its own made or found them.
    struct Tables
    {
        // By event type index; under m_poolLock. Outlives the queue, whose nodes are theirs.
        std::vector<std::unique_ptr<BaseEventHolder>> holders;
        EventQueue queue;
        // Delivering thread only: the walks in progress, innermost first.
        Walk* walks = nullptr;
    };
    // Walks exist only while events are delivered, so only once something was posted.
    Walk* Walks() const { return m_posted.load(std::memory_order_acquire) ? m_tables->walks : nullptr; }
    std::unique_ptr<Tables> m_tables;
    // The listeners of each event type, by the type's index, in registration order.
    std::vector<std::vector<EventListener*>> m_listeners;
    std::unordered_set<EventListener*> m_attached;
    // Guards the pools: taken by a poster once per batch of slots, and to make the tables.
    QueueLock m_poolLock;
};

template <typename T, typename... Args>
T* EventManager::QueueEvent(Args&&... args)
{
    static_assert(std::is_base_of_v<Event, T>, "only events can be posted");
    // Built before the lock: it needs none, and posts of other threads wait less.
    const T event(std::forward<Args>(args)...);
    SlotStock<T>& stock = SlotStock<T>::OfThisThread();
    if (!stock.Serves(this))
        return QueueRestocking(event, stock);
    // The slot is this thread's: the copy needs no lock either.
    EventNode* node = stock.Take();
    T* slot = EventHolder<T>::Fill(node, event);
    AddEventToQueue(node);
    return slot;
}

template <typename T>
T* EventManager::QueueRestocking(const T& event, SlotStock<T>& stock)
{
    stock.Leave(this);
    {
        const std::lock_guard<QueueLock> lock(m_poolLock);
        stock.Restock(this, Holder<T>());
    }
    EventNode* node = stock.Take();
    T* slot = EventHolder<T>::Fill(node, event);
    AddEventToQueue(node);
    return slot;
}

template <typename T>
EventHolder<T>& EventManager::Holder()
{
    const unsigned int type = TypeIndexOf<TypeFamily::Event, T>();
    if (!m_tables)
    {
        m_tables = std::make_unique<Tables>();
        m_posted.store(true, std::memory_order_release);
    }
    auto& holders = m_tables->holders;
    if (type >= holders.size())
        holders.resize(type + 1);
    if (!holders[type])
        holders[type] = std::make_unique<EventHolder<T>>(type);
    return static_cast<EventHolder<T>&>(*holders[type]);
}
}
