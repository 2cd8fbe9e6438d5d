#pragma once

#include <typeinfo>

namespace OrvaneEngine
{
// Each family numbers its types on their own, so that the numbers stay small and dense.
enum class TypeFamily
{
    Event,
    TaskHandler,
};

// A small number for a type, the same for every caller in the process, handed out on first
// use: tables indexed by type look it up by position instead of hashing the type's name.
// Thread-safe; types equal by name (across shared-library copies of type_info) share one.
unsigned int RegisterTypeIndex(TypeFamily family, const std::type_info& type);

// The number of T, computed once per type.
template <TypeFamily Family, typename T>
unsigned int TypeIndexOf()
{
    static const unsigned int index = RegisterTypeIndex(Family, typeid(T));
    return index;
}
}
