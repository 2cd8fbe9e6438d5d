#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace OrvaneEngine
{
// A lock-free FIFO for many pushing and many popping threads. Values sit in a ring of cells
// whose sequence numbers say, for each absolute position, whether the cell is free, full or
// read: a push or a pop is one compare-and-swap on its own end's counter plus its cell, and a
// thread polling an empty queue only reads. A push that finds the ring full closes it and
// goes on in a ring twice the size; readers drain the closed ring first, so the order holds.
// Closed rings stay allocated (unused) until the queue goes: the memory is bounded by twice
// the largest backlog, and a steady stream allocates nothing.
template <typename T>
class RingQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes between threads");

public:
    explicit RingQueue(std::size_t capacity = 1024) : m_first(new Ring(RoundUp(capacity)))
    {
        m_tail.store(m_first, std::memory_order_relaxed);
        m_head.store(m_first, std::memory_order_relaxed);
    }
    RingQueue(const RingQueue&) = delete;
    RingQueue& operator=(const RingQueue&) = delete;
    ~RingQueue()
    {
        for (Ring* ring = m_first; ring;)
            delete std::exchange(ring, ring->next.load(std::memory_order_acquire));
    }

    void Push(const T& value)
    {
        Ring* ring = m_tail.load(std::memory_order_acquire);
        while (!ring->TryPush(value))
            ring = Advance(m_tail, ring, true);
    }

    bool TryPop(T& out)
    {
        Ring* ring = m_head.load(std::memory_order_acquire);
        for (;;)
        {
            switch (ring->TryPop(out))
            {
            case Ring::Popped: return true;
            case Ring::Nothing: return false;
            case Ring::Drained: break;
            }
            if (!(ring = Advance(m_head, ring, false)))
                return false;
        }
    }

    // Whether a pop would find nothing now; any thread.
    bool Empty() const
    {
        for (Ring* ring = m_head.load(std::memory_order_acquire); ring; ring = ring->next.load(std::memory_order_acquire))
            if (!ring->IsDrained())
                return !ring->HasWaiting();
        return true;
    }

    // Values pushed and not yet popped; exact only while no thread pushes or pops.
    std::size_t UnsafeSize() const
    {
        std::size_t size = 0;
        for (Ring* ring = m_head.load(std::memory_order_acquire); ring; ring = ring->next.load(std::memory_order_acquire))
            size += static_cast<std::size_t>((ring->enqueue.load(std::memory_order_acquire) & ~kClosed) -
                                             ring->dequeue.load(std::memory_order_acquire));
        return size;
    }

private:
    static constexpr std::uint64_t kClosed = std::uint64_t(1) << 63;

    static std::size_t RoundUp(std::size_t capacity)
    {
        std::size_t size = 2;
        while (size < capacity)
            size *= 2;
        return size;
    }

    // After a lost compare-and-swap: wait a little, longer each time, so that threads racing
    // for one end stop passing its cache line round between them.
    static void BackOff(unsigned int& round)
    {
        for (unsigned int i = 0; i < (1u << round); ++i)
        {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
        if (round < 6)
            ++round;
    }

    struct Cell
    {
        // pos: free for the value of position pos; pos + 1: holds it; pos + capacity: read,
        // free for the next round.
        std::atomic<std::uint64_t> sequence;
        T value;
    };

    struct Ring
    {
        enum PopResult
        {
            Popped,
            Nothing, // empty for now, or a push in progress
            Drained, // closed and every value taken: the rest is in the next ring
        };

        explicit Ring(std::size_t capacity) : mask(capacity - 1), cells(new Cell[capacity])
        {
            for (std::size_t i = 0; i < capacity; ++i)
                cells[i].sequence.store(i, std::memory_order_relaxed);
        }

        // False when the ring is closed (it may close it, being full).
        bool TryPush(const T& value)
        {
            std::uint64_t pos = enqueue.load(std::memory_order_relaxed);
            unsigned int round = 0;
            for (;;)
            {
                if (pos & kClosed)
                    return false;
                Cell& cell = cells[pos & mask];
                const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
                if (sequence == pos)
                {
                    if (enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    {
                        cell.value = value;
                        cell.sequence.store(pos + 1, std::memory_order_release);
                        return true;
                    }
                    BackOff(round);
                    pos = enqueue.load(std::memory_order_relaxed);
                }
                else if (static_cast<std::int64_t>(sequence - pos) < 0)
                {
                    // The value of the last round is still there: full.
                    enqueue.fetch_or(kClosed, std::memory_order_acq_rel);
                    return false;
                }
                else
                    pos = enqueue.load(std::memory_order_relaxed);
            }
        }

        PopResult TryPop(T& out)
        {
            std::uint64_t pos = dequeue.load(std::memory_order_relaxed);
            unsigned int round = 0;
            for (;;)
            {
                Cell& cell = cells[pos & mask];
                const std::uint64_t sequence = cell.sequence.load(std::memory_order_acquire);
                if (sequence == pos + 1)
                {
                    if (dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                    {
                        out = cell.value;
                        cell.sequence.store(pos + mask + 1, std::memory_order_release);
                        return Popped;
                    }
                    BackOff(round);
                    pos = dequeue.load(std::memory_order_relaxed);
                }
                else if (static_cast<std::int64_t>(sequence - (pos + 1)) < 0)
                {
                    const std::uint64_t end = enqueue.load(std::memory_order_acquire);
                    return (end & kClosed) && (end & ~kClosed) == pos ? Drained : Nothing;
                }
                else
                    pos = dequeue.load(std::memory_order_relaxed);
            }
        }

        bool IsDrained() const
        {
            const std::uint64_t end = enqueue.load(std::memory_order_acquire);
            return (end & kClosed) && (end & ~kClosed) == dequeue.load(std::memory_order_acquire);
        }
        // A value is ready or being pushed.
        bool HasWaiting() const
        {
            const std::uint64_t pos = dequeue.load(std::memory_order_acquire);
            if (cells[pos & mask].sequence.load(std::memory_order_acquire) == pos + 1)
                return true;
            return (enqueue.load(std::memory_order_acquire) & ~kClosed) > pos;
        }

        // Each end's counter on its own line: pushers and poppers share only the cells.
        alignas(64) std::atomic<std::uint64_t> enqueue{0};
        alignas(64) std::atomic<std::uint64_t> dequeue{0};
        alignas(64) std::atomic<Ring*> next{nullptr};
        const std::uint64_t mask;
        const std::unique_ptr<Cell[]> cells;
    };

    // The ring after `ring`, made by a pusher that found it closed; moves `end` on to it.
    // Null for a popper that gets there before the pusher has linked it.
    static Ring* Advance(std::atomic<Ring*>& end, Ring* ring, bool make)
    {
        Ring* next = ring->next.load(std::memory_order_acquire);
        if (!next)
        {
            if (!make)
                return nullptr;
            auto grown = std::make_unique<Ring>(2 * (ring->mask + 1));
            if (ring->next.compare_exchange_strong(next, grown.get(), std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
                next = grown.release();
        }
        Ring* expected = ring;
        end.compare_exchange_strong(expected, next, std::memory_order_acq_rel, std::memory_order_acquire);
        return next;
    }

    Ring* const m_first;
    alignas(64) std::atomic<Ring*> m_tail{nullptr};
    alignas(64) std::atomic<Ring*> m_head{nullptr};
};
}
