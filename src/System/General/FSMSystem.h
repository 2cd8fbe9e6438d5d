#pragma once

#include "Core/System.h"
#include "System/Script/ScriptManager.h"

namespace OrvaneEngine
{
// Runs the state-machine components; they come with the scripting work.
class FSMSystem : public System
{
public:
    using ScriptLibrary = ScriptManager::ScriptLibrary;

    void InitializeSystem() override {}
    void Update(float) override {}
    void TerminateSystem() override {}

    // Script name to folder, owned by the script manager.
    void SetScriptLibrary(ScriptLibrary* library) { m_scriptLibrary = library; }
    ScriptLibrary* GetScriptLibrary() const { return m_scriptLibrary; }

private:
    ScriptLibrary* m_scriptLibrary = nullptr;
};
}
