#include "System/Script/ScriptBindings.h"

#include "Platform/LuaBind/LuaBind.h"
#include "System/Math/Random.h"

namespace OrvaneEngine
{
void RegisterMathBindings(lua_State* L)
{
    // Math, OBB, Sphere and Quaternion come first here, with the rest of the interface;
    // Random is in place already, as the prelude uses it.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Random")
        .AddFunction("RandomInteger", &RandomInteger)
        .AddFunction("RandomIntegerRange", &RandomIntegerRange)
        .AddFunction("RandomFloat", &RandomFloat)
        .AddFunction("RandomFloatRange", &RandomFloatRange)
        .EndNamespace();
}
}
