#pragma once

#include <thread>

// Which logical processors the process may run on, and binding a thread to one of them.
namespace OrvaneEngine::ThreadAffinity
{
// The processors in the process's affinity mask; 1 when the system cannot say.
unsigned AllowedProcessorCount();
// Binds the thread to the processor when the process may run there; false, leaving the
// thread unbound, otherwise.
bool PinToProcessor(std::thread& thread, unsigned processor);
}
