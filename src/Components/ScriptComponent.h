#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class ScriptManager;

// Its fields come with the script system.
class ScriptComponent : public RecordComponent
{
public:
    // A run-time export carries no script data.
    json SerializeArchetype(bool runTime) const override { return runTime ? json() : Serialize(); }

    // Stores the pointer, nothing else.
    void SetScriptManager(ScriptManager* manager) { m_scriptManager = manager; }
    ScriptManager* GetScriptManager() const { return m_scriptManager; }
    // The subscription to ResourceReadyEvent, and its handler, come with the script system.
    void RegisterForResourceReady() {}

    // Script start-up, filled in by the script system. Meanwhile each step reports to the
    // start-up observer when one is set, which is how the factory's order is watched.
    using StartupObserver = void (*)(const ScriptComponent& component, const char* step);
    static inline StartupObserver startupObserver = nullptr;
    void InitalizeScripts(ScriptManager* /*manager*/) { Report("InitalizeScripts"); }
    void CallInitFunction() { Report("CallInitFunction"); }
    void PostInitialize() { Report("PostInitialize"); }

private:
    void Report(const char* step) const
    {
        if (startupObserver)
            startupObserver(*this, step);
    }

    ScriptManager* m_scriptManager = nullptr;
};
}
