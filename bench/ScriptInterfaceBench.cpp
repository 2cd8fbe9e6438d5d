// A Lua frame of 100,000 calls of bound engine functions (a transform's position read and
// written, Vec3 addition, Input.OnKeyDown, OGameObject:IsValid) against the same frame through
// hand-written lua_CFunctions doing the same work, in the same state and the same iterations.
// The counters give each frame's time and their ratio. Game build, a real script manager.
#include "Components/Transform.h"
#include "Core/BuildKind.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/Input.h"
#include "System/Math/Vec3.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptGlobals.h"
#include "System/Script/ScriptManager.h"

#include "Support/FakeClock.h"
#include "Support/FakeDevices.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace
{
using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

// Five calls per pass: position read, addition, position write, key test, handle test.
constexpr int kPasses = 20000;

// Returns the frame as a function over its four values.
const char* const kFrameMaker = R"(
return function(t, h, v, OnKeyDown)
    return function()
        for i = 1, %d do
            local p = t:GetWorldPosition()
            t:SetWorldPosition(p + v)
            OnKeyDown(32)
            h:IsValid()
        end
    end
end
)";

// The hand-written binding: checked userdata with a metatable per class, as one would write
// it without a library.
const char* const kHandTransform = "HandTransform";
const char* const kHandVec3 = "HandVec3";
const char* const kHandHandle = "HandHandle";
Input* g_input = nullptr;

Vec3* NewVec3(lua_State* L, const Vec3& value)
{
    auto* v = static_cast<Vec3*>(lua_newuserdata(L, sizeof(Vec3)));
    new (v) Vec3(value);
    luaL_setmetatable(L, kHandVec3);
    return v;
}

int HandGetWorldPosition(lua_State* L)
{
    Transform* t = *static_cast<Transform**>(luaL_checkudata(L, 1, kHandTransform));
    NewVec3(L, t->GetWorldPosition());
    return 1;
}

int HandSetWorldPosition(lua_State* L)
{
    Transform* t = *static_cast<Transform**>(luaL_checkudata(L, 1, kHandTransform));
    t->SetWorldPosition(*static_cast<Vec3*>(luaL_checkudata(L, 2, kHandVec3)));
    return 0;
}

int HandAdd(lua_State* L)
{
    const Vec3& a = *static_cast<Vec3*>(luaL_checkudata(L, 1, kHandVec3));
    const Vec3& b = *static_cast<Vec3*>(luaL_checkudata(L, 2, kHandVec3));
    NewVec3(L, a + b);
    return 1;
}

int HandOnKeyDown(lua_State* L)
{
    lua_pushboolean(L, g_input->OnKeyDown(static_cast<unsigned>(luaL_checkinteger(L, 1))));
    return 1;
}

int HandIsValid(lua_State* L)
{
    lua_pushboolean(L, static_cast<OGameObjectHandler*>(luaL_checkudata(L, 1, kHandHandle))->IsValid());
    return 1;
}

// A metatable whose __index is a table of the given methods.
void NewClass(lua_State* L, const char* name, const luaL_Reg* methods)
{
    luaL_newmetatable(L, name);
    lua_newtable(L);
    luaL_setfuncs(L, methods, 0);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

void RegisterHandWritten(lua_State* L)
{
    const luaL_Reg transform[] = {
        {"GetWorldPosition", HandGetWorldPosition}, {"SetWorldPosition", HandSetWorldPosition}, {nullptr, nullptr}};
    const luaL_Reg handle[] = {{"IsValid", HandIsValid}, {nullptr, nullptr}};
    const luaL_Reg none[] = {{nullptr, nullptr}};
    NewClass(L, kHandTransform, transform);
    NewClass(L, kHandHandle, handle);
    NewClass(L, kHandVec3, none);
    luaL_getmetatable(L, kHandVec3);
    lua_pushcfunction(L, HandAdd);
    lua_setfield(L, -2, "__add");
    lua_pop(L, 1);
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

class Scene
{
public:
    Scene()
    {
        SetBuildKind(BuildKind::GameProgram);
        factory.MakeFactories();
        factory.SetSystemEventManager(&events);
        factory.SetScriptManager(&scripts);
        scripts.SetGameObjectFactory(&factory);
        scripts.InitializeSystem();
        object = factory.CreateGameObject(GFactory::kAnyIndex);
        SetScriptGlobals({.factory = &factory, .input = &input});
        g_input = &input;
        L = scripts.GetLuaState();
        RegisterHandWritten(L);
    }
    ~Scene()
    {
        SetScriptGlobals({});
        factory.ClearFactory();
    }

    // The frame over the bound interface, or over the hand-written functions.
    LuaRef Frame(bool bound)
    {
        char code[512];
        std::snprintf(code, sizeof code, kFrameMaker, kPasses);
        if (luaL_loadstring(L, code) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        Transform* transform = object->GetComponent<Transform>();
        if (bound)
        {
            LuaRef::FromValue(L, transform).Push(L);
            LuaRef::FromValue(L, OGameObjectHandler(object)).Push(L);
            LuaRef::FromValue(L, Vec3(0.001f, 0, 0)).Push(L);
            lua_getglobal(L, "Input");
            lua_getfield(L, -1, "OnKeyDown");
            lua_remove(L, -2);
        }
        else
        {
            *static_cast<Transform**>(lua_newuserdata(L, sizeof(Transform*))) = transform;
            luaL_setmetatable(L, kHandTransform);
            new (lua_newuserdata(L, sizeof(OGameObjectHandler))) OGameObjectHandler(object);
            luaL_setmetatable(L, kHandHandle);
            NewVec3(L, Vec3(0.001f, 0, 0));
            lua_pushcfunction(L, HandOnKeyDown);
        }
        if (lua_pcall(L, 4, 1, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        LuaRef frame = LuaRef::FromStack(L, -1);
        lua_pop(L, 1);
        return frame;
    }

    EventManager events;
    GameObjectFactory factory;
    ScriptManager scripts;
    FakeClock clock;
    FakeCursor cursor;
    FakeGamepadBackend pads;
    FakeKeyboard keyboard;
    Input input{clock, cursor, pads, keyboard};
    GameObject* object = nullptr;
    lua_State* L = nullptr;
};

// Both frames alternately in every iteration, so that the load of a shared machine weighs on
// the two alike; a full collection after each keeps the garbage of one out of the other.
void BM_FrameAgainstHandWrittenFunctions(benchmark::State& state)
{
    Scene scene;
    const LuaRef bound = scene.Frame(true);
    const LuaRef hand = scene.Frame(false);
    for (int i = 0; i < 3; ++i)
    {
        bound();
        hand();
    }
    double boundSeconds = 0, handSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bound();
        const auto middle = std::chrono::steady_clock::now();
        hand();
        const auto end = std::chrono::steady_clock::now();
        boundSeconds += Seconds(middle - start);
        handSeconds += Seconds(end - middle);
        state.PauseTiming();
        lua_gc(scene.L, LUA_GCCOLLECT, 0);
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["bound us"] = boundSeconds / frames * 1e6;
    state.counters["hand us"] = handSeconds / frames * 1e6;
    state.counters["ratio"] = boundSeconds / handSeconds;
    state.counters["calls"] = 5.0 * kPasses;
}
BENCHMARK(BM_FrameAgainstHandWrittenFunctions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK_MAIN();
