#pragma once

#include "Core/System.h"
#include "Platform/LuaBind/LuaRef.h"
#include "System/Script/ScriptManager.h"

#include <fstream>
#include <string>

struct lua_State;

namespace OrvaneEngine
{
class FSM;
class GameObject;
template <typename T>
class Factory;

// Serves the state-machine components: shares the script manager's script library, loads
// state scripts and walks the FSM pool to start them. The engine keeps the state machines
// as data: nothing gives this system a Lua state, so no state script runs, and loading one
// fails as a missing script. UseScriptState is the seam through which a Lua state is given.
class FSMSystem : public System
{
public:
    using ScriptLibrary = ScriptManager::ScriptLibrary;

    void InitializeSystem() override {}
    void Update(float) override {}
    void TerminateSystem() override {}

    // The state and the prelude's tables and loaders to load state scripts with (the script
    // manager's). State tables live in one global table of their own, "FSMStates", whose
    // missing names are looked up in the global table.
    void UseScriptState(lua_State* L, LuaBind::LuaRef gameObjects, LuaBind::LuaRef createSubEnvironment,
                        LuaBind::LuaRef loadScriptAsMember);

    // Runs the script file name as a member of environment (a nil one: the state tables) and
    // returns the loader's result. Without a Lua state, for a name missing from the library
    // and when the script fails, throws OEException NOT_FOUND "Fail To Add Script".
    LuaBind::LuaRef LoadScript(const std::string& name, LuaBind::LuaRef environment);
    // The library's list, which is the script manager's.
    void AddScript(const std::string& folder, const std::string& name);
    void ClearScripts();
    // Not open for a name that is not in the list.
    std::ifstream GetScriptFile(const std::string& name);
    // The object's table in GameObjects, not made when absent: nil then.
    LuaBind::LuaRef CreateGameObjectEnvironment(GameObject* object);
    // Clears the global of the object's id text.
    void DestroyGameObjectEnviroment(GameObject* object);

    // Each walks the FSM pool in pool order over the running components: alive, enabled,
    // on an enabled object.
    void InitializeScripts();
    void PostInitializeScripts();
    void InitializeConditions();

    lua_State* GetLuaState() const { return m_state; }
    LuaBind::LuaRef GetStateTables() const { return m_stateTables; }

    // Script name to folder, owned by the script manager.
    void SetScriptLibrary(ScriptLibrary* library) { m_scripts = library; }
    ScriptLibrary* GetScriptLibrary() const { return m_scripts; }

private:
    template <typename Visit>
    void ForEachRunning(Visit&& visit);

    lua_State* m_state = nullptr;
    LuaBind::LuaRef m_gameObjects;
    LuaBind::LuaRef m_createSubEnvironment;
    LuaBind::LuaRef m_loadScriptAsMember;
    LuaBind::LuaRef m_stateTables;
    ScriptLibrary* m_scripts = nullptr;
};
}
