#include "System/Script/ScriptManager.h"

#include <lua.hpp>

namespace OrvaneEngine
{
ScriptManager::~ScriptManager()
{
    if (m_state)
        lua_close(m_state);
}

void ScriptManager::InitializeSystem()
{
    if (!m_state)
        m_state = luaL_newstate();
}

void ScriptManager::Update(float dt)
{
    ++m_updates;
    m_lastDt = dt;
}

void ScriptManager::CollectGarbage()
{
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
    SetCollectionDone(true);
}

void ScriptManager::CleanEnvironments()
{
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
}
}
