#pragma once

#include "System/Script/ScriptGlobals.h"

namespace OrvaneTest
{
// Gives the script interface the engine objects a test made, and restores the previous ones.
class ScopedScriptGlobals
{
public:
    explicit ScopedScriptGlobals(const OrvaneEngine::ScriptGlobals& globals)
        : m_previous(OrvaneEngine::GetScriptGlobals())
    {
        OrvaneEngine::SetScriptGlobals(globals);
    }
    ~ScopedScriptGlobals() { OrvaneEngine::SetScriptGlobals(m_previous); }
    ScopedScriptGlobals(const ScopedScriptGlobals&) = delete;
    ScopedScriptGlobals& operator=(const ScopedScriptGlobals&) = delete;

private:
    OrvaneEngine::ScriptGlobals m_previous;
};
}
