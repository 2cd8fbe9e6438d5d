#pragma once

#include <tbb/concurrent_queue.h>

#include <memory>

namespace OrvaneEngine
{
// Lock-free multi-producer FIFO (push, try_pop, empty, unsafe_size, clear).
// Its pages come from operator new rather than TBB's own allocator, which the sanitizers
// cannot see: a page freed on one thread and reused on another would look like a race.
template <typename T>
using ConcurrentQueue = tbb::concurrent_queue<T, std::allocator<T>>;
}
