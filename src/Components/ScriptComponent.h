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

private:
    ScriptManager* m_scriptManager = nullptr;
};
}
