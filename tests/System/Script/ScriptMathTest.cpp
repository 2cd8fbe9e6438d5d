// Math with its vector classes, OBB, Color and Random as scripts see them, and how numbers,
// strings, copies and references cross.
#include "Support/ScriptFixture.h"

#include "System/Math/OBB.h"
#include "System/Math/Vec3.h"

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
using ScriptMath = ScriptFixture;

TEST_F(ScriptMath, FunctionsAndConstants)
{
    // Results are compared as Lua text, so "2.0" and "2" tell a float from an integer. PI and
    // Epsilon show the digits of a single-precision value widened to Lua's double. FloatToInt cuts
    // toward zero, -1.7 to -1, where Floor goes down, -1.25 to -2.0. Equal bounds are a valid
    // range for Clamp.
    ExpectValues({
        {"Math.Lerp(2, 4, 0.25)", "2.5"},
        {"Math.Clamp(5, 0, 1)", "1.0"},
        {"Math.Clamp(-1, 0, 1)", "0.0"},
        {"Math.Clamp(0.5, 0, 1)", "0.5"},
        {"Math.Clamp(3, 2, 2)", "2.0"},
        {"Math.Ceil(1.25)", "2.0"},
        {"Math.Floor(-1.25)", "-2.0"},
        {"Math.Cos(0)", "1.0"},
        {"Math.SinDeg(90)", "1.0"},
        {"Math.aCos(1)", "0.0"},
        {"string.format('%.4f', Math.aTan(1))", "0.7854"},
        {"string.format('%.4f', Math.TanDeg(45))", "1.0000"},
        {"Math.DegToRad(180) == Math.PI", "true"},
        {"string.format('%.3f', Math.RadToDeg(Math.PI))", "180.000"},
        {"Math.PI", "3.1415927410126"},
        {"Math.Epsilon", "0.0010000000474975"},
        {"Math.FloatToInt(-1.7)", "-1"},
        {"Math.FloatToInt(2.9)", "2"},
        {"Math.FloatToInt(-2147483648)", "-2147483648"},
        {"math.type(Math.FloatToInt(2.9))", "integer"},
        {"math.type(Math.Ceil(1.2))", "float"},
    });
}

// The engine's clamp and the float-to-int conversion have no answer for these: script errors.
TEST_F(ScriptMath, ArgumentsWithoutAnAnswerAreScriptErrors)
{
    // In Lua 1 / 0 is infinity and 0 / 0 is NaN, and 2147483648 is one past the largest 32-bit
    // integer, whose lowest value is accepted in the test above. The functions' own range errors
    // carry no position, while errors about argument count or type begin with "test:1:".
    ExpectRuns(L, {
                      {"Math.Clamp(1, 2, 0)", "Math.Clamp: lo is greater than hi"},
                      {"Math.Clamp(0, 1, -1)", "Math.Clamp: lo is greater than hi"},
                      {"Math.FloatToInt(1 / 0)", "Math.FloatToInt: the number has no integer part within range"},
                      {"Math.FloatToInt(0 / 0)", "Math.FloatToInt: the number has no integer part within range"},
                      {"Math.FloatToInt(2147483648)", "Math.FloatToInt: the number has no integer part within range"},
                      {"Math.Lerp(1, 2)", "test:1: bad argument #3 to 'Lerp' (number expected, got no value)"},
                      {"Math.Cos('x')", "test:1: bad argument #1 to 'Cos' (number expected, got string)"},
                  });
}

TEST_F(ScriptMath, ConstantsAreReadOnlyAndNamespacesTakeNoNewNames)
{
    // Writing to a known constant and writing to an unknown name fail with different messages.
    // Reading an unknown name is no error: Math.Tau gives nil.
    ExpectRuns(L, {
                      {"Math.PI = 3", "test:1: 'PI' is read-only"},
                      {"Math.Epsilon = 0", "test:1: 'Epsilon' is read-only"},
                      {"Math.Tau = 6.28", "test:1: no writable variable 'Tau'"},
                      {"Random.Seed = 1", "test:1: no writable variable 'Seed'"},
                  });
    ExpectValues({{"Math.PI", "3.1415927410126"}, {"Math.Tau", "nil"}});
}

TEST_F(ScriptMath, Vec2)
{
    // The vectors define no value comparison for ==, so two equal vectors are still different
    // objects and scripts must call Equals. The chain works on y as 2, -2, -3, -6, -1.5.
    // Normalizing a zero vector gives zeros instead of NaN, and Cross of two Vec2 is a single
    // number.
    ExpectValues({
        {"Math.Vec2(1, 2):Add(Math.Vec2(3, 4)).y", "6.0"},
        {"(Math.Vec2(1, 2) - Math.Vec2(3, 5)).y", "-3.0"},
        {"(-Math.Vec2(1, 2)).x", "-1.0"},
        {"(Math.Vec2(1, 2) * 3).y", "6.0"},
        {"(Math.Vec2(1, 2) / 2).x", "0.5"},
        {"Math.Vec2(1, 2):Negate():Sub(Math.Vec2(1, 1)):Mul(2):Div(4).y", "-1.5"},
        {"Math.Vec2(1, 2):Equals(Math.Vec2(1, 2))", "true"},
        {"Math.Vec2(1, 2):NEquals(Math.Vec2(1, 2))", "false"},
        {"Math.Vec2(1, 2) == Math.Vec2(1, 2)", "false"},
        {"Math.Vec2.Dot(Math.Vec2(1, 2), Math.Vec2(3, 4))", "11.0"},
        {"Math.Vec2.Magnitude(Math.Vec2(3, 4))", "5.0"},
        {"Math.Vec2.SquareLength(Math.Vec2(3, 4))", "25.0"},
        {"Math.Vec2.Cross(Math.Vec2(1, 0), Math.Vec2(0, 1))", "1.0"},
        {"Math.Vec2.Project(Math.Vec2(2, 3), Math.Vec2(1, 0)).x", "2.0"},
        {"Math.Point.Distance(Math.Vec2(0, 0), Math.Vec2(3, 4))", "5.0"},
        {"Math.Point.SquareDistance(Math.Vec2(1, 1), Math.Vec2(4, 5))", "25.0"},
        {"string.format('%.2f %.2f', Math.Vec2(3, 4):Normalize().x, Math.Vec2(0, 0):Normalize().y)", "0.60 0.00"},
    });
    // ComponentDiv and the methods ending in On change their receiver and return that same object,
    // which rawequal proves and which lets them be chained. Here v goes from (6, 8) to (3, 2), (4,
    // 3), (2, 2), (6, 6) and (3, 3). The rotation is checked with a tolerance because PI is itself
    // rounded.
    EXPECT_EQ(Run(R"(
        local v = Math.Vec2(6, 8)
        assert(rawequal(v:ComponentDiv(Math.Vec2(2, 4)), v) and v.x == 3 and v.y == 2)
        assert(rawequal(v:AddOn(Math.Vec2(1, 1)), v) and v.x == 4)
        v:SubOn(Math.Vec2(2, 1)):MulOn(3):DivOn(2)
        assert(v.x == 3 and v.y == 3)
        local r = Math.Vec2(1, 0):Rotate(Math.PI / 2)
        assert(math.abs(r.x) < 1e-6 and math.abs(r.y - 1) < 1e-6)
        v.y = '7'
        assert(v.y == 7)
    )"),
              "");
}

TEST_F(ScriptMath, Vec3AndVec4)
{
    // The ^ operator is the cross product, and swapping its operands flips the sign. Vec3's
    // Normalize returns nothing, unlike that of Vec2, so it cannot be chained. Vec4 offers fewer
    // methods, and asking for one it lacks reads as nil. The long Vec3 chain takes z through 3, 4,
    // 2, -2, -4 and -2.
    ExpectValues({
        {"(Math.Vec3(1, 0, 0) ^ Math.Vec3(0, 1, 0)).z", "1.0"},
        {"Math.Vec3(1, 0, 0):Cross(Math.Vec3(0, 1, 0)).z", "1.0"},
        {"Math.Vec3.Cross(Math.Vec3(0, 1, 0), Math.Vec3(1, 0, 0)).z", "-1.0"},
        {"Math.Vec3.Dot(Math.Vec3(1, 2, 3), Math.Vec3(4, 5, 6))", "32.0"},
        {"Math.Vec3(1, 2, 3) == Math.Vec3(1, 2, 3)", "false"},
        {"Math.Vec3(1, 2, 3):Equals(Math.Vec3(1, 2, 3))", "true"},
        {"Math.Vec3(1, 2, 3):NEquals(Math.Vec3(1, 2, 4))", "true"},
        {"Math.Vec3(-1, 2, -3):GetAbs().z", "3.0"},
        {"Math.Vec3(2, 3, 6):Length()", "7.0"},
        {"Math.Vec3(2, 3, 6):SquareLength()", "49.0"},
        {"(Math.Vec3(1, 2, 3) + Math.Vec3(1, 1, 1) - Math.Vec3(0, 0, 1)).z", "3.0"},
        {"(-Math.Vec3(1, 2, 3) * 2 / 4).y", "-1.0"},
        {"Math.Vec3(1, 2, 3):Add(Math.Vec3(1, 1, 1)):Sub(Math.Vec3(2, 2, 2)):Negate():Mul(2):Div(2).z", "-2.0"},
        {"select('#', Math.Vec3(3, 0, 4):Normalize())", "0"},
        {"(Math.Vec4(1, 2, 3, 4) + Math.Vec4(1, 1, 1, 1)).w", "5.0"},
        {"(-Math.Vec4(1, 2, 3, 4)).w", "4.0"},
        {"Math.Vec4(1, 2, 3, 4):Mul(2):Div(4):Sub(Math.Vec4(0, 0, 0, 1)):Add(Math.Vec4(1, 1, 1, 1)).w", "2.0"},
        {"Math.Vec4(1, 2, 3, 4):Equals(Math.Vec4(1, 2, 3, 4))", "true"},
        {"Math.Vec4(1, 2, 3, 4).NEquals", "nil"},
        {"Math.Vec4(1, 2, 3, 4).Length", "nil"},
    });
    // Normalize works in place, turning (3, 0, 4) of length 5 into (0.6, 0, 0.8), while Rotate
    // leaves its receiver alone and returns the turned vector. AddOn and its relatives change w
    // from (1, 1, 1) to (2, 3, 4), (1, 2, 3), (2, 4, 6) and (0.5, 1, 1.5).
    EXPECT_EQ(Run(R"(
        local v = Math.Vec3(3, 0, 4)
        v:Normalize()
        assert(math.abs(v.x - 0.6) < 1e-6 and math.abs(v.z - 0.8) < 1e-6)
        local axis = Math.Vec3(0, 0, 1)
        local r = Math.Vec3(1, 0, 0)
        local turned = r:Rotate(Math.PI / 2, axis)
        assert(math.abs(turned.y - 1) < 1e-6 and r.x == 1, "a rotated copy")
        local w = Math.Vec3(1, 1, 1)
        assert(rawequal(w:AddOn(Math.Vec3(1, 2, 3)), w) and w.z == 4)
        w:SubOn(Math.Vec3(1, 1, 1)):MulOn(2):DivOn(4)
        assert(w.x == 0.5 and w.z == 1.5)
        local q = Math.Vec4(1, 1, 1, 1)
        assert(rawequal(q:AddOn(Math.Vec4(1, 1, 1, 1)), q) and q.w == 2)
        q:SubOn(Math.Vec4(0, 0, 0, 1)):MulOn(3):DivOn(3)
        assert(q.w == 1 and q.x == 2)
    )"),
              "");
}

// The receiver is the left operand; a number on the left finds no vector there.
TEST_F(ScriptMath, OperatorsTakeTheirReceiverOnTheLeft)
{
    // With a number on the left, Lua takes __mul from the right operand but passes both in written
    // order, so the number arrives as argument 1 and is refused. Two vectors cannot be multiplied
    // with *, and vector classes do not mix.
    ExpectRuns(L, {
                      {"local v = Math.Vec3(1, 2, 3) * 2", ""},
                      {"local v = 2 * Math.Vec3(1, 2, 3)",
                       "test:1: bad argument #1 to '__mul' (Vec3 expected, got number)"},
                      {"local v = Math.Vec2(1, 2) * Math.Vec2(1, 2)",
                       "test:1: bad argument #2 to '__mul' (number expected, got Vec2)"},
                      {"local v = Math.Vec3(1, 2, 3) + Math.Vec2(1, 2)",
                       "test:1: bad argument #2 to '__add' (Vec3 expected, got Vec2)"},
                      {"local v = Math.Vec3(1, 2, 3) ^ 2", "test:1: bad argument #2 to '__pow' (Vec3 expected, got number)"},
                  });
}

// Numbers keep their Lua subtypes; numeric strings are numbers; strings take numbers.
TEST_F(ScriptMath, NumbersAndStringsCross)
{
    GameObject* object = Make("crossing");
    LuaRef::GlobalTable(L).Set("object", object);
    ExpectValues({
        {"Math.Vec3('1', '2.5', 3).y", "2.5"},
        {"Math.FloatToInt('7.9')", "7"},
        {"math.type(Math.Vec3(1, 2, 3).x)", "float"},
        {"math.type(object:GameObjectID())", "integer"},
        {"Game == nil", "false"},
    });
    // An integer becomes "12" and not "12.0", because its Lua subtype decides the text.
    EXPECT_EQ(Run("object:SetName(12)"), "");
    EXPECT_EQ(object->GetName(), "12");
    // Arguments of a method called with a colon are counted without the receiver, so the table
    // given to SetName is number 1. The operator errors in the test above count the left operand
    // as number 1.
    ExpectRuns(L, {
                      {"Math.Vec3(1, 2)", "test:1: bad argument #3 to 'Vec3' (number expected, got no value)"},
                      {"Math.Vec3('one', 2, 3)", "test:1: bad argument #1 to 'Vec3' (number expected, got string)"},
                      {"object:SetName({})", "test:1: bad argument #1 to 'SetName' (string expected, got table)"},
                  });
}

TEST_F(ScriptMath, ColorFieldsBelongToTheirInstance)
{
    ExpectValues({
        {"Color(1, 0, 0, 1).G", "0.0"},
        {"Color(1, 0.5, 0.25, 1).B", "0.25"},
    });
    // Two colors built from the same numbers share nothing: changing A on one leaves the other at
    // 1. The values used are exact in binary, so == needs no tolerance.
    EXPECT_EQ(Run(R"(
        local a, b = Color(1, 0, 0, 1), Color(1, 0, 0, 1)
        a.A = 0.5
        assert(a.A == 0.5 and b.A == 1)
        a.R = '0.25'
        assert(a.R == 0.25)
    )"),
              "");
    // All four components are required; there is no default for the last one.
    EXPECT_EQ(Run("Color(1, 0, 0)"), "test:1: bad argument #4 to 'Color' (number expected, got no value)");
}

// Scripts reach boxes through colliders; the box here stands for a collider's own.
TEST_F(ScriptMath, ObbReachesTheEngineBox)
{
    OBB box;
    // The global is set from the address of the local box, so the setters called in Lua change the
    // C++ object that is checked afterwards.
    LuaRef::GlobalTable(L).Set("box", &box);
    // Position hands out a copy, so p.x = 100 must not show up in box.position below. The variable
    // axes is left global on purpose: a local would be gone when the next chunks read it.
    EXPECT_EQ(Run(R"(
        assert(box:Scale():Equals(Math.Vec3(1, 1, 1)))
        box:SetPosition(Math.Vec3(1, 2, 3))
        box:SetScale(Math.Vec3(2, 2, 2))
        local p = box:Position()
        p.x = 100                                -- a copy
        box:SetRotation(Math.Vec3(0, 0, Math.PI / 2))
        axes = box:Rotation()
    )"),
              "");
    EXPECT_EQ(box.position, Vec3(1, 2, 3));
    EXPECT_EQ(box.scale, Vec3(2, 2, 2));
    // The axes are numbered from 0. A quarter turn about z carries the first axis from (1, 0, 0)
    // to (0, 1, 0) and leaves the third in place. math.abs avoids the text "-0.000" when rounding
    // leaves a tiny negative x.
    ExpectValues({
        {"axes:Size()", "3"},
        {"string.format('%.3f %.3f', math.abs(axes:At(0).x), axes:At(0).y)", "0.000 1.000"},
        {"string.format('%.3f', axes:At(2).z)", "1.000"},
        {"Sphere ~= nil and Quaternion ~= nil", "true"},
        {"Sphere.Radius", "nil"},
    });
}

TEST_F(ScriptMath, RandomRangesIncludingAnEmptyOne)
{
    // The upper bound of an integer range is left out, so (2, 5) yields 2 to 4, yet the empty
    // range (3, 3) still answers 3. The float range accepts its bounds in either order.
    // RandomIndex returns its first argument when the range is empty or reversed. Many rounds are
    // run because a single draw could meet the limits by luck.
    EXPECT_EQ(Run(R"(
        for i = 1, 200 do
            assert(Random.RandomIntegerRange(3, 3) == 3)
            local n = Random.RandomIntegerRange(2, 5)
            assert(n >= 2 and n < 5 and math.type(n) == "integer")
            local f = Random.RandomFloatRange(4, 1)
            assert(f >= 1 and f <= 4)
            local r = Random.RandomInteger()
            assert(r >= 0 and r <= 32767)
            local u = Random.RandomFloat()
            assert(u >= 0 and u <= 1)
            assert(RandomIndex(1, 1) == 1)
            assert(RandomIndex(2, 1) == 2)
        end
    )"),
              "");
}
}
