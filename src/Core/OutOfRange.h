#pragma once

#include <stdexcept>

namespace OrvaneEngine
{
// The texts callers and scripts match on, whatever the standard library says itself.
[[noreturn]] inline void ThrowBadSubscript() { throw std::out_of_range("invalid vector<T> subscript"); }
[[noreturn]] inline void ThrowBadKey() { throw std::out_of_range("invalid unordered_map<K, T> key"); }
[[noreturn]] inline void ThrowBadMapKey() { throw std::out_of_range("invalid map<K, T> key"); }
[[noreturn]] inline void ThrowBadStringPosition() { throw std::out_of_range("invalid string position"); }
}
