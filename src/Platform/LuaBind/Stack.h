#pragma once

#include <lua.hpp>

#include <concepts>
#include <limits>
#include <string>
#include <type_traits>

#include "Platform/LuaBind/ClassInfo.h"
#include "Platform/LuaBind/Instance.h"

namespace OrvaneEngine::LuaBind
{
class LuaRef;

namespace Detail
{
// Argument checks in the manner of luaL_check*, but throwing ArgumentError
// instead of raising: they run among live C++ objects. The failures are out
// of line, the common case inline.
[[noreturn]] void IntegerExpected(lua_State* L, int index);
[[noreturn]] void IntegerOutOfRange(int index);
[[noreturn]] void NumberExpected(lua_State* L, int index);
const char* CheckString(lua_State* L, int index, size_t* length);

inline lua_Integer CheckInteger(lua_State* L, int index)
{
    int isInteger = 0;
    lua_Integer value = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
        IntegerExpected(L, index);
    return value;
}

inline lua_Number CheckNumber(lua_State* L, int index)
{
    int isNumber = 0;
    lua_Number value = lua_tonumberx(L, index, &isNumber);
    if (!isNumber)
        NumberExpected(L, index);
    return value;
}
} // namespace Detail

// How one C++ type crosses: Push puts a value on the Lua stack, Get reads the
// value at an index (throwing ArgumentError on a mismatch). The primary
// template is a registered class, by value.
template <class T>
struct Stack
{
    template <class V>
    static void Push(lua_State* L, V&& value)
    {
        Detail::PushCopy<T>(L, static_cast<V&&>(value));
    }
    static const T& Get(lua_State* L, int index)
    {
        return *static_cast<const T*>(Detail::ToObject(L, index, ClassOf<T>(), Detail::Access::Value));
    }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct Stack<T>
{
    static void Push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
    // A narrower type takes either reading of its bits (-1 and 4294967295 are one 32-bit
    // value, the id of none); what needs more bits is refused, not cut to a valid value.
    static T Get(lua_State* L, int index)
    {
        const lua_Integer value = Detail::CheckInteger(L, index);
        if constexpr (sizeof(T) < sizeof(lua_Integer))
        {
            if (value < static_cast<lua_Integer>(std::numeric_limits<std::make_signed_t<T>>::min()) ||
                value > static_cast<lua_Integer>(std::numeric_limits<std::make_unsigned_t<T>>::max()))
                Detail::IntegerOutOfRange(index);
        }
        return static_cast<T>(value);
    }
};

template <std::floating_point T>
struct Stack<T>
{
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
    static T Get(lua_State* L, int index) { return static_cast<T>(Detail::CheckNumber(L, index)); }
};

template <>
struct Stack<bool>
{
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
    static bool Get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
};

template <>
struct Stack<std::string>
{
    static void Push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
    static std::string Get(lua_State* L, int index)
    {
        size_t length = 0;
        const char* text = Detail::CheckString(L, index, &length);
        return std::string(text, length);
    }
};

template <>
struct Stack<const char*>
{
    static void Push(lua_State* L, const char* value)
    {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
    static const char* Get(lua_State* L, int index) { return Detail::CheckString(L, index, nullptr); }
};

namespace Detail
{
template <class T>
inline constexpr bool kIsBuiltin = std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                                   std::is_same_v<T, LuaRef> || std::is_same_v<T, const char*> ||
                                   std::is_same_v<T, char*>;

template <class P>
inline constexpr bool kIsText = std::is_same_v<std::remove_cv_t<P>, char>;

// A parameter of type A read from the stack. By value and const& share the
// value readers; a class by T& or T* must be modifiable, by const T& or
// const T* may be read-only; nil is null for pointers only.
template <class A>
struct Arg
{
    static decltype(auto) Get(lua_State* L, int index) { return Stack<std::remove_cv_t<A>>::Get(L, index); }
};

template <class T>
struct Arg<const T&> : Arg<T>
{
};

template <class T>
struct Arg<T&>
{
    static_assert(!kIsBuiltin<T>, "a bound function cannot take a builtin type by non-const reference");
    static T& Get(lua_State* L, int index) { return *static_cast<T*>(ToObject(L, index, ClassOf<T>(), Access::Mutable)); }
};

template <class T>
struct Arg<T*>
{
    static T* Get(lua_State* L, int index)
    {
        if constexpr (kIsText<T>)
        {
            static_assert(std::is_const_v<T>, "text parameters are const char*");
            return CheckString(L, index, nullptr);
        }
        else
        {
            constexpr Access access = std::is_const_v<T> ? Access::ConstPointer : Access::Pointer;
            return static_cast<T*>(ToObject(L, index, ClassOf<T>(), access));
        }
    }
};

template <class T>
struct Arg<T* const> : Arg<T*>
{
};

// The object a free function takes first when bound as a member: never nil.
template <class A>
struct SelfArg : Arg<A>
{
};

template <class T>
struct SelfArg<T*>
{
    static T* Get(lua_State* L, int index)
    {
        constexpr Access access = std::is_const_v<T> ? Access::Value : Access::Mutable;
        return static_cast<T*>(ToObject(L, index, ClassOf<T>(), access));
    }
};

// Pushes a value returned as type R. A class by value becomes a Lua-owned
// copy; by pointer or reference a non-owning reference, read-only when const.
template <class R, class V>
void PushResult(lua_State* L, V&& value)
{
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<D> && !kIsText<std::remove_pointer_t<D>>)
    {
        using P = std::remove_pointer_t<D>;
        PushReference(L, ClassOf<P>(), value, std::is_const_v<P>);
    }
    else if constexpr (kIsBuiltin<D>)
        Stack<std::conditional_t<std::is_pointer_v<D>, const char*, D>>::Push(L, value);
    else if constexpr (std::is_lvalue_reference_v<R>)
        PushReference(L, ClassOf<D>(), &value, std::is_const_v<std::remove_reference_t<R>>);
    else
        Stack<D>::Push(L, static_cast<V&&>(value));
}

// Pushes a C++ value handed to a LuaRef operation: as a result by value,
// except that pointers keep their reference meaning.
template <class V>
void PushValue(lua_State* L, const V& value)
{
    if constexpr (std::is_array_v<V>)
        Stack<const char*>::Push(L, value);
    else
        PushResult<V>(L, value);
}
} // namespace Detail
} // namespace OrvaneEngine::LuaBind
