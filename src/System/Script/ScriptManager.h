#pragma once

#include "Core/System.h"
#include "Platform/LuaBind/LuaRef.h"

#include <atomic>
#include <exception>
#include <fstream>
#include <map>
#include <string>

struct lua_State;

namespace OrvaneEngine
{
class GameObject;
class Profiler;
class ScriptComponent;
template <typename T>
class Factory;

// Owns the engine's one Lua state: the standard libraries, the script interface, the
// silenced print and the prelude; the tree of environments (GameObjects, one table per game
// object, one per script inside it); the loading of script files; the start of a level's
// scripts; every script's Update once per frame on the main thread; a full collection once
// per frame on a worker; and the scripts' save data.
//
// Script errors of the engine's own calls (a frame's updates, a level's start-up, the game
// program's window-close callbacks) never end the game or break a frame: each is printed
// once, on one line, and in the library the first of a frame is kept for the host.
class ScriptManager : public System
{
public:
    // Script file name (with ".lua") to the folder holding it, a prefix ending in a
    // separator; the library's editor host fills it.
    using ScriptLibrary = std::map<std::string, std::string>;

    ScriptManager();
    ~ScriptManager() override;

    // A fresh state; a state there already is cleaned out of every component and closed
    // first. Throws OEException NOT_FOUND when the prelude does not define its loaders.
    void InitializeSystem() override;
    // Every running script component's Update: alive and enabled, on an enabled object, in
    // pool order. A failing component is reported and the next one runs.
    void Update(float dt) override;
    // The state lives until the destructor.
    void TerminateSystem() override {}

    lua_State* GetLuaState() const { return m_state; }
    Profiler* GetProfiler() const { return m_profiler; }

    // Loads the script file name into environment as a member; returns the prelude loader's
    // result: the script table, nil when the name is taken, or the load error message.
    // Throws OEException NOT_FOUND "Failed to add <name>" for a name missing from the
    // library, or when the chunk raised an error.
    LuaBind::LuaRef AddScript(LuaBind::LuaRef environment, const std::string& name);
    // The object's table in GameObjects, made when absent (an existing one is reused as it
    // is). A Lua error (a failing metamethod) throws LuaException.
    LuaBind::LuaRef CreateGameObjectEnvironment(GameObject* object);
    void DestroyGameObjectEnviroment(GameObject* object);

    // The two start-up passes of a level's scripts; the first failure leaves them.
    void InitializeScripts();
    void PostInitializeScripts();
    // Both passes as the engine starts a level: a failure stops them and is reported, and
    // play goes on.
    void StartLevelScripts();
    // Every component's callbacks and scripts dropped, then a full collection.
    void CleanEnvironments();

    // The per-frame collection task; raises the done flag as its last action.
    void CollectGarbage();
    bool IfCollectionDone() const { return m_collectionDone.load(std::memory_order_acquire); }
    // Lowered before the collection is queued.
    void SetCollectionDone(bool done) { m_collectionDone.store(done, std::memory_order_release); }

    // The global Serializable and "SaveData.sysdat" in the save folder's "Data\".
    void SerializeData();
    void DeserializeData();
    // Empties Serializable; the file stays.
    void ClearSerializeData();
    void DebugState() {}

    // The library's script list.
    void AddScript(const std::string& folder, const std::string& name);
    void ClearScripts() { m_scripts.clear(); }
    // Not open for a name that is not in the list.
    std::ifstream GetScriptFile(const std::string& name);
    ScriptLibrary* GetScriptList() { return &m_scripts; }

    // A script error the engine caught: printed "Script Error : <message>" (unless it was
    // printed where it happened) and, in the library, kept when it is the first since the
    // last TakeScriptError.
    void ReportScriptError(std::exception_ptr error);
    // The kept error, or null; the manager keeps none after it.
    std::exception_ptr TakeScriptError();

    // The 28 registration steps of the script interface, in their order.
    static void RegisterScriptBindings(lua_State* L);

    // The prelude the next InitializeSystem runs (the built-in one unless a test gives another).
    void SetPrelude(std::string text) { m_prelude = std::move(text); }

    unsigned GetUpdateCount() const { return m_updates; }
    float GetLastDeltaTime() const { return m_lastDt; }
    unsigned GetScriptStartCount() const { return m_scriptStarts; }

private:
    // The current pool; null while the factory has none (then a pass does nothing).
    Factory<ScriptComponent>* ScriptPool() const;
    void CloseState();
    std::string SaveDataPath() const;

    lua_State* m_state = nullptr;
    LuaBind::LuaRef m_gameObjects;
    LuaBind::LuaRef m_createSubEnvironment;
    LuaBind::LuaRef m_loadScriptAsMember;
    std::atomic<bool> m_collectionDone{true};
    ScriptLibrary m_scripts;
    std::string m_prelude;
    std::exception_ptr m_scriptError;
    unsigned m_updates = 0;
    float m_lastDt = 0.0f;
    unsigned m_scriptStarts = 0;
};
}
