// The cost of calls through the binding layer against hand-written
// lua_CFunctions doing the same work: a Lua loop of one million calls of a
// member function, a free function and a field read.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Platform/LuaBind/LuaBind.h"

namespace
{
using namespace OrvaneEngine::LuaBind;

constexpr int kCalls = 1000000;

struct Counter
{
    int Get() const { return value; }
    int value = 7;
};

int Twice(int v)
{
    return 2 * v;
}

// The hand-written binding of Counter: a checked userdata, a methods table
// and a field read in __index, as one would write it without a library.
const char* const kRawCounter = "RawCounter";

int RawGet(lua_State* L)
{
    auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawCounter));
    lua_pushinteger(L, counter->Get());
    return 1;
}

int RawIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
        return 1;
    auto* counter = *static_cast<Counter**>(luaL_checkudata(L, 1, kRawCounter));
    const char* key = lua_tostring(L, 2);
    if (key && !std::strcmp(key, "value"))
    {
        lua_pushinteger(L, counter->value);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int RawTwice(lua_State* L)
{
    lua_pushinteger(L, 2 * static_cast<int>(luaL_checkinteger(L, 1)));
    return 1;
}

class Fixture
{
public:
    Fixture()
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        GetGlobalNamespace(L)
            .BeginNamespace("Bench")
            .BeginClass<Counter>("Counter")
            .AddFunction("Get", &Counter::Get)
            .AddProperty("value", &Counter::value)
            .EndClass()
            .AddFunction("Twice", &Twice)
            .EndNamespace();
        LuaRef::GlobalTable(L).Set("bound", &counter);

        *static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*))) = &counter;
        luaL_newmetatable(L, kRawCounter);
        lua_newtable(L);
        lua_pushcfunction(L, RawGet);
        lua_setfield(L, -2, "Get");
        lua_pushcclosure(L, RawIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "raw");
        lua_register(L, "RawTwice", RawTwice);
    }
    ~Fixture() { lua_close(L); }

    void Run(benchmark::State& state, const char* loop)
    {
        std::string code = std::string("local bound, raw, Twice, RawTwice = bound, raw, Bench.Twice, RawTwice\n"
                                       "local s = 0\nfor i = 1, ") +
                           std::to_string(kCalls) + " do " + loop + " end\nreturn s";
        if (luaL_loadstring(L, code.c_str()) != LUA_OK)
            return state.SkipWithError(lua_tostring(L, -1));
        LuaRef chunk = LuaRef::FromStack(L, -1);
        lua_pop(L, 1);
        for (auto _ : state)
            benchmark::DoNotOptimize(chunk().Cast<long long>());
        state.SetItemsProcessed(state.iterations() * kCalls);
    }

    lua_State* L;
    Counter counter;
};

// One Lua statement run kCalls times in a fresh state.
void Loop(benchmark::State& state, const char* statement)
{
    Fixture().Run(state, statement);
}
} // namespace

BENCHMARK_CAPTURE(Loop, EmptyLoop, "s = i")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, BoundMember, "s = bound:Get()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, HandWrittenMember, "s = raw:Get()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, BoundFree, "s = Twice(i)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, HandWrittenFree, "s = RawTwice(i)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, BoundField, "s = bound.value")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop, HandWrittenField, "s = raw.value")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
