#pragma once

#include <tbb/concurrent_unordered_map.h>

#include <functional>

namespace OrvaneEngine
{
// Insertion and look-up are safe from many threads; erasure is not (unsafe_erase).
template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
using ConcurrentUnorderedMap = tbb::concurrent_unordered_map<K, V, Hash, Eq>;
}
