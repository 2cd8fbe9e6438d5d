/*
 * Hands out one process-wide mutex, built on the first call.
 */
#include "Platform/SoilLock.h"

namespace OrvaneEngine
{
std::mutex& SoilLock()
{
    static std::mutex lock;
    return lock;
}
}
