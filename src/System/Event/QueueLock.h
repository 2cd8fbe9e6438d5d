#pragma once

#include "Core/CpuPause.h"

#include <atomic>

namespace OrvaneEngine
{
// The lock of an event manager's pools, held for one refill of a thread's slot stock: a few
// dozen instructions. Taking it free is one compare-exchange with no call, and it fits beside
// what it guards on one cache line. A contended taker spins briefly, since the holder is about to let go, and
// sleeps only after that, so a descheduled holder costs no spinning.
class QueueLock
{
public:
    void lock()
    {
        int expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            LockContended();
    }
    void unlock()
    {
        if (m_state.exchange(kFree, std::memory_order_release) == kSleepers)
            m_state.notify_one();
    }

private:
    static constexpr int kFree = 0;
    static constexpr int kHeld = 1;
    static constexpr int kSleepers = 2; // held, and a taker may be asleep

    void LockContended()
    {
        for (int spin = 0; spin < 128; ++spin)
        {
            CpuPause();
            int expected = kFree;
            if (m_state.load(std::memory_order_relaxed) == kFree &&
                m_state.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                              std::memory_order_relaxed))
                return;
        }
        // Whoever wins from here on leaves kSleepers behind, so the unlock after it wakes the
        // next sleeper even when it was not the one that slept.
        while (m_state.exchange(kSleepers, std::memory_order_acquire) != kFree)
            m_state.wait(kSleepers, std::memory_order_relaxed);
    }

    std::atomic<int> m_state{kFree};
};
}
