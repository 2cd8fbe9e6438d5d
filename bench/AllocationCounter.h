#pragma once

// Counts every C++ heap allocation of the benchmark program that includes this header, in
// one of its source files: the global allocation functions are replaced here.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace OrvaneBench
{
inline std::atomic<unsigned long long> g_allocations{0};

inline unsigned long long Allocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

// Out of line, so the compiler does not pair an inlined operator new with free().
[[gnu::noinline]] inline void* CountedAllocate(std::size_t size, std::size_t align = 0)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
}

void* operator new(std::size_t size) { return OrvaneBench::CountedAllocate(size); }
void* operator new[](std::size_t size) { return OrvaneBench::CountedAllocate(size); }
void* operator new(std::size_t size, std::align_val_t a)
{
    return OrvaneBench::CountedAllocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return OrvaneBench::CountedAllocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return OrvaneBench::CountedAllocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
