#pragma once

#include <tbb/concurrent_queue.h>

namespace OrvaneEngine
{
// Lock-free multi-producer FIFO (push, try_pop, empty, unsafe_size, clear).
template <typename T>
using ConcurrentQueue = tbb::concurrent_queue<T>;
}
