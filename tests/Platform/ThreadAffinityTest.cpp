/*
 * Checks that processor counting and pinning respect the set of processors the process may use.
 * Live threads are held in a yield loop while the test pins them and reads their masks back from
 * the system, so the result is judged by what the kernel reports.
 */
#include "Platform/ThreadAffinity.h"

#include "Support/ProcessorMask.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

using namespace OrvaneEngine;
using OrvaneTest::AllowedProcessors;

namespace
{
// A thread that waits until released, so its mask can be read while it runs.
struct Parked
{
    // Declared before the thread, since members are initialised in order and the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> release{false};
    std::thread thread{[this] {
        while (!release.load())
            std::this_thread::yield();
    }};
    ~Parked()
    {
        // Must come before the join, which would otherwise wait forever.
        release.store(true);
        thread.join();
    }
    cpu_set_t Mask()
    {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        EXPECT_EQ(pthread_getaffinity_np(thread.native_handle(), sizeof(mask), &mask), 0);
        return mask;
    }
};
}

TEST(ThreadAffinity, CountsTheProcessorsOfTheProcessMask)
{
    const cpu_set_t allowed = AllowedProcessors();
    EXPECT_EQ(ThreadAffinity::AllowedProcessorCount(), static_cast<unsigned>(CPU_COUNT(&allowed)));
}

TEST(ThreadAffinity, PinsOnlyToAllowedProcessors)
{
    const cpu_set_t allowed = AllowedProcessors();
    // Finds the lowest allowed processor, for example 2 for the mask {2, 3}. The mask must hold at
    // least one.
    unsigned first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;

    Parked pinned;
    ASSERT_TRUE(ThreadAffinity::PinToProcessor(pinned.thread, first));
    const cpu_set_t one = pinned.Mask();
    EXPECT_EQ(CPU_COUNT(&one), 1);
    EXPECT_TRUE(CPU_ISSET(first, &one));

    // Outside the mask, and past what a mask can hold: refused, the thread left as it was.
    Parked unpinned;
    for (unsigned processor : {unsigned(CPU_SETSIZE), unsigned(CPU_SETSIZE) + 7u, ~0u})
        EXPECT_FALSE(ThreadAffinity::PinToProcessor(unpinned.thread, processor)) << processor;
    // One disallowed processor is enough; a completely full mask leaves nothing to try.
    for (unsigned processor = 0; processor < CPU_SETSIZE; ++processor)
        if (!CPU_ISSET(processor, &allowed))
        {
            EXPECT_FALSE(ThreadAffinity::PinToProcessor(unpinned.thread, processor)) << processor;
            break;
        }
    cpu_set_t mask = unpinned.Mask();
    // A new thread inherits its creator's mask, so after the refusals it must still equal the
    // allowed set.
    EXPECT_TRUE(CPU_EQUAL(&mask, &allowed));
}
