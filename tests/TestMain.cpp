#include "Support/Display.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    OrvaneTest::PinGlDriver();
    // Worker threads exist in many tests; re-executing the binary keeps death tests sound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
