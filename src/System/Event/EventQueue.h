#pragma once

#include "Core/CpuPause.h"

#include <atomic>
#include <thread>

namespace OrvaneEngine
{
class Event;
struct BaseEventHolder;

// The link of one pooled event slot into a manager's queue. Made with the slot's page and
// kept for the pool's life: a post links what it already holds and allocates nothing.
struct EventNode
{
    std::atomic<EventNode*> next{nullptr}; // null whenever the node is not queued
    Event* event = nullptr;
    BaseEventHolder* holder = nullptr;
};

// The queue of a manager: any thread pushes, one thread at a time pops. A push is one
// exchange on the tail and one store into the node before it, so posters never wait for one
// another; queue order is the order of the exchanges. A post is complete between its two
// steps only on the popping side, which waits out those few instructions when it reaches
// one, as it would wait for the holder of a lock. The popping side keeps a stub node of its
// own, put back behind the last node when it takes that one, so a node leaves the queue
// only once its successor is known and can be reused at once.
class EventQueue
{
public:
    EventQueue() = default;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Any thread; node->next is null.
    void Push(EventNode* node)
    {
        EventNode* prev = m_tail.exchange(node, std::memory_order_acq_rel);
        prev->next.store(node, std::memory_order_release);
    }

    // Popping side: the oldest node, unlinked, or null when every post that was complete
    // when this began is taken.
    EventNode* Pop()
    {
        EventNode* head = m_head;
        EventNode* next = head->next.load(std::memory_order_acquire);
        if (head == &m_stub)
        {
            if (!next)
            {
                if (m_tail.load(std::memory_order_relaxed) == &m_stub)
                    return nullptr;
                next = AwaitLink(head);
            }
            m_head = head = next;
            next = head->next.load(std::memory_order_acquire);
        }
        if (!next)
        {
            // The last node: the stub goes behind it, unless a post already did.
            if (m_tail.load(std::memory_order_relaxed) == head)
            {
                m_stub.next.store(nullptr, std::memory_order_relaxed);
                Push(&m_stub);
            }
            next = AwaitLink(head);
        }
        m_head = next;
        head->next.store(nullptr, std::memory_order_relaxed);
        return head;
    }

private:
    // A post has taken the tail after node and is about to link it.
    static EventNode* AwaitLink(EventNode* node)
    {
        for (int spin = 0;; ++spin)
        {
            if (EventNode* next = node->next.load(std::memory_order_acquire))
                return next;
            if (spin < 64)
                CpuPause();
            else
                std::this_thread::yield();
        }
    }

    // Posters' line, apart from the popping side's.
    alignas(64) std::atomic<EventNode*> m_tail{&m_stub};
    alignas(64) EventNode* m_head = &m_stub;
    EventNode m_stub;
};
}
