#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace OrvaneEngine::LuaBind
{
// Identity of one bound C++ class, shared by every Lua state. The per-state
// tables (metatable, methods) are found in the registry under its address; a
// userdata carries the address as its user value, which is how a self check
// finds the class without a string look-up.
struct ClassInfo
{
    static constexpr std::uint32_t kMagic = 0x4C42494Eu;

    explicit ClassInfo(const char* typeName) : name(typeName) {}

    std::uint32_t magic = kMagic;
    const ClassInfo* base = nullptr;       // at most one base class
    void* (*toBase)(void*) = nullptr;      // this class's pointer to the base's
    std::string name;                      // the script name once registered
};

namespace Detail
{
template <class T>
struct ClassHolder
{
    static inline ClassInfo info{typeid(T).name()};
};

template <class Derived, class Base>
void* ToBase(void* object)
{
    return static_cast<Base*>(static_cast<Derived*>(object));
}
} // namespace Detail

template <class T>
ClassInfo& ClassOf()
{
    return Detail::ClassHolder<std::remove_cv_t<T>>::info;
}
} // namespace OrvaneEngine::LuaBind
