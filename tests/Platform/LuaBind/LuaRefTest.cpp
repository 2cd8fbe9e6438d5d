/*
 * Tests LuaRef, the C++ handle to a Lua value: reading and writing tables, type tests, casts,
 * traversal, calls and lifetime. Values are made by Eval or by the static functions of LuaRef,
 * changed from one side and checked from the other. Failures are expected as C++ exceptions,
 * TypeError for a cast that does not fit and LuaException for an error raised while Lua runs. Many
 * tests end by checking that the stack is empty, since a leftover value would pile up with each
 * use.
 */
#include "Support/LuaBindFixture.h"

#include <map>
#include <thread>

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
using namespace LuaSample;
using LuaBindLuaRef = LuaBindFixture;

TEST_F(LuaBindLuaRef, NilGlobalsTablesAndSharedCopies)
{
    EXPECT_TRUE(LuaRef::Nil(L).IsNil());
    EXPECT_TRUE(LuaRef().IsNil());
    EXPECT_TRUE(LuaRef::Global(L, "Math").IsTable());
    EXPECT_TRUE(LuaRef::Global(L, "missing").IsNil());

    LuaRef table = LuaRef::NewTable(L);
    // Copying a LuaRef copies the handle and not the table, so what is set through copy is read
    // back through table and through the global.
    LuaRef copy = table;
    copy.Set("answer", 42);
    copy.Set(1, "one");
    EXPECT_EQ(table.Get("answer").Cast<int>(), 42);
    EXPECT_EQ(table.Get(1).Cast<std::string>(), "one");
    LuaRef::GlobalTable(L).Set("shared", table);
    EXPECT_EQ(Eval("shared.answer").Cast<int>(), 42);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindLuaRef, GetAndSetHonourMetamethodsAndCarryRegisteredValues)
{
    // The proxy stays empty: its __newindex only logs the key, and its __index makes up an answer.
    // Raw access would miss both, and it would also miss the error raised by bad.
    ASSERT_EQ(Run(R"(
        log = {}
        proxy = setmetatable({}, {
            __index = function(t, k) return 'index ' .. tostring(k) end,
            __newindex = function(t, k, v) log[#log + 1] = k end })
        bad = setmetatable({}, { __index = function() error('no such key') end })
    )"),
              "");
    LuaRef proxy = LuaRef::Global(L, "proxy");
    EXPECT_EQ(proxy.Get("x").Cast<std::string>(), "index x");
    proxy.Set("y", 1);
    EXPECT_EQ(Eval("log[1]").Cast<std::string>(), "y");
    EXPECT_THROW(LuaRef::Global(L, "bad").Get("z"), LuaException);

    LuaRef globals = LuaRef::GlobalTable(L);
    // A value is copied into the script, a pointer refers to the C++ object, and a pointer to
    // const refers to it read-only. So copy.x = 5 leaves C++ alone, while ref.radius = 1 changes
    // world.collider.
    globals.Set("copy", Vec(1, 2, 3));
    globals.Set("ref", &world.collider);
    globals.Set("cref", static_cast<const Vec*>(&world.limit));
    EXPECT_EQ(Run("copy.x = 5; ref.radius = 1"), "");
    EXPECT_FLOAT_EQ(globals.Get("copy").Cast<const Vec&>().x, 5.0f);
    EXPECT_FLOAT_EQ(world.collider.radius, 1.0f);
    EXPECT_EQ(Run("cref.x = 1"), "test:1: cannot write 'x' of a const Vec3");
    EXPECT_THROW(globals.Get("cref").Cast<Vec&>(), TypeError);
    EXPECT_FLOAT_EQ(globals.Get("cref").Cast<const Vec&>().x, 9.0f);
}

TEST_F(LuaBindLuaRef, TypeTestsAndCasts)
{
    // The tests are not symmetric: a string that reads as a number counts as a number, but a
    // number does not count as a string, even though casting 7 to std::string works.
    EXPECT_TRUE(Eval("'12'").IsNumber());
    EXPECT_FALSE(Eval("'12x'").IsNumber());
    EXPECT_TRUE(Eval("'12'").IsString());
    EXPECT_FALSE(Eval("12").IsString());
    EXPECT_TRUE(Eval("false").IsBool());
    EXPECT_TRUE(Eval("print").IsFunction());
    EXPECT_TRUE(Eval("Math.Vec3(1, 2, 3)").IsUserdata());
    EXPECT_TRUE(Eval("Math.Vec3(1, 2, 3)").IsInstance<Vec>());
    EXPECT_FALSE(Eval("Math.Vec3(1, 2, 3)").IsInstance<Component>());
    EXPECT_TRUE(Eval("Game.Collider()").IsInstance<Component>());
    EXPECT_FALSE(Eval("io.stdout").IsInstance<Vec>());
    EXPECT_FALSE(Eval("{}").IsInstance<Vec>());

    EXPECT_EQ(Eval("'7'").Cast<int>(), 7);
    EXPECT_EQ(Eval("7").Cast<std::string>(), "7");
    EXPECT_FLOAT_EQ(Eval("Math.Vec3(1, 2, 3)").Cast<Vec>().z, 3.0f);
    // Nil has a meaning for a pointer, which becomes null, but none for a reference, so the cast
    // of nil to const Vec& below throws.
    EXPECT_TRUE(Eval("nil").Cast<Collider*>() == nullptr);
    try
    {
        Eval("'x'").Cast<int>();
        ADD_FAILURE() << "no exception";
    }
    catch (const TypeError& e)
    {
        EXPECT_STREQ(e.what(), "number expected, got string");
    }
    EXPECT_THROW(Eval("1.5").Cast<int>(), TypeError);
    EXPECT_THROW(Eval("{}").Cast<Vec>(), TypeError);
    EXPECT_THROW(Eval("nil").Cast<const Vec&>(), TypeError);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindLuaRef, ToStringAndTraversal)
{
    EXPECT_EQ(Eval("1.0").ToString(), "1.0");
    EXPECT_EQ(Eval("nil").ToString(), "nil");
    EXPECT_EQ(Eval("setmetatable({}, {__tostring = function() return 'custom' end})").ToString(), "custom");
    EXPECT_THROW(Eval("setmetatable({}, {__tostring = function() error('boom') end})").ToString(), LuaException);

    // Number keys read as text while walking must not turn into strings.
    LuaRef table = Eval("{10, 20, 30, [2.5] = 'f', name = 'n'}");
    std::map<std::string, std::string> seen;
    // Lua does not define the order of traversal, so the pairs are gathered in a sorted map.
    // ToString on a key must work on a copy, because converting the key in place would make
    // lua_next lose its position.
    for (const auto& [key, value] : table.Entries())
        seen[key.ToString()] = value.ToString();
    const std::map<std::string, std::string> expected{
        {"1", "10"}, {"2", "20"}, {"3", "30"}, {"2.5", "f"}, {"name", "n"}};
    EXPECT_EQ(seen, expected);
    // A value that is not a table has no entries; it is not an error.
    EXPECT_EQ(Eval("1").Entries().size(), 0u);
}

TEST_F(LuaBindLuaRef, CallsAndErrors)
{
    ASSERT_EQ(Run(R"(
        function add3(a, b, c) return a + b + c end
        function describe(v, c) return v.x + c:Radius() end
        function fails() local x = nil; return x.y end
        function throws() Game.Fail() end
        function raisesTable() error({}) end
    )"),
              "");
    EXPECT_EQ(LuaRef::Global(L, "add3")(1, 2, 3).Cast<int>(), 6);
    // Mixes a copied vector and a referenced collider in one call: 1 + 2.5 = 3.5.
    EXPECT_FLOAT_EQ(LuaRef::Global(L, "describe")(Vec(1, 0, 0), &world.collider).Cast<float>(), 3.5f);
    EXPECT_TRUE(LuaRef::Global(L, "print")().IsNil());
    try
    {
        LuaRef::Global(L, "fails")();
        ADD_FAILURE() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_STREQ(e.what(), "test:4: attempt to index a nil value (local 'x')");
    }
    try
    {
        LuaRef::Global(L, "throws")();
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& e)
    {
        // The text must carry no script position, unlike the error raised by the script itself
        // above.
        EXPECT_STREQ(e.what(), "invalid vector subscript") << "the bound function's what() unchanged";
    }
    // The error value here is a table and has no text of its own, yet it must still arrive as a
    // LuaException.
    EXPECT_THROW(LuaRef::Global(L, "raisesTable")(), LuaException);
    EXPECT_THROW(LuaRef::Global(L, "missing")(), LuaException);
    // The third parameter is nil, so the addition fails inside the function, not at the call.
    EXPECT_THROW(LuaRef::Global(L, "add3")(1, 2), LuaException);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Kept at file scope because the lambdas below are turned into plain function pointers by the
// unary plus and so cannot capture a local.
LuaRef g_kept;

TEST_F(LuaBindLuaRef, LuaValuesCrossAsThemselves)
{
    GetGlobalNamespace(L)
        .BeginNamespace("Env")
        .AddFunction("Keep", +[](const LuaRef& value) { g_kept = value; })
        .AddFunction("Get", +[]() { return g_kept; })
        .EndNamespace();
    EXPECT_EQ(Run("local t = {1}; Env.Keep(t); assert(Env.Get() == t); Env.Keep(print); assert(Env.Get() == print)"),
              "");
    EXPECT_TRUE(g_kept.IsFunction());
    // The variable outlives the test, so it lets go of its value while the state is still open.
    g_kept = LuaRef();
}

TEST_F(LuaBindLuaRef, ReferencesOutliveTheirState)
{
    // Both handles are made while the state is open and used after it is closed. They must notice
    // that it is gone, throw on use, and do nothing to it when they are destroyed at the end of
    // the test.
    LuaRef table = LuaRef::NewTable(L);
    LuaRef value = Eval("Math.Vec3(1, 2, 3)");
    lua_close(L);
    L = nullptr;
    EXPECT_THROW(table.Get("x"), LuaException);
    EXPECT_THROW(value.ToString(), LuaException);
    // Releasing them now must not touch the freed state (ASan checks).
}
} // namespace OrvaneTest
