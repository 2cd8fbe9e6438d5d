#pragma once

namespace OrvaneEngine
{
// Asks for the cache line at address ahead of its use; a hint, nothing more.
inline void Prefetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
}
