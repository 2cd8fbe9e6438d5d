/*
 * Carries errors across the border between C++ and Lua in both directions. For a bound function
 * that throws, CaptureException turns the exception in flight into one Lua value, formatting it
 * under lua_pcall because building a string can itself raise. For C++ code that calls the Lua API,
 * ProtectedCall runs it through Trampoline, which parks a C++ exception in a Job until lua_pcall
 * has returned, so neither kind of error unwinds through the other's frames.
 */
#include "Platform/LuaBind/Invoke.h"

#include <cstring>

namespace OrvaneEngine::LuaBind::Detail
{
namespace
{
struct ArgumentMessage
{
    int index;
    const char* text;
};

// Runs protected: formats like luaL_argerror, for the bound function one
// level up, with the position of the Lua code that called it.
int FormatArgumentError(lua_State* L)
{
    const auto* message = static_cast<const ArgumentMessage*>(lua_touserdata(L, 1));
    int index = message->index;
    lua_Debug ar;
    const char* name = "?";
    bool method = false;
    if (lua_getstack(L, 1, &ar))
    {
        lua_getinfo(L, "n", &ar);
        if (ar.name)
            name = ar.name;
        method = ar.namewhat && std::strcmp(ar.namewhat, "method") == 0;
    }
    // Level 0 is this formatter, 1 the bound function, 2 its caller.
    luaL_where(L, 2);
    // A method call counts self as argument 1, so the reported number drops by one: index 2
    // becomes #1, and index 1 becomes 0, which selects the bad self text.
    if (method && --index == 0)
        lua_pushfstring(L, "calling '%s' on bad self (%s)", name, message->text);
    else
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", index, name, message->text);
    lua_concat(L, 2);
    return 1;
}

int FormatScriptError(lua_State* L)
{
    const char* text = static_cast<const char*>(lua_touserdata(L, 1));
    luaL_where(L, 2);
    lua_pushstring(L, text);
    lua_concat(L, 2);
    return 1;
}

int PushText(lua_State* L)
{
    lua_pushstring(L, static_cast<const char*>(lua_touserdata(L, 1)));
    return 1;
}

// Whether it succeeds or fails for lack of memory, the protected call leaves
// one value on the stack: the message or Lua's memory error.
void PushProtected(lua_State* L, lua_CFunction format, void* data)
{
    if (!lua_checkstack(L, 3))
        return lua_pushnil(L);
    lua_pushcfunction(L, format);
    lua_pushlightuserdata(L, data);
    lua_pcall(L, 1, 1, 0);
}

struct Job
{
    void (*fn)(lua_State*, void*);
    void* context;
    std::exception_ptr error;
};

int Trampoline(lua_State* L)
{
    auto* job = static_cast<Job*>(lua_touserdata(L, 1));
    // With the job gone, the caller's values sit at 1..arguments, as fn expects.
    lua_remove(L, 1);
    try
    {
        job->fn(L, job->context);
    }
    catch (...)
    {
        job->error = std::current_exception();
    }
    return 0;
}
} // namespace

int CaptureException(lua_State* L) noexcept
{
    try
    {
        // Rethrowing lets the handlers sort the exception by type; ArgumentError and ScriptError
        // must come before std::exception, which would otherwise take them and drop the position.
        throw;
    }
    catch (const ArgumentError& e)
    {
        ArgumentMessage message{e.index, e.what()};
        PushProtected(L, FormatArgumentError, &message);
    }
    catch (const ScriptError& e)
    {
        PushProtected(L, FormatScriptError, const_cast<char*>(e.what()));
    }
    catch (const std::exception& e)
    {
        PushProtected(L, PushText, const_cast<char*>(e.what()));
    }
    catch (...)
    {
        PushProtected(L, PushText, const_cast<char*>("unknown C++ exception"));
    }
    return -1;
}

std::string ErrorText(lua_State* L, int index)
{
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        lua_pushvalue(L, index); // tolstring would turn a number in place
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        std::string result(text, length);
        lua_pop(L, 1);
        return result;
    }
    return std::string("(error object is a ") + lua_typename(L, type) + " value)";
}

void ProtectedCall(lua_State* L, int arguments, void (*fn)(lua_State*, void*), void* context)
{
    if (!lua_checkstack(L, 4))
    {
        lua_pop(L, arguments);
        throw LuaException("Lua stack overflow");
    }
    Job job{fn, context, nullptr};
    lua_pushcfunction(L, Trampoline);
    lua_pushlightuserdata(L, &job);
    // Moves the function and job beneath the arguments: with one argument a, the stack a,
    // Trampoline, job becomes Trampoline, job, a.
    lua_rotate(L, -(arguments + 2), 2);
    if (lua_pcall(L, arguments + 1, 0, 0) != LUA_OK)
    {
        std::string text = ErrorText(L, -1);
        lua_pop(L, 1);
        throw LuaException(text);
    }
    if (job.error)
        std::rethrow_exception(job.error);
}
} // namespace OrvaneEngine::LuaBind::Detail
