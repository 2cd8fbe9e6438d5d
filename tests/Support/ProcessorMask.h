#pragma once

#include <gtest/gtest.h>

#include <sched.h>

namespace OrvaneTest
{
// The processors this process may run on, as the system reports them.
inline cpu_set_t AllowedProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    EXPECT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    return allowed;
}
}
