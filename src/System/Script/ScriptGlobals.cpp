#include "System/Script/ScriptGlobals.h"

namespace OrvaneEngine
{
namespace
{
ScriptGlobals g_scriptGlobals;
}

void SetScriptGlobals(ScriptGlobals const& globals)
{
    g_scriptGlobals = globals;
}

ScriptGlobals const& GetScriptGlobals()
{
    return g_scriptGlobals;
}
}
