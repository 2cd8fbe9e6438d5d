/*
 * Prints the failed condition to stderr and flushes it before abort ends the process.
 */
#include "Core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace OrvaneEngine
{
void AssertFailed(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}
}
