#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace OrvaneEngine
{
// Tells the processor that this thread spins on memory another thread will change: it
// backs off for a few dozen cycles and lets the other hardware thread of its core run.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}
