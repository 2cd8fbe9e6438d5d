/*
 * Keeps Lua values alive for C++ by storing each in a registry slot owned by a shared handle. The
 * references of a state share one StateLife record, itself held by a registry userdata whose
 * finaliser marks it closed, so a handle that outlives the state can tell. The factories run a
 * body through Make, which ends in Pop to take the slot; later operations check the record through
 * OpenState before using that slot.
 */
#include "Platform/LuaBind/LuaRef.h"

#include <atomic>
#include <stdexcept>

namespace OrvaneEngine::LuaBind
{
namespace Detail
{
namespace
{
char kLifeKey; // only the address matters

using LifePtr = std::shared_ptr<StateLife>;

int CloseLife(lua_State* L)
{
    auto* life = static_cast<LifePtr*>(lua_touserdata(L, 1));
    (*life)->open = false;
    // The block belongs to Lua, so only the destructor runs here; the record itself survives while
    // a handle still shares it.
    life->~LifePtr();
    return 0;
}

lua_State* MainThread(lua_State* L)
{
    // A coroutine may be collected while references remain, so the record stores the main thread,
    // which lasts as long as the state.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}

// Inside a protected body: the state's life record, made on first use.
LifePtr LifeOf(lua_State* L)
{
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kLifeKey) == LUA_TUSERDATA)
    {
        LifePtr life = *static_cast<LifePtr*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return life;
    }
    lua_pop(L, 1);
    void* block = lua_newuserdata(L, sizeof(LifePtr));
    auto* life = new (block) LifePtr(std::make_shared<StateLife>(MainThread(L)));
    lua_newtable(L);
    lua_pushcfunction(L, CloseLife);
    // __gc must be in the table before lua_setmetatable, since Lua marks an object for finalising
    // at that moment.
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kLifeKey);
    return *life;
}
} // namespace
} // namespace Detail


LuaRef LuaRef::Pop(lua_State* L)
{
    LuaRef result;
    result.m_handle = std::make_shared<Handle>(Detail::LifeOf(L));
    // luaL_ref pops the value; for nil it takes no slot and returns LUA_REFNIL, whose lookup
    // pushes nil again.
    result.m_handle->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    result.m_life = result.m_handle->life.get();
    result.m_ref = result.m_handle->ref;
    return result;
}

LuaRef LuaRef::Nil(lua_State* L)
{
    return Make(L, 0, [](lua_State* S) { lua_pushnil(S); });
}

LuaRef LuaRef::Global(lua_State* L, const char* name)
{
    return Make(L, 0, [name](lua_State* S) { lua_getglobal(S, name); });
}

LuaRef LuaRef::GlobalTable(lua_State* L)
{
    return Make(L, 0, [](lua_State* S) { lua_pushglobaltable(S); });
}

LuaRef LuaRef::NewTable(lua_State* L)
{
    return Make(L, 0, [](lua_State* S) { lua_newtable(S); });
}

LuaRef LuaRef::FromStack(lua_State* L, int index)
{
    if (!lua_checkstack(L, 1))
        throw LuaException("Lua stack overflow");
    // The caller's index means nothing in the protected body's own frame, so a copy goes on top
    // and is passed as its one argument.
    lua_pushvalue(L, index);
    return Make(L, 1, [](lua_State*) {});
}

lua_State* LuaRef::State() const
{
    return m_life ? m_life->main : nullptr;
}

void LuaRef::ThrowUnusable() const
{
    if (!m_handle)
        throw LuaException("the reference is bound to no Lua state");
    throw LuaException("the Lua state of the reference is closed");
}

void LuaRef::Push(lua_State* L) const
{
    if (!m_handle)
        return lua_pushnil(L);
    // Comparing main threads accepts any coroutine of the same state.
    if (OpenState() != Detail::MainThread(L))
        throw std::logic_error("a reference pushed on another Lua state");
    PushRaw(L);
}

int LuaRef::Type() const
{
    return Peek(LUA_TNIL, [](lua_State* L) { return lua_type(L, -1); });
}

bool LuaRef::IsNumber() const
{
    return Peek(false, [](lua_State* L) { return lua_isnumber(L, -1) != 0; });
}

std::string LuaRef::ToString() const
{
    if (!m_handle)
        return "nil";
    std::string result;
    Detail::Protect(OpenState(), 0, [&](lua_State* S) {
        PushRaw(S);
        size_t length = 0;
        const char* text = luaL_tolstring(S, 1, &length);
        result.assign(text, length);
    });
    return result;
}

void LuaRef::ThrowForeignArgument()
{
    throw std::logic_error("a reference passed to a call on another Lua state");
}

void LuaRef::ThrowCallError(lua_State* L)
{
    std::string text = Detail::ErrorText(L, -1);
    lua_pop(L, 1);
    throw LuaException(text);
}

std::vector<std::pair<LuaRef, LuaRef>> LuaRef::Entries() const
{
    std::vector<std::pair<LuaRef, LuaRef>> entries;
    if (!IsTable())
        return entries;
    Detail::Protect(OpenState(), 0, [&](lua_State* S) {
        PushRaw(S);
        lua_pushnil(S);
        while (lua_next(S, 1))
        {
            // Index 1 holds the table, 2 the key and 3 the value, so the value is popped first.
            LuaRef value = Pop(S);
            lua_pushvalue(S, -1); // the key stays for lua_next, untouched
            LuaRef key = Pop(S);
            entries.emplace_back(std::move(key), std::move(value));
        }
    });
    return entries;
}
} // namespace OrvaneEngine::LuaBind
