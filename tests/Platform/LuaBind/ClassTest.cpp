/*
 * Exercises bound C++ classes from the script side: construction, operators, fields, base members,
 * const references, object lifetime and the exact error texts. Scripts run in the fixture's state
 * L through Run, Eval, ExpectRuns and ExpectValues, and a failed script assert surfaces as the
 * text Run returns. Bound functions such as Game.Collider hand out objects living in the fixture's
 * world, so a test can write on one side and read on the other. Lifetime tests force full
 * collections, and the last one closes the state itself.
 */
#include "Support/LuaBindFixture.h"

using namespace OrvaneEngine::LuaBind;

namespace OrvaneTest
{
using namespace LuaSample;
using LuaBindClass = LuaBindFixture;

TEST_F(LuaBindClass, ConstructorsOperatorsMembersAndFields)
{
    // With a = (1,2,3) and b = (4,5,6), Add gives (5,7,9), whose Sum is 21. After a.x = 10 the sum
    // is 10 + 2 + 3 = 15, and AddOn(b) then makes a.x 14. Two vectors with equal parts still
    // compare unequal, because Lua compares userdata by identity unless an __eq says otherwise. In
    // 2 * a the number has no metamethod, so Lua calls the vector's with 2 as the first operand,
    // which must fail.
    EXPECT_EQ(Run(R"(
        local a, b = Math.Vec3(1, 2, 3), Math.Vec3(4, 5, 6)
        local s = a + b
        assert(s.x == 5 and s.y == 7 and s.z == 9)
        local d = b - a
        assert(d.x == 3)
        assert((-a).z == -3)
        assert((a * 2).y == 4 and (b / 2).x == 2)
        local c = Math.Vec3(1, 0, 0) ^ Math.Vec3(0, 1, 0)
        assert(c.x == 0 and c.y == 0 and c.z == 1)
        assert(a:Add(b):Sum() == 21)
        assert(a:Scaled(3).z == 9)
        a.x = 10
        assert(a.x == 10 and a:Sum() == 15)
        a.y = '0.5'
        assert(a.y == 0.5)
        local r = a:AddOn(b)
        assert(a.x == 14)
        r.x = 0                     -- AddOn returned a reference to a
        assert(a.x == 0)
        assert(Math.Vec3(1, 2, 3) ~= Math.Vec3(1, 2, 3))
        assert(not pcall(function() return 2 * a end))
    )"),
              "");
}

TEST_F(LuaBindClass, FieldErrors)
{
    // A numeric string is accepted for a number field, but 'a' does not convert. A method name
    // such as Sum is no more writable than an unknown name. Reading an unknown member gives nil
    // rather than an error, so v:Nothing() fails with Lua's own message at the call.
    ExpectRuns({
        {"local v = Math.Vec3(1, 2, 3); v.x = 'a'", "test:1: bad value for 'x' (number expected, got string)"},
        {"local v = Math.Vec3(1, 2, 3); v.w = 1", "test:1: no writable variable 'w'"},
        {"local v = Math.Vec3(1, 2, 3); v.Sum = 1", "test:1: no writable variable 'Sum'"},
        {"local v = Math.Vec3(1, 2, 3); v:Nothing()", "test:1: attempt to call a nil value (method 'Nothing')"},
        {"Game.Collider().layer = 1.5", "test:1: bad value for 'layer' (number has no integer representation)"},
        {"Game.Limit().x = 1", "test:1: cannot write 'x' of a const Vec3"},
        {"Game.Collider():GetTint().y = 1", "test:1: cannot write 'y' of a const Vec3"},
    });
}

TEST_F(LuaBindClass, BaseMembersThroughDerivedInstances)
{
    world.collider.id = 17;
    world.collider.enabled = true;
    EXPECT_EQ(Run(R"(
        local c = Game.Collider()
        assert(c:ID() == 17)
        assert(c:Enabled())
        c:SetEnabled(false)
        assert(not c.enabled)
        c.enabled = true
        assert(c:Radius() == 2.5)
    )"),
              "");
    // The script cleared the flag through SetEnabled and set it again through the field, so both
    // writes reached the C++ object.
    EXPECT_TRUE(world.collider.enabled);
    world.collider.enabled = false;
    // The flag was cleared on the Collider in C++ and is read by a function of Component. If the
    // base part does not start at the object's own address, passing the pointer on without
    // adjusting it would read other bytes.
    EXPECT_FALSE(Eval("Game.Collider():Enabled()").Cast<bool>()) << "the base part was reached at its own address";
    // The static_cast applies the same base adjustment the binding must make, so comparing the
    // pointers checks the conversion itself and not just the values behind it.
    EXPECT_EQ(Eval("Game.Collider()").Cast<Component*>(), static_cast<Component*>(&world.collider));
    EXPECT_EQ(Eval("Game.Collider()").Cast<Collider*>(), &world.collider);
}

TEST_F(LuaBindClass, RegisteringAgainIsHarmlessAndEmptyClassesCross)
{
    // Taken before the second registration, to show later that userdata already handed out still
    // casts to its class.
    LuaRef old = Eval("Game.Collider()");
    // Registers only part of each class again. Center is not named here, yet the script below
    // still calls it, so reopening a class must add to its members and not start from an empty
    // table.
    GetGlobalNamespace(L)
        .BeginClass<Component>("Component")
        .AddFunction("ID", &Component::GetID)
        .EndClass()
        .DeriveClass<Collider, Component>("Collider")
        .AddFunction("Radius", &Collider::Radius)
        .EndClass();
    world.collider.id = 4;
    EXPECT_EQ(Eval("Game.Collider():ID()").Cast<int>(), 4);
    EXPECT_EQ(Eval("Game.Collider():Center().x").Cast<int>(), 0);
    EXPECT_EQ(old.Cast<Collider&>().GetID(), 4u);
    // Empty has no members used here, but it still needs an identity: IsInstance recognises it and
    // tostring starts with its class name.
    EXPECT_TRUE(Eval("Game.Empty()").IsInstance<Empty>());
    EXPECT_EQ(Run("local e = Game.Empty(); assert(tostring(e):find('^Empty: '))"), "");
}

TEST_F(LuaBindClass, EngineObjectsCrossAsReferencesAndValuesAsCopies)
{
    // The writes aim at both kinds of result. Those to p and s must stay in the script's copies,
    // while those through box and first must reach the world. A null pointer arrives as nil, and
    // nil passed for a pointer parameter arrives as null, which Game.Radius answers with -1.
    EXPECT_EQ(Run(R"(
        local box = Game.Collider():GetOBB()
        box:SetPosition(Math.Vec3(1, 2, 3))
        local p = box:Position()          -- a copy
        p.x = 100
        local s = box.scale               -- a class-typed field reads as a copy
        s.x = 50
        local first = Game.Points():Front()
        first.z = -1                      -- a reference into the engine's vector
        assert(Game.Collider():Null() == nil)
        assert(Game.IsNull(nil) and not Game.IsNull(Game.Collider()))
        assert(Game.Radius(nil) == -1)
        assert(Game.Collider():Self():Radius() == 2.5)
    )"),
              "");
    // SetPosition went through a reference, so y is 2. The x of 1 shows that p.x = 100 changed
    // only a copy, as the scale of 1 does for s.x = 50.
    EXPECT_FLOAT_EQ(world.collider.box.position.y, 2.0f);
    EXPECT_FLOAT_EQ(world.collider.box.position.x, 1.0f);
    EXPECT_FLOAT_EQ(world.collider.box.scale.x, 1.0f);
    EXPECT_FLOAT_EQ(world.points.front().z, -1.0f);
}

TEST_F(LuaBindClass, VectorClass)
{
    EXPECT_EQ(Run(R"(
        local v = VectorVec3()
        assert(v:Size() == 0)
        v:PushBack(Math.Vec3(1, 2, 3))
        v:PushBack(Math.Vec3(4, 5, 6))
        assert(v:At(1).y == 5)
        v:At(0).x = 7
        assert(v:Front().x == 7)
    )"),
              "");
    // Indices start at zero, so with one element At(2) is out of range. The expected text is that
    // of libstdc++'s vector::at, passed through with no script position, which ties this check to
    // that library.
    EXPECT_EQ(Run("local v = VectorVec3(); v:PushBack(Math.Vec3(1, 2, 3)); v:At(2)"), "vector::_M_range_check: __n "
                                                                                       "(which is 2) >= this->size() "
                                                                                       "(which is 1)");
}

TEST_F(LuaBindClass, AResultThatIsTheReceiverIsTheReceiversOwnUserdata)
{
    // AddOn and Self return a reference to the object they were called on, and the script must get
    // the same userdata back, not a second one for the same address. GetOBB returns a different
    // object and so a different userdata. A second userdata for the temporary would be left
    // pointing at a vector nobody owns.
    EXPECT_EQ(Run(R"(
        local a = Math.Vec3(1, 2, 3)
        assert(rawequal(a:AddOn(Math.Vec3(1, 1, 1)), a))
        local c = Game.Collider()
        assert(rawequal(c:Self(), c))
        assert(not rawequal(c:GetOBB(), c))
        -- only the receiver, as a temporary, holds the result's object
        kept = Math.Vec3(1, 2, 3):AddOn(Math.Vec3(1, 1, 1))
    )"),
              "");
    // A full collection frees the temporary unless kept really holds it. The sum is (1+1) + (2+1)
    // + (3+1) = 9.
    lua_gc(L, LUA_GCCOLLECT, 0);
    ExpectValues({{"kept.x", "2.0"}, {"kept:Sum()", "9.0"}});
}

TEST_F(LuaBindClass, ElementReferencesFollowTheirVector)
{
    // A plain pointer to an element would dangle once the vector's storage moves, so element
    // references must find their element again through the vector. After the 100 further pushes
    // the size is 101 and At(100) is the last element, with z = 100. PopBack then leaves index 100
    // past the end, so last is invalid from there on. Elements of VectorInt cross as plain
    // integers.
    EXPECT_EQ(Run(R"(
        local v = VectorVec3()
        v:PushBack(Math.Vec3(1, 2, 3))
        local first = v:At(0)
        for i = 1, 100 do v:PushBack(Math.Vec3(i, i, i)) end -- the storage moves
        assert(first.x == 1 and first:Sum() == 6)
        first.y = 20
        assert(v:At(0).y == 20 and v:Front().y == 20)
        assert(rawequal(first:AddOn(Math.Vec3(1, 0, 0)), first) and v:At(0).x == 2)
        last = v:At(100)
        assert(last.z == 100)
        v:PopBack()
        -- an element reference is all that holds its vector
        kept = (function()
            local w = VectorVec3()
            w:PushBack(Math.Vec3(4, 5, 6))
            return w:Front()
        end)()
        local ints = VectorInt()
        ints:PushBack(7)
        assert(math.type(ints:At(0)) == "integer" and ints:At(0) == 7)
        assert(Game.Points():At(1).y == 5)
    )"),
              "");
    // Lua frees an object that has a finalizer only in the cycle after the one that finalized it,
    // so a second full collection also covers the memory itself.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    ExpectValues({{"kept.z", "6.0"}, {"kept:Sum()", "15.0"}});
    // The lost element must be noticed on each way in: as the object of a field read, as the
    // receiver of a method and as an ordinary argument.
    ExpectRuns({
        {"return last.x", "test:1: bad argument #1 to '__index' (invalid vector<T> subscript)"},
        {"return last:Sum()", "test:1: calling 'Sum' on bad self (invalid vector<T> subscript)"},
        {"Math.Vec3.Dot(Math.Vec3(1, 1, 1), last)", "test:1: bad argument #2 to 'Dot' (invalid vector<T> subscript)"},
    });
}

TEST_F(LuaBindClass, ConstReferencesAllowOnlyConstUse)
{
    // Const-ness matters only where the object could be changed. Reads, const methods and const
    // parameters accept Game.Limit(), and so does AddOn when the limit is its argument, but AddOn
    // on the limit itself is refused.
    ExpectRuns({
        {"assert(Game.Limit():Sum() == 27)", ""},
        {"assert(Game.Limit().x == 9)", ""},
        {"assert(Math.Vec3.Dot(Game.Limit(), Math.Vec3(1, 0, 0)) == 9)", ""},
        {"assert(Game.Collider():GetTint():Add(Math.Vec3(0, 0, 0)).z == 1)", ""},
        {"Game.Limit():AddOn(Math.Vec3(1, 1, 1))",
         "test:1: calling 'AddOn' on bad self (non-const Vec3 expected, got const Vec3)"},
        {"local v = Math.Vec3(0, 0, 0); v:AddOn(Game.Limit())", ""},
        {"VectorVec3():PushBack(Game.Limit())", ""},
        {"Game.Collider():GetOBB():SetPosition(Game.Limit())", ""},
    });
    EXPECT_FLOAT_EQ(world.limit.x, 9.0f);
}

TEST_F(LuaBindClass, BadSelfIsAScriptError)
{
    // Calls with a dot pass self as an ordinary argument, so the message counts it as #1. In a
    // colon call the numbering skips self, so SetPosition's only parameter is #1 as well. Userdata
    // from elsewhere, such as io.stdout, must be turned down and not read as a bound object. A
    // missing boolean is no error, since Lua treats an absent value as false.
    ExpectRuns({
        {"local c = Game.Collider(); c.Radius(nil)", "test:1: bad argument #1 to 'Radius' (Collider expected, got nil)"},
        {"local c = Game.Collider(); c.Radius()", "test:1: bad argument #1 to 'Radius' (Collider expected, got no value)"},
        {"local c = Game.Collider(); c.Radius(Math.Vec3(1, 2, 3))",
         "test:1: bad argument #1 to 'Radius' (Collider expected, got Vec3)"},
        {"local c = Game.Collider(); c.ID(io.stdout)", "test:1: bad argument #1 to 'ID' (Component expected, got userdata)"},
        {"local v = Math.Vec3(1, 2, 3); v.Scaled(nil, 2)", "test:1: bad argument #1 to 'Scaled' (Vec3 expected, got nil)"},
        {"local v = VectorVec3(); v.PushBack(nil, Math.Vec3(1, 2, 3))",
         "test:1: bad argument #1 to 'PushBack' (non-const VectorVec3 expected, got nil)"},
        {"local c = Game.Collider(); c:SetEnabled()", ""},
        {"local c = Game.Collider(); Math.Vec3(1, 2, 3).Sum(c)", "test:1: bad argument #1 to 'Sum' (Vec3 expected, got Collider)"},
        {"Game.Collider():GetOBB():SetPosition(Game.Collider())",
         "test:1: bad argument #1 to 'SetPosition' (Vec3 expected, got Collider)"},
        {"local v = Math.Vec3(1, 2, 3) + 1", "test:1: bad argument #2 to '__add' (Vec3 expected, got number)"},
    });
}

TEST_F(LuaBindClass, CollectionRunsTheDestructorsOfOwnedCopies)
{
    // The counter is static and could carry a count over from elsewhere, so it starts from zero
    // here.
    Counted::alive = 0;
    EXPECT_EQ(Run("for i = 1, 100 do local c = Counted(); c.tag = i end"), "");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Run("keep = {}; for i = 1, 10 do keep[i] = Counted() end"), "");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::alive, 10);
    EXPECT_EQ(Run("keep = nil"), "");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(Run("keep = Counted()"), "");
    // One Counted is still held by a global, and lua_close runs the finalizers of whatever
    // remains. L is cleared at once so that it does not dangle.
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(Counted::alive, 0) << "closing the state destroys what is left";
}
} // namespace OrvaneTest
