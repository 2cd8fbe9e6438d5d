/*
 * Checks what happens when calls across the Lua binding fail. C++ exceptions must arrive in
 * scripts as Lua errors with their message unchanged, and script errors must arrive in C++ as
 * exceptions. Repeated failures must leave neither stack slots nor live objects behind. The last
 * test covers destructors that run during a collection on another thread.
 */
#include "Support/LuaBindFixture.h"

#include <gmock/gmock.h>

#include <thread>

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
using namespace LuaSample;
using LuaBindFaults = LuaBindFixture;

TEST_F(LuaBindFaults, ExceptionsFromBoundCallsBecomeLuaErrors)
{
    EXPECT_EQ(Run(R"(
        local ok, message = pcall(Game.Fail)
        assert(not ok and message == 'invalid vector subscript', message)
        local c = Game.Collider()
        ok, message = pcall(c.Throw, c, 'thrown from C++')
        assert(not ok and message == 'thrown from C++', message)
    )"),
              "");
    // With no pcall in the script the error reaches Run, which returns its text, or an empty
    // string on success.
    EXPECT_EQ(Run("Game.Collider():Throw('raw')"), "raw");
}

TEST_F(LuaBindFaults, ManyFailingCallsLeaveTheStateHealthy)
{
    // The counter is static and shared between tests, so each one that reads it sets it first.
    Counted::alive = 0;
    EXPECT_EQ(Run(R"(
        local c = Game.Collider()
        for i = 1, 10000 do
            assert(not pcall(Game.Half, 'x'))
            assert(not pcall(c.Radius, nil))
            assert(not pcall(Game.Fail))
            assert(not pcall(c.Throw, c, string.rep('x', 100)))
            assert(not pcall(Math.Vec3, 1))
            assert(not pcall(function() Math.PI = 1 end))
        end
    )"),
              "");
    int top = lua_gettop(L);
    for (int i = 0; i < 10000; ++i)
        EXPECT_THROW(LuaRef::Global(L, "Game").Get("Fail")(), std::exception);
    // A failing call must remove what it pushed; one slot left behind each time would show as
    // 10000 here.
    EXPECT_EQ(lua_gettop(L), top);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Eval("Math.Vec3(1, 2, 3):Sum()").Cast<int>(), 6);
    EXPECT_EQ(Eval("Game.Six(1, 1, 1, 1, 1, 1)").Cast<int>(), 6);
}

TEST_F(LuaBindFaults, UnregisteredClassesFailAsScriptErrors)
{
    lua_State* other = luaL_newstate();
    luaL_openlibs(other);
    // The function is registered but the class it returns is not, so the failure comes when the
    // result is handed to Lua.
    GetGlobalNamespace(other).BeginNamespace("Game").AddFunction("Empty", +[]() { return Empty{}; }).EndNamespace();
    luaL_dostring(other, "return pcall(Game.Empty)");
    // pcall leaves false below the message, hence -2 and -1.
    EXPECT_FALSE(lua_toboolean(other, -2));
    EXPECT_THAT(lua_tostring(other, -1), ::testing::EndsWith("is not registered in this Lua state"));
    lua_close(other);
}

// The engine runs the full collection on a worker thread.
TEST(LuaBindConcurrency, CollectionOnAnotherThreadRunsDestructors)
{
    Counted::alive = 0;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    GetGlobalNamespace(L).BeginClass<Counted>("Counted").AddConstructor<>().EndClass();
    for (int frame = 0; frame < 20; ++frame)
    {
        ASSERT_EQ(luaL_dostring(L, "for i = 1, 50 do local c = Counted() end"), LUA_OK);
        std::thread worker([L] { lua_gc(L, LUA_GCCOLLECT, 0); });
        // A Lua state must not be used by two threads at once, so the join has to come before the
        // count is read and the next chunk runs.
        worker.join();
        EXPECT_EQ(Counted::alive, 0);
    }
    lua_close(L);
}
} // namespace OrvaneTest
