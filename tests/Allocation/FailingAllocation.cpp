/*
 * Replaces the program's global new and delete with versions over malloc and free that can be told
 * to fail once. A test arms a per-thread flag, and the next new on that thread clears it and
 * throws, or returns null in the nothrow forms.
 */
#include "Allocation/FailingAllocation.h"

#include <cstdlib>
#include <new>

namespace
{
// Per thread, so an allocation on another thread neither fails nor uses up the failure.
thread_local bool t_failNext = false;

void* Allocate(std::size_t size)
{
    if (t_failNext)
    {
        // Cleared before the throw, so the code that handles the error can allocate again.
        t_failNext = false;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory, so zero asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align)
{
    if (t_failNext)
    {
        t_failNext = false;
        throw std::bad_alloc();
    }
    // The size is rounded up to the alignment: 100 bytes at 64 become (100 + 63) / 64 * 64 = 128.
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(a, ((size ? size : 1) + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
}

namespace OrvaneTest
{
void FailNextAllocation() { t_failNext = true; }
bool AllocationStillArmed() { return t_failNext; }
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception must not leave a noexcept function, so the armed failure turns into null here.
    try { return Allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return Allocate(size); } catch (...) { return nullptr; }
}
// Memory from malloc and from aligned_alloc both go back through free, so every form of delete can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
