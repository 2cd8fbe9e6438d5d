/*
 * Turns state script names into paths through a name-to-folder map it does not own, runs them
 * through Lua functions handed in from outside, and starts the pooled state machines.
 * UseScriptState has to come before LoadScript, which otherwise throws. Outside a game build the
 * map must be set as well.
 */
#include "System/General/FSMSystem.h"

#include "Components/FSM.h"
#include "Core/BuildKind.h"
#include "Core/OEException.h"
#include "Platform/PlatformPath.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/PoolWalk.h"

#include <iostream>

namespace OrvaneEngine
{
using LuaBind::LuaRef;

namespace
{
// Reads the object unchecked, so callers test for null first. An id of 42 gives the key "42".
std::string EnvironmentKey(const GameObject* object)
{
    return std::to_string(object->GetID());
}

OEException FailToAdd()
{
    return OEException(OEException::NOT_FOUND, "Fail To Add Script");
}
}

void FSMSystem::UseScriptState(lua_State* L, LuaRef gameObjects, LuaRef createSubEnvironment,
                               LuaRef loadScriptAsMember)
{
    m_state = L;
    m_gameObjects = std::move(gameObjects);
    m_createSubEnvironment = std::move(createSubEnvironment);
    // All three members are stored before the call below, which runs through
    // m_createSubEnvironment.
    m_loadScriptAsMember = std::move(loadScriptAsMember);
    // Shared by every state machine: a state script named like a namespace ("Input.lua")
    // gets a table of its own here instead of emptying the namespace.
    m_stateTables = m_createSubEnvironment("FSMStates");
}

LuaRef FSMSystem::LoadScript(const std::string& name, LuaRef environment)
{
    if (!m_state || !m_loadScriptAsMember.IsFunction())
        throw FailToAdd();
    std::string path;
    // A game build never consults the map: "Idle.lua" becomes "Scripts\Idle.lua" even when no
    // library is set.
    if (IsGameBuild())
        path = "Scripts\\" + name;
    else
    {
        if (!m_scripts)
            throw FailToAdd();
        const auto found = m_scripts->find(name);
        if (found == m_scripts->end())
            throw FailToAdd();
        // Joined without a separator, so the stored folder has to end with one.
        path = found->second + name;
    }
    // A failed open is only printed; the loader still runs and decides the outcome.
    if (!std::ifstream(PlatformPath::ToNativePath(path)).is_open())
        std::cout << "Fail to Open" << std::endl;
    try
    {
        return m_loadScriptAsMember(path, name, environment.IsNil() ? m_stateTables : environment);
    }
    catch (const std::exception&)
    {
        // The loader's own message is dropped here, so callers see one error for every failure.
        throw FailToAdd();
    }
}

void FSMSystem::AddScript(const std::string& folder, const std::string& name)
{
    // Adding a name again replaces its folder.
    if (m_scripts)
        (*m_scripts)[name] = folder;
}

void FSMSystem::ClearScripts()
{
    if (m_scripts)
        m_scripts->clear();
}

std::ifstream FSMSystem::GetScriptFile(const std::string& name)
{
    if (!m_scripts)
        return std::ifstream();
    const auto found = m_scripts->find(name);
    if (found == m_scripts->end())
        return std::ifstream();
    return std::ifstream(PlatformPath::ToNativePath(found->second + name));
}

LuaRef FSMSystem::CreateGameObjectEnvironment(GameObject* object)
{
    if (!m_state || !object)
        return LuaRef();
    return m_gameObjects.Get(EnvironmentKey(object));
}

void FSMSystem::DestroyGameObjectEnviroment(GameObject* object)
{
    if (m_state && object)
        LuaRef::GlobalTable(m_state).Set(EnvironmentKey(object), LuaRef());
}

// The enabled test runs just before each visit, so a component disabled earlier in the same walk
// is skipped.
template <typename Visit>
void FSMSystem::ForEachRunning(Visit&& visit)
{
    Factory<FSM>* pool = m_factory ? m_factory->FindComponentPool<FSM>() : nullptr;
    if (!pool)
        return;
    WalkPagesOfNow(*pool, [&](FSM& fsm) {
        if (fsm.GetIfEnabled())
            visit(fsm);
    });
}

void FSMSystem::InitializeScripts()
{
    ForEachRunning([](FSM& fsm) { fsm.InitializeS(); });
}

void FSMSystem::PostInitializeScripts()
{
    ForEachRunning([](FSM& fsm) { fsm.PostInitialize(); });
}

void FSMSystem::InitializeConditions()
{
    ForEachRunning([](FSM& fsm) { fsm.InitializeConditions(); });
}
}
