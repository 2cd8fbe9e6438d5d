/*
 * Covers references to C++ objects that are valid for a limited time, and calls from C++ into
 * script functions. An ExpiringRef lends an object to Lua until it is expired or destroyed, after
 * which a script that kept the value gets an error instead of reaching the object. The call tests
 * pass mixed arguments through LuaRef and check how script failures come back as exceptions.
 * Several checks also require the Lua stack to be empty afterwards.
 */
#include "Support/LuaBindFixture.h"

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
using namespace LuaSample;
using LuaBindExpiringRef = LuaBindFixture;

TEST_F(LuaBindExpiringRef, UsableUntilExpiredThenAScriptErrorForWhoeverKeptIt)
{
    ASSERT_EQ(Run("function keep(c) kept = c; return c:Radius() + c.radius end"), "");
    {
        ExpiringRef reference(L, &world.collider);
        // The script adds Radius() and the radius field, 2.5 + 2.5 = 5, while the reference is
        // still live.
        EXPECT_FLOAT_EQ(LuaRef::Global(L, "keep")(reference.Value()).Cast<float>(), 5.0f);
        EXPECT_TRUE(LuaRef::Global(L, "kept").IsInstance<Component>());
    }
    // Leaving the block destroyed the reference, but the global still holds the userdata, so each
    // kind of use must detect it.
    ExpectRuns({
        {"return kept:Radius()", "test:1: calling 'Radius' on bad self (an expired Collider used)"},
        {"return kept.radius", "test:1: bad argument #1 to '__index' (an expired Collider used)"},
        {"kept.radius = 1", "test:1: bad value for 'radius' (an expired Collider used)"},
        {"return kept:Enabled()", "test:1: calling 'Enabled' on bad self (an expired Collider used)"},
        {"return Game.Radius(kept)", "test:1: bad argument #1 to 'Radius' (an expired Collider used)"},
    });
    EXPECT_FLOAT_EQ(world.collider.radius, 2.5f);

    ExpiringRef constant(L, &world.limit);
    LuaRef::GlobalTable(L).Set("limit", constant.Value());
    EXPECT_EQ(Run("limit.x = 1"), "test:1: cannot write 'x' of a const Vec3");
    // Expiring twice must do nothing more, and Value then gives nil.
    constant.Expire();
    constant.Expire();
    EXPECT_TRUE(constant.Value().IsNil());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaBindExpiringRef, OutlivingItsStateIsHarmless)
{
    ExpiringRef reference(L, &world.collider);
    lua_close(L);
    L = nullptr;
    reference.Expire(); // ASan checks that the freed state is not touched
}

TEST_F(LuaBindExpiringRef, ClassesMustBeRegistered)
{
    struct Unbound
    {
    } unbound;
    // A failed construction must also leave nothing on the stack.
    EXPECT_THROW(ExpiringRef(L, &unbound), std::logic_error);
    EXPECT_EQ(lua_gettop(L), 0);
}

using LuaBindCall = LuaBindFixture;

TEST_F(LuaBindCall, CallsWithNumbersBooleansAndReferences)
{
    // Level 0 in error() keeps Lua from adding a position, so the exception text is exactly the
    // script's.
    ASSERT_EQ(Run("function record(n, f, b, r, missing) got = {n, f, b, r.radius, missing} end"
                  "\nfunction fail(n) error('failed with ' .. n, 0) end"),
              "");
    LuaRef collider = LuaRef::FromValue(L, &world.collider);
    LuaRef::Global(L, "record").Call(7, 0.5f, true, collider, LuaRef());
    ExpectValues({{"got[1]", "7"}, {"got[2]", "0.5"}, {"got[3]", "true"}, {"got[4]", "2.5"}, {"got[5]", "nil"}});
    try
    {
        LuaRef::Global(L, "fail").Call(3);
        ADD_FAILURE() << "no exception";
    }
    catch (const LuaException& e)
    {
        EXPECT_STREQ(e.what(), "failed with 3");
    }
    EXPECT_EQ(lua_gettop(L), 0);

    lua_State* other = luaL_newstate();
    LuaRef foreign = LuaRef::NewTable(other);
    // A value from another state cannot be pushed here, and the arguments already pushed must be
    // removed again. The foreign reference is destroyed only after its state is closed.
    EXPECT_THROW(LuaRef::Global(L, "record").Call(1, foreign), std::logic_error);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(other);
    EXPECT_THROW(LuaRef().Call(), LuaException);
}
} // namespace OrvaneTest
