/*
 * Checks the record a Lua state keeps of what was registered in it: each namespace, class,
 * function and constant with its script-facing types. Described turns the entries into one line of
 * text each, so the tests can compare whole lines and their order. The first test reads the
 * fixture's own registrations, and the second adds some and compares with a separate state.
 */
#include "Platform/LuaBind/Record.h"

#include "Support/LuaBindFixture.h"

#include <algorithm>
#include <map>

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
namespace
{
// "kind Owner.Name(parameters) -> result", with " const" for a read-only member or field
// and " = value" for a constant.
std::string Describe(const RecordEntry& e)
{
    std::string text = std::string(KindName(e.kind)) + " " + e.FullName();
    // The base is a pointer and may be null, as it is for Component, which prints without the " :
    // " part.
    if (e.kind == EntryKind::Class && e.base)
        text += " : " + e.base->name;
    if (e.kind == EntryKind::Constructor || e.kind == EntryKind::Function || e.kind == EntryKind::Method ||
        e.kind == EntryKind::Operator)
    {
        text += "(";
        // The flag tells a parameter from a result, because the wording differs: a non-const
        // pointer parameter is shown as "modifiable Collider or nil", while the pointer returned
        // by Self is just "Collider or nil".
        for (std::size_t i = 0; i < e.parameters.size(); ++i)
            text += (i ? ", " : "") + e.parameters[i].Name(true);
        text += ") -> " + e.result.Name(false);
    }
    if (e.kind == EntryKind::Property || e.kind == EntryKind::Constant)
        text += ": " + e.result.Name(false);
    // A constant is left out here because its " = value" part already sets it apart.
    if (e.isConst && e.kind != EntryKind::Constant)
        text += " const";
    if (e.kind == EntryKind::Constant)
        text += " = " + e.value;
    return text;
}

std::vector<std::string> Described(lua_State* L)
{
    std::vector<std::string> lines;
    // Keeps the order of the record, which the order check below depends on.
    for (const RecordEntry& e : RegistrationRecord(L))
        lines.push_back(Describe(e));
    return lines;
}
}

using namespace LuaSample;
using LuaBindRecord = LuaBindFixture;

TEST_F(LuaBindRecord, EveryRegistrationInOrderWithItsScriptTypes)
{
    const std::vector<std::string> lines = Described(L);
    // Must stop the test when there are too few lines, because begin() + 5 would otherwise run
    // past the end.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{
                  "namespace Math",
                  "class Math.Vec3",
                  "constructor Math.Vec3.Vec3(number, number, number) -> Vec3",
                  "method Math.Vec3.Add(Vec3) -> Vec3 const",
                  "method Math.Vec3.AddOn(Vec3) -> Vec3",
              }));
    // Each of these once, in this order among the others.
    const std::vector<std::string> expected = {
        "method Math.Vec3.Sum() -> number const",
        "operator Math.Vec3.__add(Vec3) -> Vec3 const",
        "method Math.Vec3.Scaled(number) -> Vec3 const",
        "property Math.Vec3.x: number",
        "namespace Math.Vec3",
        "function Math.Vec3.Dot(Vec3, Vec3) -> number",
        "namespace Math.Point",
        "function Math.Point.Twice(integer) -> integer",
        "constant Math.PI: number = 3.1415927",
        "class Component",
        "class Collider : Component",
        "method Collider.GetOBB() -> OBB",
        "method Collider.GetTint() -> read-only Vec3 const",
        "method Collider.Self() -> Collider or nil",
        "property Collider.layer: integer",
        "method VectorInt.At(integer) -> integer const",
        "method VectorVec3.PushBack(Vec3) -> nothing",
        "method VectorVec3.At(integer) -> Vec3 const",
        "function Game.Empty() -> Empty",
        "function Game.Limit() -> read-only Vec3",
        "function Game.IsNull(Collider or nil) -> boolean",
        "function Game.Radius(modifiable Collider or nil) -> number",
        "function Game.Length(string) -> integer",
        "function Game.Call(any) -> any",
        "constant Game.KEY: integer = 32",
        "constant Game.NONE: integer = 4294967295",
    };
    // The search for each line starts at the previous match, so a line that stands earlier in the
    // record is not found. For example, if Math.Point came before Math.Vec3.Dot, its search from
    // Dot onwards would reach the end. On a miss the position stays where it was, so one misplaced
    // line does not make the following ones fail too.
    auto from = lines.begin();
    for (const std::string& line : expected)
    {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        const auto found = std::find(from, lines.end(), line);
        EXPECT_NE(found, lines.end()) << line << " is out of order";
        if (found != lines.end())
            from = found;
    }
}

TEST_F(LuaBindRecord, BelongsToItsStateAndGrowsWithEveryRegistration)
{
    const std::size_t before = RegistrationRecord(L).size();
    // Adds three entries, one each for the namespace, the class and the method. Closing a class
    // adds none, which is why the count below is before + 3 and the method is the last entry.
    GetGlobalNamespace(L).BeginNamespace("Math").BeginClass<Vec>("Vec3").AddFunction("Sum", &Vec::Sum).EndClass();
    const auto& record = RegistrationRecord(L);
    ASSERT_EQ(record.size(), before + 3) << "a namespace, a class and a method opened again are recorded again";
    EXPECT_EQ(Describe(record.back()), "method Math.Vec3.Sum() -> number const");

    // A second state starts with an empty record, and registering there must not show up in the
    // first. The final check runs after the other state is closed, so closing it must leave this
    // record alone too.
    lua_State* other = luaL_newstate();
    EXPECT_TRUE(RegistrationRecord(other).empty());
    GetGlobalNamespace(other).BeginNamespace("Only").EndNamespace();
    EXPECT_EQ(RegistrationRecord(other).size(), 1u);
    lua_close(other);
    EXPECT_EQ(RegistrationRecord(L).size(), before + 3);
}
}
