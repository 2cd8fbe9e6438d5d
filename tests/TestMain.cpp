#include <gtest/gtest.h>

#include <dlfcn.h>

int main(int argc, char** argv)
{
    // Keep Mesa's driver loaded for the whole run: unloaded with the last window, its
    // allocations would show as leaks from an unknown module under LeakSanitizer.
    dlopen("swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    // Worker threads exist in many tests; re-executing the binary keeps death tests sound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
