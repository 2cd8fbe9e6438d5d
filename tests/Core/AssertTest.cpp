/*
 * Checks that a failing OE_ASSERT prints its condition and ends the process.
 */
#include "Core/Assert.h"

#include <gtest/gtest.h>

namespace
{
int Checked(int i)
{
    OE_ASSERT(i < 3);
    return i;
}
}

TEST(AssertDeathTest, PrintsTheConditionAndAborts)
{
    EXPECT_EQ(Checked(2), 2);
    EXPECT_DEATH(Checked(3), "Assertion failed: i < 3");
}
