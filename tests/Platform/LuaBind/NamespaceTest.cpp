/*
 * Checks functions, constants and nested tables registered in namespaces, and how plain values
 * convert on their way into and out of C++. The fixture registers the Math and Game tables, and
 * one test opens Math again to see what a later registration changes. Expected results are mostly
 * pairs of script text and outcome, compared as text so that integer and float results can be told
 * apart. The rest fixes the wording of argument errors and the limits for integers.
 */
#include "Support/LuaBindFixture.h"

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
using namespace LuaSample;
using LuaBindNamespace = LuaBindFixture;

TEST_F(LuaBindNamespace, NestedNamespacesAndClassLevelFunctions)
{
    EXPECT_TRUE(Eval("Math").IsTable());
    // Twice is reached through a namespace nested in another, as the dotted path shows.
    EXPECT_EQ(Eval("Math.Point.Twice(21)").Cast<int>(), 42);
    // Reopening the class as a namespace put Dot in the class table.
    EXPECT_FLOAT_EQ(Eval("Math.Vec3.Dot(Math.Vec3(1, 2, 3), Math.Vec3(4, 5, 6))").Cast<float>(), 32.0f);
    EXPECT_TRUE(Eval("Math.Vec3(1, 2, 3).Dot == nil").Cast<bool>()) << "class-level, not a member";
    EXPECT_FLOAT_EQ(Eval("Math.Clamp(5, 0, 1)").Cast<float>(), 1.0f);
}

TEST_F(LuaBindNamespace, ReopeningKeepsTablesAndTheLaterRegistrationWins)
{
    // Both handles are taken before the reopening, so comparing them with a fresh lookup shows
    // whether the tables were kept or replaced. Replacing them would cut off scripts that had
    // stored Math or Math.Vec3 in a local.
    LuaRef math = Eval("Math");
    LuaRef vec = Eval("Math.Vec3");
    GetGlobalNamespace(L)
        .BeginNamespace("Math")
        .AddFunction("Clamp", +[](float) { return -1.0f; })
        .BeginClass<Vec>("Vec3")
        .AddFunction("Sum", +[](const Vec&) { return 7.0f; })
        .AddFunction("x", &Vec::Sum) // a function now, no longer a field
        .EndClass()
        .EndNamespace();
    // Raw comparison asks whether both are the same table and calls no metamethod. Four values are
    // on the stack by the end, and lua_settop removes them all.
    math.Push(L);
    LuaRef::GlobalTable(L).Get("Math").Push(L);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    vec.Push(L);
    Eval("Math.Vec3").Push(L);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    // The new Clamp takes one argument, and the two extra ones in this call are ignored.
    EXPECT_FLOAT_EQ(Eval("Math.Clamp(5, 0, 1)").Cast<float>(), -1.0f);
    EXPECT_FLOAT_EQ(Eval("Math.Vec3(1, 2, 3):Sum()").Cast<float>(), 7.0f);
    // Registering x as a function must also remove the old field, or reading x would still give
    // the number 1. Sum on the C++ side is unchanged, so x() gives 1 + 2 + 3 = 6, while y, which
    // was not touched, still reads as a field.
    EXPECT_FLOAT_EQ(Eval("Math.Vec3(1, 2, 3):x()").Cast<float>(), 6.0f);
    EXPECT_FLOAT_EQ(Eval("Math.Vec3.Dot(Math.Vec3(1, 0, 0), Math.Vec3(2, 0, 0))").Cast<float>(), 2.0f)
        << "class-level functions survive the reopening";
    EXPECT_FLOAT_EQ(Eval("Math.Vec3(1, 2, 3).y").Cast<float>(), 2.0f);
}

TEST_F(LuaBindNamespace, ReadOnlyVariablesReadTheEngineVariableEveryTime)
{
    EXPECT_EQ(Eval("math.type(Game.KEY)").ToString(), "integer");
    EXPECT_EQ(Eval("math.type(Math.PI)").ToString(), "float");
    // Read as long long because the value does not fit a signed 32-bit int. It must not turn into
    // -1 on the way.
    EXPECT_EQ(Eval("Game.NONE").Cast<long long>(), 4294967295LL);
    // Changing the variable after registration shows that the script reads it at each access and
    // holds no copy from the time of binding.
    world.key = 65;
    EXPECT_EQ(Eval("Game.KEY").Cast<int>(), 65);

    EXPECT_EQ(Run("Math.PI = 3"), "test:1: 'PI' is read-only");
    EXPECT_FLOAT_EQ(Eval("Math.PI").Cast<float>(), 3.1415927f);
    EXPECT_EQ(Run("Math.Nothing = 3"), "test:1: no writable variable 'Nothing'");
    EXPECT_EQ(Run("Math.Vec3.Nothing = 3"), "test:1: no writable variable 'Nothing'");
    EXPECT_TRUE(Eval("Math.Nothing == nil").Cast<bool>());
}

TEST_F(LuaBindNamespace, ValuesCrossWithTheirLuaSubtypes)
{
    // Half(9) gives 4 by integer division, and 8.0 passes as an integer because it has no
    // fraction. Length(12) is 2, since the number is read as the text "12". Not(0) is false
    // because in Lua only nil and false count as false. Float(2) prints as 2.0, which shows that
    // the result is a float.
    ExpectValues({
        {"Game.Half(9)", "4"},
        {"math.type(Game.Half(9))", "integer"},
        {"Game.Half('10')", "5"},
        {"Game.Half(8.0)", "4"},
        {"Game.Unsigned(4294967295)", "4294967295"},
        {"Game.Short(-7)", "-8"},
        {"Game.Float(2)", "2.0"},
        {"math.type(Game.Float(2))", "float"},
        {"Game.Float('0.5')", "0.5"},
        {"Game.Length('abc')", "3"},
        {"Game.Length(12)", "2"},
        {"Game.Echo('hi')", "hi!"},
        {"Game.Not(nil)", "true"},
        {"Game.Not(0)", "false"},
        {"Game.Six(1, 2, 3, 4, 5, 6)", "21"},
        {"Game.Call(function(a, b) return a + b end)", "42"},
        {"math.type(Game.Collider().layer)", "integer"},
        {"Game.Collider().layer", "-3"},
        {"Game.Collider():ID()", "4294967295"},
    });
}

TEST_F(LuaBindNamespace, BadArgumentsAreScriptErrorsWithLuasMessages)
{
    // A missing argument is reported as "no value" and not as nil. In the last case the argument
    // is accepted and the failure comes when C++ calls it, so the message has neither an argument
    // number nor a script position.
    ExpectRuns({
        {"Game.Half(1.5)", "test:1: bad argument #1 to 'Half' (number has no integer representation)"},
        {"Game.Half('x')", "test:1: bad argument #1 to 'Half' (number expected, got string)"},
        {"Game.Half()", "test:1: bad argument #1 to 'Half' (number expected, got no value)"},
        {"Game.Length({})", "test:1: bad argument #1 to 'Length' (string expected, got table)"},
        {"Math.Clamp(1, 2, Math.Vec3(1, 2, 3))", "test:1: bad argument #3 to 'Clamp' (number expected, got Vec3)"},
        {"Math.Vec3.Dot(Math.Vec3(1, 2, 3), 4)", "test:1: bad argument #2 to 'Dot' (Vec3 expected, got number)"},
        {"Math.Vec3.Dot(Math.Vec3(1, 2, 3))", "test:1: bad argument #2 to 'Dot' (Vec3 expected, got no value)"},
        {"Math.Vec3(1, 2)", "test:1: bad argument #3 to 'Vec3' (number expected, got no value)"},
        {"Game.Call(1)", "attempt to call a number value"},
    });
}

// A 32-bit parameter takes either reading of its bits; a value that needs more is refused,
// where a cut would make a small valid number of it (4294967296 would be 0, the first id).
TEST_F(LuaBindNamespace, IntegersThatDoNotFitTheirParameterAreRefused)
{
    // Half(4294967295) takes the bits as -1, and -1 / 2 is cut toward zero, giving 0. Short(65535)
    // likewise takes -1 and returns one less, -2. Short(-32768) returns one less than the smallest
    // 16-bit value, which wraps round to 32767.
    ExpectValues({
        {"Game.Unsigned(-1)", "4294967295"},
        {"Game.Unsigned(-2147483648)", "2147483648"},
        {"Game.Unsigned(0)", "0"},
        {"Game.Half(4294967295)", "0"},
        {"Game.Half(-2147483648)", "-1073741824"},
        {"Game.Half(2147483647)", "1073741823"},
        {"Game.Short(65535)", "-2"},
        {"Game.Short(-32768)", "32767"},
    });
    // These sit just past the accepted ends, -2147483648 to 4294967295 for 32 bits and -32768 to
    // 65535 for 16, or far beyond them. In Lua 2^40 is a float, but it has an exact integer value,
    // so it fails on range and not on representation.
    ExpectRuns({
        {"Game.Unsigned(4294967296)", "test:1: bad argument #1 to 'Unsigned' (integer out of range)"},
        {"Game.Unsigned(-2147483649)", "test:1: bad argument #1 to 'Unsigned' (integer out of range)"},
        {"Game.Unsigned(math.maxinteger)", "test:1: bad argument #1 to 'Unsigned' (integer out of range)"},
        {"Game.Half(math.mininteger)", "test:1: bad argument #1 to 'Half' (integer out of range)"},
        {"Game.Half(2^40)", "test:1: bad argument #1 to 'Half' (integer out of range)"},
        {"Game.Short(65536)", "test:1: bad argument #1 to 'Short' (integer out of range)"},
        {"Game.Short(-32769)", "test:1: bad argument #1 to 'Short' (integer out of range)"},
    });
}
} // namespace OrvaneTest
