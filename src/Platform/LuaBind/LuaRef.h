#pragma once

#include <lua.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/LuaBind/Invoke.h"
#include "Platform/LuaBind/Stack.h"

namespace OrvaneEngine::LuaBind
{
namespace Detail
{
// Shared by the references of one state; cleared when the state closes, so
// that a reference released later does not touch freed memory.
struct StateLife
{
    explicit StateLife(lua_State* main) : main(main) {}
    lua_State* main;
    std::atomic<bool> open{true};
};
}

// A reference from C++ to one Lua value, kept in the registry. Copies share
// the value. Every operation that could raise a Lua error (metamethods,
// calls, allocation) runs protected and throws LuaException instead; one
// released after its state is closed does nothing.
class LuaRef
{
public:
    LuaRef() = default; // nil, bound to no state

    static LuaRef Nil(lua_State* L);
    static LuaRef Global(lua_State* L, const char* name);
    static LuaRef GlobalTable(lua_State* L);
    static LuaRef NewTable(lua_State* L);
    static LuaRef FromStack(lua_State* L, int index);
    template <class V>
    static LuaRef FromValue(lua_State* L, const V& value);

    // The main thread of the reference's state (null when bound to none).
    lua_State* State() const;
    // Pushes the value on L, which must belong to the same state.
    void Push(lua_State* L) const;

    int Type() const; // LUA_TNIL, LUA_TTABLE, ...
    bool IsNil() const { return Type() == LUA_TNIL; }
    bool IsBool() const { return Type() == LUA_TBOOLEAN; }
    bool IsNumber() const; // also a string that reads as a number
    bool IsString() const { return Type() == LUA_TSTRING; }
    bool IsTable() const { return Type() == LUA_TTABLE; }
    bool IsFunction() const { return Type() == LUA_TFUNCTION; }
    bool IsUserdata() const { return Type() == LUA_TUSERDATA; }
    template <class T>
    bool IsInstance() const;

    std::string ToString() const; // Lua's tostring

    // The value as T, as a bound parameter of type T would receive it;
    // throws TypeError when it does not fit.
    template <class T>
    T Cast() const;

    template <class K>
    LuaRef Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, const V& value) const;

    // Calls the value with C++ arguments; the first result (or nil).
    template <class... A>
    LuaRef operator()(const A&... arguments) const;

    // Calls the value for its effect, for calls made every frame: one protected call, no
    // result kept, nothing allocated. The arguments are numbers, booleans and references
    // of this state, which push without raising; an error throws LuaException.
    template <class... A>
    void Call(const A&... arguments) const;

    // Every key and value of a table, in traversal order.
    std::vector<std::pair<LuaRef, LuaRef>> Entries() const;

private:
    struct Handle;

    // Throws when closed or unbound. Inline, as every operation starts with it.
    lua_State* OpenState() const;
    [[noreturn]] void ThrowUnusable() const;
    void PushRaw(lua_State* L) const;
    static LuaRef Pop(lua_State* L); // inside a protected body only
    template <class F>
    static LuaRef Make(lua_State* L, int arguments, F&& body);
    // test(L) with the value on top of L; `unbound` when bound to no state.
    template <class R, class F>
    R Peek(R unbound, F&& test) const;

    // Call's arguments: checked before anything is pushed, then pushed raw.
    template <class V>
    static void CheckArgument(lua_State*, const V&)
    {
        static_assert(std::is_arithmetic_v<V>, "Call takes numbers, booleans and references");
    }
    static void CheckArgument(lua_State* L, const LuaRef& value);
    template <class V>
    static void PushArgument(lua_State* L, const V& value)
    {
        Stack<V>::Push(L, value);
    }
    static void PushArgument(lua_State* L, const LuaRef& value);
    [[noreturn]] static void ThrowForeignArgument();
    [[noreturn]] static void ThrowCallError(lua_State* L);

    std::shared_ptr<Handle> m_handle;
    // Copies of the handle's slot and life, so that using the reference reads no other
    // memory (the handle keeps both valid).
    Detail::StateLife* m_life = nullptr;
    int m_ref = LUA_NOREF;
};

// One registry slot and the life of its state.
struct LuaRef::Handle
{
    explicit Handle(std::shared_ptr<Detail::StateLife> life) : life(std::move(life)) {}
    ~Handle()
    {
        if (ref != LUA_NOREF && life->open)
            luaL_unref(life->main, LUA_REGISTRYINDEX, ref);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    std::shared_ptr<Detail::StateLife> life;
    int ref = LUA_NOREF;
};

inline lua_State* LuaRef::OpenState() const
{
    if (!m_life || !m_life->open.load(std::memory_order_acquire))
        ThrowUnusable();
    return m_life->main;
}

inline void LuaRef::PushRaw(lua_State* L) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
}

inline void LuaRef::CheckArgument(lua_State* L, const LuaRef& value)
{
    if (value.m_life && (!value.m_life->open.load(std::memory_order_acquire) || value.m_life->main != L))
        ThrowForeignArgument();
}

inline void LuaRef::PushArgument(lua_State* L, const LuaRef& value)
{
    if (value.m_life)
        value.PushRaw(L);
    else
        lua_pushnil(L);
}

template <>
struct Stack<LuaRef>
{
    static void Push(lua_State* L, const LuaRef& value) { value.Push(L); }
    static LuaRef Get(lua_State* L, int index) { return LuaRef::FromStack(L, index); }
};

template <class F>
LuaRef LuaRef::Make(lua_State* L, int arguments, F&& body)
{
    LuaRef result;
    Detail::Protect(L, arguments, [&](lua_State* S) {
        body(S);
        result = Pop(S);
    });
    return result;
}

template <class V>
LuaRef LuaRef::FromValue(lua_State* L, const V& value)
{
    return Make(L, 0, [&](lua_State* S) { Detail::PushValue(S, value); });
}

template <class R, class F>
R LuaRef::Peek(R unbound, F&& test) const
{
    if (!m_life)
        return unbound;
    lua_State* L = OpenState();
    PushRaw(L);
    const R result = test(L);
    lua_pop(L, 1);
    return result;
}

template <class T>
bool LuaRef::IsInstance() const
{
    return Peek(false, [](lua_State* L) { return Detail::IsInstance(L, -1, ClassOf<T>()); });
}

template <class T>
T LuaRef::Cast() const
{
    lua_State* L = OpenState();
    if constexpr (std::is_reference_v<T>)
    {
        std::remove_reference_t<T>* result = nullptr;
        Detail::Protect(L, 0, [&](lua_State* S) {
            PushRaw(S);
            result = &Detail::Arg<T>::Get(S, 1);
        });
        return *result;
    }
    else
    {
        std::optional<T> result;
        Detail::Protect(L, 0, [&](lua_State* S) {
            PushRaw(S);
            result.emplace(Detail::Arg<T>::Get(S, 1));
        });
        return std::move(*result);
    }
}

template <class K>
LuaRef LuaRef::Get(const K& key) const
{
    return Make(OpenState(), 0, [&](lua_State* S) {
        PushRaw(S);
        Detail::PushValue(S, key);
        lua_gettable(S, -2);
    });
}

template <class K, class V>
void LuaRef::Set(const K& key, const V& value) const
{
    Detail::Protect(OpenState(), 0, [&](lua_State* S) {
        PushRaw(S);
        Detail::PushValue(S, key);
        Detail::PushValue(S, value);
        lua_settable(S, -3);
    });
}

template <class... A>
LuaRef LuaRef::operator()(const A&... arguments) const
{
    return Make(OpenState(), 0, [&](lua_State* S) {
        PushRaw(S);
        (Detail::PushValue(S, arguments), ...);
        lua_call(S, static_cast<int>(sizeof...(A)), 1);
    });
}

template <class... A>
void LuaRef::Call(const A&... arguments) const
{
    lua_State* L = OpenState();
    (CheckArgument(L, arguments), ...);
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 1))
        throw LuaException("Lua stack overflow");
    PushRaw(L);
    (PushArgument(L, arguments), ...);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), 0, 0) != LUA_OK)
        ThrowCallError(L);
}
} // namespace OrvaneEngine::LuaBind
