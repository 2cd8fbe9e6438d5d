#pragma once

#include <tbb/concurrent_queue.h>

#include <cstddef>
#include <memory_resource>
#include <mutex>

namespace OrvaneEngine
{
namespace Detail
{
// Draws the queue's pages from a memory resource. Unlike polymorphic_allocator it constructs
// plainly, as the queue's internal types expect.
template <typename T>
struct PageAllocator
{
    using value_type = T;

    explicit PageAllocator(std::pmr::memory_resource* pool) noexcept : pool(pool) {}
    template <typename U>
    PageAllocator(const PageAllocator<U>& other) noexcept : pool(other.pool)
    {
    }

    T* allocate(std::size_t n) { return static_cast<T*>(pool->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool->deallocate(p, n * sizeof(T), alignof(T)); }
    friend bool operator==(const PageAllocator& a, const PageAllocator& b) { return a.pool == b.pool; }

    std::pmr::memory_resource* pool;
};

// A block pool behind one plain mutex. The queue takes a page every few pushes on one thread
// and gives it back on another; the lock is short and rarely contended, where the
// synchronised pool's reader-writer lock sends every cross-thread return down its slow path.
class LockedPoolResource final : public std::pmr::memory_resource
{
private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pool.allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pool.deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::mutex m_mutex;
    std::pmr::unsynchronized_pool_resource m_pool;
};

// Base-from-member: the pool must exist before the queue that draws from it and outlive it.
struct QueuePagePool
{
    LockedPoolResource pagePool;
};
}

// TBB's lock-free multi-producer FIFO, its pages going back to a private pool when they empty: a steady
// push/pop stream stops touching the heap once the pool holds the peak number of pages.
template <typename T>
class PooledConcurrentQueue : private Detail::QueuePagePool,
                              public tbb::concurrent_queue<T, Detail::PageAllocator<T>>
{
    using Queue = tbb::concurrent_queue<T, Detail::PageAllocator<T>>;

public:
    PooledConcurrentQueue() : Queue(Detail::PageAllocator<T>(&pagePool)) {}
    PooledConcurrentQueue(const PooledConcurrentQueue&) = delete;
    PooledConcurrentQueue& operator=(const PooledConcurrentQueue&) = delete;
};
}
