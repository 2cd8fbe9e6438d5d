#pragma once
// Counts every heap allocation of the benchmark program, queue pages and over-aligned pools
// included, so a benchmark can report what it allocates once warm. Include it in exactly one
// source file of a program: it replaces the global operator new and delete.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace BenchAllocations
{
inline std::atomic<long long> count{0};

// Out of line, so the compiler never pairs an inlined operator new with free().
[[gnu::noinline]] inline void* Allocate(std::size_t size, std::size_t alignment)
{
    count.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    return alignment > alignof(std::max_align_t)
               ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
               : std::malloc(size);
}

[[gnu::noinline]] inline void Free(void* p) noexcept { std::free(p); }

inline long long Now() { return count.load(std::memory_order_relaxed); }
}

void* operator new(std::size_t size)
{
    if (void* p = BenchAllocations::Allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* p = BenchAllocations::Allocate(size, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return BenchAllocations::Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return BenchAllocations::Allocate(size, 0); }
void operator delete(void* p) noexcept { BenchAllocations::Free(p); }
void operator delete[](void* p) noexcept { BenchAllocations::Free(p); }
void operator delete(void* p, std::size_t) noexcept { BenchAllocations::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { BenchAllocations::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { BenchAllocations::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { BenchAllocations::Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { BenchAllocations::Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { BenchAllocations::Free(p); }
