#pragma once

#include <lua.hpp>

#include <exception>
#include <string>
#include <type_traits>

#include "Platform/LuaBind/LuaException.h"

namespace OrvaneEngine::LuaBind::Detail
{
// A bad argument of a bound call; raised in Lua as
// "file:line: bad argument #N to 'name' (text)".
class ArgumentError : public TypeError
{
public:
    ArgumentError(int index, const std::string& text) : TypeError(text), index(index) {}
    int index;
};

// A script mistake that is not about one argument (a write to a read-only
// name); raised in Lua as "file:line: text".
class ScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Called inside a catch block: pushes the current exception's message (as a
// Lua error value) and returns -1. Never raises.
int CaptureException(lua_State* L) noexcept;

// Every C function that Lua calls goes through here: Body runs C++ code that
// may throw; the exception is caught and turned into a Lua error raised from
// this frame, which holds no C++ object by then, so Lua's longjmp skips no
// destructor and no C++ exception ever unwinds through Lua.
template <int (*Body)(lua_State*)>
int Entry(lua_State* L)
{
    int results;
    try
    {
        results = Body(L);
    }
    catch (...)
    {
        results = CaptureException(L);
    }
    if (results < 0)
        return lua_error(L);
    return results;
}

// Runs fn(L, context) inside lua_pcall, so that a Lua error raised by the
// API calls it makes (metamethods, memory) cannot abort the process. A C++
// exception from fn is rethrown unchanged; a Lua error becomes LuaException.
// fn runs in a new frame: the top arguments values of the caller's stack are
// moved to its indices 1..arguments; it returns nothing on the stack.
void ProtectedCall(lua_State* L, int arguments, void (*fn)(lua_State*, void*), void* context);

template <class F>
void Protect(lua_State* L, int arguments, F&& body)
{
    ProtectedCall(
        L, arguments,
        [](lua_State* state, void* context) { (*static_cast<std::remove_reference_t<F>*>(context))(state); },
        &body);
}

// The text of an error value on the stack (a string, a number or a
// description of another value), without calling any metamethod.
std::string ErrorText(lua_State* L, int index);
} // namespace OrvaneEngine::LuaBind::Detail
