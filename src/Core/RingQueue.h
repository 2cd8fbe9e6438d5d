#pragma once

#include "Core/CpuPause.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace OrvaneEngine
{
// A lock-free FIFO for many pushing and many popping threads. Values sit in a ring of cells
// whose sequence numbers say, for each absolute position, whether the cell is free, full or
// read: a push or a pop is one compare-and-swap on its own end's counter plus its cell, and a
// thread polling an empty queue only reads. A push that finds the ring full closes it and
// goes on in a ring twice the size; readers drain the closed ring first, so the order holds.
// Closed rings stay allocated (unused) until the queue goes: the memory is bounded by twice
// the largest backlog, and a steady stream allocates nothing.
// CellAlignment 64 gives each value a cache line of its own, for queues whose neighbouring
// values are taken by different threads at the same moment.
template <typename T, std::size_t CellAlignment = alignof(std::uint64_t)>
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

    void Push(const T& value) { PushAll(&value, 1); }

    // Makes room for `capacity` values waiting at once, so that pushes stay within the
    // storage allocated here: a ring too small is closed now and a large enough one follows.
    // Pushing side; safe beside other pushes and pops.
    void Reserve(std::size_t capacity)
    {
        Ring* ring = m_tail.load(std::memory_order_acquire);
        while (ring->mask + 1 < capacity)
        {
            ring->enqueue.fetch_or(kClosed, std::memory_order_acq_rel);
            ring = Advance(m_tail, ring, true, capacity);
        }
    }

    // Pushes values[0, count) as if one by one, in order, reserving as many cells at a time
    // as are free: a burst costs one compare-and-swap per ring instead of one per value.
    void PushAll(const T* values, std::size_t count)
    {
        Ring* ring = m_tail.load(std::memory_order_acquire);
        while (count > 0)
        {
            const std::size_t pushed = ring->TryPush(values, count);
            values += pushed;
            count -= pushed;
            if (count > 0 && pushed == 0)
                ring = Advance(m_tail, ring, true);
        }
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
        {
            // A ready value answers without a look at the pushers' counter.
            const std::uint64_t pos = ring->dequeue.load(std::memory_order_acquire);
            if (ring->cells[pos & ring->mask].sequence.load(std::memory_order_acquire) == pos + 1)
                return false;
            const std::uint64_t end = ring->enqueue.load(std::memory_order_acquire);
            if ((end & ~kClosed) > pos)
                return false; // a value on its way in
            if (!(end & kClosed))
                return true;
            // Closed and drained: the rest is in the next ring.
        }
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
            CpuPause();
        if (round < 6)
            ++round;
    }

    struct alignas(CellAlignment) Cell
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

        // Pushes the first k values into k free cells in a row, for the largest such k up to
        // `count`; 0 when the ring is closed (it may close it, being full).
        std::size_t TryPush(const T* values, std::size_t count)
        {
            std::uint64_t pos = enqueue.load(std::memory_order_relaxed);
            unsigned int round = 0;
            for (;;)
            {
                if (pos & kClosed)
                    return 0;
                // Cells stay free until their position is reserved, so those seen free now are
                // still free once the reservation below holds.
                std::size_t free = 0;
                while (free < count && cells[(pos + free) & mask].sequence.load(std::memory_order_acquire) == pos + free)
                    ++free;
                if (free > 0)
                {
                    if (enqueue.compare_exchange_weak(pos, pos + free, std::memory_order_relaxed))
                    {
                        for (std::size_t i = 0; i < free; ++i)
                        {
                            Cell& cell = cells[(pos + i) & mask];
                            cell.value = values[i];
                            cell.sequence.store(pos + i + 1, std::memory_order_release);
                        }
                        return free;
                    }
                    BackOff(round);
                    pos = enqueue.load(std::memory_order_relaxed);
                }
                else if (static_cast<std::int64_t>(cells[pos & mask].sequence.load(std::memory_order_acquire) - pos) < 0)
                {
                    // The value of the last round is still there: full.
                    enqueue.fetch_or(kClosed, std::memory_order_acq_rel);
                    return 0;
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
                    // Only a ring with a successor can be drained: polling an empty queue
                    // leaves the pushers' counter alone.
                    if (!next.load(std::memory_order_acquire))
                        return Nothing;
                    const std::uint64_t end = enqueue.load(std::memory_order_acquire);
                    return (end & kClosed) && (end & ~kClosed) == pos ? Drained : Nothing;
                }
                else
                    pos = dequeue.load(std::memory_order_relaxed);
            }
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
    static Ring* Advance(std::atomic<Ring*>& end, Ring* ring, bool make, std::size_t capacity = 0)
    {
        Ring* next = ring->next.load(std::memory_order_acquire);
        if (!next)
        {
            if (!make)
                return nullptr;
            auto grown = std::make_unique<Ring>(RoundUp(std::max(2 * (ring->mask + 1), capacity)));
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
