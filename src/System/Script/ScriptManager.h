#pragma once

#include "Core/System.h"

#include <atomic>
#include <map>
#include <string>

struct lua_State;

namespace OrvaneEngine
{
// Owns the Lua state. Script components, environments and the prelude come with the
// scripting work; the frame already runs its update and its garbage collection.
class ScriptManager : public System
{
public:
    using ScriptLibrary = std::map<std::string, std::string>;

    ScriptManager() = default;
    ~ScriptManager() override;

    void InitializeSystem() override;
    // Main thread, once per frame, with the scaled frame time.
    void Update(float dt) override;
    void TerminateSystem() override {}

    // A full collection on a worker; raises the done flag as its last action.
    void CollectGarbage();
    bool IfCollectionDone() const { return m_collectionDone.load(std::memory_order_acquire); }
    // Lowered before the collection is queued.
    void SetCollectionDone(bool done) { m_collectionDone.store(done, std::memory_order_release); }

    void InitializeScripts() { ++m_scriptStarts; }
    void PostInitializeScripts() {}
    void CleanEnvironments();

    ScriptLibrary& GetScriptLibrary() { return m_scriptLibrary; }
    lua_State* GetLuaState() const { return m_state; }

    unsigned GetUpdateCount() const { return m_updates; }
    float GetLastDeltaTime() const { return m_lastDt; }
    unsigned GetScriptStartCount() const { return m_scriptStarts; }

private:
    lua_State* m_state = nullptr;
    ScriptLibrary m_scriptLibrary;
    std::atomic<bool> m_collectionDone{true};
    unsigned m_updates = 0;
    float m_lastDt = 0.0f;
    unsigned m_scriptStarts = 0;
};
}
