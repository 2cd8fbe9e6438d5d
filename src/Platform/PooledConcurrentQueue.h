#pragma once

#include <tbb/concurrent_queue.h>

#include <cstddef>
#include <memory_resource>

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

// Base-from-member: the pool must exist before the queue that draws from it and outlive it.
struct QueuePagePool
{
    std::pmr::synchronized_pool_resource pagePool;
};
}

// A ConcurrentQueue whose pages go back to a private pool when they empty: a steady
// push/pop stream stops touching the heap once the pool holds the peak number of pages.
// Pages are taken on the pushing thread and given back on the popping one, hence the
// synchronised pool.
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
