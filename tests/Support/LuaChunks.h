#pragma once

#include "Platform/LuaBind/LuaRef.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <initializer_list>
#include <string>

namespace OrvaneTest
{
// Runs a chunk named "test" in the global environment: the error message, or "" when it ran.
inline std::string RunChunk(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
        error = lua_tostring(L, -1);
    lua_settop(L, top);
    return error;
}

// The value of an expression; nil, and a test failure, when it cannot be evaluated.
inline OrvaneEngine::LuaBind::LuaRef EvalChunk(lua_State* L, const std::string& expression)
{
    const std::string code = "return " + expression;
    const int top = lua_gettop(L);
    OrvaneEngine::LuaBind::LuaRef result;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK)
        result = OrvaneEngine::LuaBind::LuaRef::FromStack(L, -1);
    else
        ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

// A chunk and the error it must give ("" for none), or an expression and the text of its value.
struct LuaCase
{
    const char* code;
    const char* expected;
};

inline void ExpectRuns(lua_State* L, std::initializer_list<LuaCase> cases)
{
    for (const LuaCase& c : cases)
        EXPECT_EQ(RunChunk(L, c.code), c.expected) << c.code;
}

inline void ExpectValues(lua_State* L, std::initializer_list<LuaCase> cases)
{
    for (const LuaCase& c : cases)
        EXPECT_EQ(EvalChunk(L, c.code).ToString(), c.expected) << c.code;
}
}
