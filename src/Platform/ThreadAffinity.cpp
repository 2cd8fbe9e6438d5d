/*
 * Reads the calling thread's affinity mask to count usable processors and to check one before
 * pinning a thread to it.
 */
#include "Platform/ThreadAffinity.h"

#include <pthread.h>
#include <sched.h>

namespace OrvaneEngine::ThreadAffinity
{
namespace
{
bool GetAllowedProcessors(cpu_set_t& allowed)
{
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof(allowed), &allowed) == 0;
}
}

unsigned AllowedProcessorCount()
{
    cpu_set_t allowed;
    return GetAllowedProcessors(allowed) ? static_cast<unsigned>(CPU_COUNT(&allowed)) : 1u;
}

bool PinToProcessor(std::thread& thread, unsigned processor)
{
    cpu_set_t allowed;
    // The range test comes first because CPU_ISSET needs an index the set can hold.
    if (processor >= CPU_SETSIZE || !GetAllowedProcessors(allowed) || !CPU_ISSET(processor, &allowed))
        return false;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return pthread_setaffinity_np(thread.native_handle(), sizeof(one), &one) == 0;
}
}
