/*
 * Binds a small set of C++ types and functions into a fresh Lua state for each test, so that
 * scripts can exercise the binding layer without the engine. The fixture points a global at its
 * own world object, opens the state and registers everything; registration stores addresses inside
 * that world, so the global has to be set first and the world has to outlive the state. Tests then
 * run chunks or evaluate expressions and compare error messages or values. Teardown closes the
 * state before it clears the global.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/LuaBind/LuaBind.h"

#include "Support/LuaChunks.h"

// A small script interface of its own kind: a value type with operators, a
// base and a derived class, an engine-owned object and const references. Its own
// namespace keeps its plain names (World, Component, ...) apart from the other tests'.
namespace OrvaneTest::LuaSample
{
struct Vec
{
    Vec() = default;
    Vec(float x, float y, float z) : x(x), y(y), z(z) {}
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator-() const { return {-x, -y, -z}; }
    Vec operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec operator/(float s) const { return {x / s, y / s, z / s}; }
    // The cross product, not a power: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1).
    Vec operator^(const Vec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    // Changes this object and returns it by reference, unlike operator+, which leaves both
    // operands alone; the binding thus meets both kinds of result.
    Vec& AddOn(const Vec& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    float Sum() const { return x + y + z; }
    float x = 0, y = 0, z = 0;
};

inline float Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Counts live copies, to see the collector run destructors.
struct Counted
{
    // Shared by the whole process and not reset here, so a test should compare it with the value
    // it had at the start.
    static inline std::atomic<int> alive{0};
    Counted() { ++alive; }
    // Written out because an implicit copy constructor would not count the copy while its
    // destructor still would, driving the count below zero.
    Counted(const Counted& o) : tag(o.tag) { ++alive; }
    ~Counted() { --alive; }
    int tag = 0;
};

struct Box
{
    Vec position;
    Vec scale{1, 1, 1};
    Vec GetPosition() const { return position; }
    void SetPosition(const Vec& v) { position = v; }
};

// The base has no virtual table and the derived class has one, so the base
// part does not sit at the start of a derived object.
struct Component
{
    // The largest 32-bit unsigned value, 4294967295; a conversion through a signed int would turn
    // it into -1 and show up in a test.
    unsigned id = 0xFFFFFFFFu;
    bool enabled = true;
    bool GetIfEnabled() const { return enabled; }
    void SetIfEnabled(bool flag) { enabled = flag; }
    unsigned GetID() const { return id; }
};

// Calling an inherited method such as GetID through a Collider needs the pointer moved to the base
// part; without that step it would read the wrong bytes as the id. The getters cover the ways a
// result can come back: mutable reference, const reference, value, pointer and null pointer.
struct Collider : Component
{
    virtual ~Collider() = default;
    virtual float Radius() const { return radius; }
    Box& GetOBB() { return box; }
    const Vec& GetTint() const { return tint; }
    Vec GetCenter() const { return box.position; }
    void Throw(const std::string& message) { throw std::runtime_error(message); }
    Collider* Self() { return this; }
    Collider* Null() { return nullptr; }
    float radius = 2.5f;
    Box box;
    Vec tint{0.5f, 0.25f, 1};
    // Negative and narrower than int on purpose of range: a lost sign would read as 65533 instead
    // of -3.
    short layer = -3;
};

struct Empty
{
};

// An engine-owned object and the engine variables the scripts read.
struct World
{
    Collider collider;
    std::vector<Vec> points{{1, 2, 3}, {4, 5, 6}};
    Empty empty;
    // A const member removes World's assignment operator, so a world cannot be reset by assigning
    // a new one to it.
    const Vec limit{9, 9, 9};
    int key = 32;
    float pi = 3.1415927f;
    unsigned none = 0xFFFFFFFFu;
};

// Register reads it at once to take the addresses of pi, key and none, while the Game functions
// read it on each call. Pointing it at another world after registration would therefore move the
// functions but not those properties.
inline World* g_world = nullptr;

// The casts on operator- pick between the unary and the binary overload, which a plain member
// pointer leaves ambiguous. The + before most lambdas turns them into function pointers; Scaled
// and Clamp are passed as closures, so both forms get bound. Component is registered ahead of
// Collider, which names it as its base.
inline void Register(lua_State* L)
{
    using namespace OrvaneEngine::LuaBind;
    // Each Begin or Derive is closed by its own End, and what lies between lands in that scope.
    // Math.Vec3 is opened a second time as a namespace so that Dot sits beside the class. Under
    // __pow, a ^ b in a script is the cross product. VectorVec3 indexes from 0, so At(0) on
    // Game.Points() is (1, 2, 3), and At(2) throws because there are two points. Half divides as
    // integers, 7 giving 3, and Call passes 20 and 22, so an adding function yields 42.
    GetGlobalNamespace(L)
        .BeginNamespace("Math")
        .BeginClass<Vec>("Vec3")
        .AddConstructor<float, float, float>()
        .AddFunction("Add", &Vec::operator+)
        .AddFunction("AddOn", &Vec::AddOn)
        .AddFunction("Sum", &Vec::Sum)
        .AddFunction("__add", &Vec::operator+)
        .AddFunction("__sub", static_cast<Vec (Vec::*)(const Vec&) const>(&Vec::operator-))
        .AddFunction("__unm", static_cast<Vec (Vec::*)() const>(&Vec::operator-))
        .AddFunction("__mul", &Vec::operator*)
        .AddFunction("__div", &Vec::operator/)
        .AddFunction("__pow", &Vec::operator^)
        .AddFunction("Scaled", [](const Vec& v, float s) { return v * s; })
        .AddProperty("x", &Vec::x)
        .AddProperty("y", &Vec::y)
        .AddProperty("z", &Vec::z)
        .EndClass()
        .BeginNamespace("Vec3")
        .AddFunction("Dot", &Dot)
        .EndNamespace()
        .BeginNamespace("Point")
        .AddFunction("Twice", +[](int v) { return 2 * v; })
        .EndNamespace()
        .AddProperty("PI", &g_world->pi)
        .AddFunction("Clamp", [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; })
        .EndNamespace()
        .BeginClass<Counted>("Counted")
        .AddConstructor<>()
        .AddProperty("tag", &Counted::tag)
        .EndClass()
        .BeginClass<Box>("OBB")
        .AddFunction("Position", &Box::GetPosition)
        .AddFunction("SetPosition", &Box::SetPosition)
        .AddProperty("scale", &Box::scale)
        .EndClass()
        .BeginClass<Component>("Component")
        .AddFunction("Enabled", &Component::GetIfEnabled)
        .AddFunction("SetEnabled", &Component::SetIfEnabled)
        .AddFunction("ID", &Component::GetID)
        .EndClass()
        .DeriveClass<Collider, Component>("Collider")
        .AddFunction("Radius", &Collider::Radius)
        .AddFunction("GetOBB", &Collider::GetOBB)
        .AddFunction("GetTint", &Collider::GetTint)
        .AddFunction("Center", &Collider::GetCenter)
        .AddFunction("Throw", &Collider::Throw)
        .AddFunction("Self", &Collider::Self)
        .AddFunction("Null", &Collider::Null)
        .AddProperty("radius", &Collider::radius)
        .AddProperty("layer", &Collider::layer)
        .AddProperty("enabled", &Collider::enabled)
        .EndClass()
        .BeginClass<Empty>("Empty")
        .EndClass()
        .BeginClass<std::vector<Vec>>("VectorVec3")
        .AddConstructor<>()
        .AddFunction("Size", +[](const std::vector<Vec>& v) { return static_cast<unsigned>(v.size()); })
        .AddFunction("PushBack", +[](std::vector<Vec>* v, const Vec& e) { v->push_back(e); })
        .AddFunction("At", +[](std::vector<Vec>& v, unsigned i) -> Vec& { return v.at(i); })
        .AddFunction("Front", +[](std::vector<Vec>& v) -> Vec& { return v.front(); })
        .EndClass()
        .BeginNamespace("Game")
        .AddFunction("Collider", +[]() { return &g_world->collider; })
        .AddFunction("Points", +[]() -> std::vector<Vec>& { return g_world->points; })
        .AddFunction("Empty", +[]() { return g_world->empty; })
        .AddFunction("Limit", +[]() -> const Vec& { return g_world->limit; })
        .AddFunction("IsNull", +[](const Collider* c) { return c == nullptr; })
        .AddFunction("Radius", +[](Collider* c) { return c ? c->radius : -1.0f; })
        .AddFunction("Length", +[](const std::string& s) { return static_cast<int>(s.size()); })
        .AddFunction("Echo", +[](std::string s) { return s + "!"; })
        .AddFunction("Not", +[](bool b) { return !b; })
        .AddFunction("Half", +[](int v) { return v / 2; })
        .AddFunction("Short", +[](short v) { return static_cast<short>(v - 1); })
        .AddFunction("Unsigned", +[](unsigned v) { return v; })
        .AddFunction("Float", +[](float v) { return v; })
        .AddFunction("Six", +[](int a, int b, int c, int d, int e, int f) { return a + b + c + d + e + f; })
        .AddFunction("Call", +[](OrvaneEngine::LuaBind::LuaRef f) { return f(20, 22); })
        .AddFunction("Fail", +[]() -> int { throw std::out_of_range("invalid vector subscript"); })
        .AddProperty("KEY", &g_world->key)
        .AddProperty("NONE", &g_world->none)
        .EndNamespace();
}
}

namespace OrvaneTest
{
// GoogleTest builds a new fixture object for each test, so every test starts with a fresh world
// and Lua state and sees no changes made by another.
class LuaBindFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before Register, which dereferences the pointer.
        LuaSample::g_world = &world;
        L = luaL_newstate();
        luaL_openlibs(L);
        LuaSample::Register(L);
    }
    void TearDown() override
    {
        // A test that closes the state itself has to set L to null, or it would be closed twice.
        // Closing runs the remaining finalizers while world still exists, since members are
        // destroyed only after TearDown.
        if (L)
            lua_close(L);
        LuaSample::g_world = nullptr;
    }

    // Runs a chunk named "test"; returns the error message or "".
    std::string Run(const std::string& code) { return OrvaneTest::RunChunk(L, code); }
    // Takes an expression only: "1 + 2" becomes "return 1 + 2", while a statement such as "x = 1"
    // does not compile and fails the test.
    OrvaneEngine::LuaBind::LuaRef Eval(const std::string& expression) { return OrvaneTest::EvalChunk(L, expression); }

    using Case = OrvaneTest::LuaCase;
    // The whole message has to match, including the position Lua puts in front: error("x") on the
    // first line gives "test:1: x".
    void ExpectRuns(std::initializer_list<Case> cases) { OrvaneTest::ExpectRuns(L, cases); }
    void ExpectValues(std::initializer_list<Case> cases) { OrvaneTest::ExpectValues(L, cases); }

    LuaSample::World world;
    lua_State* L = nullptr;
};
} // namespace OrvaneTest
