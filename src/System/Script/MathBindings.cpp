#include "System/Script/ScriptBindings.h"

#include "Platform/LuaBind/LuaBind.h"
#include "System/Math/Random.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
void RegisterMathBindings(lua_State* L)
{
    // Math, OBB, Sphere and Quaternion come here with the rest of the interface; what is in
    // place already is what the prelude (Random) and the exposed variables (a Vec3 value)
    // need.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Math")
        .BeginClass<Vec3>("Vec3")
        .AddConstructor<float, float, float>()
        .AddProperty("x", &Vec3::x)
        .AddProperty("y", &Vec3::y)
        .AddProperty("z", &Vec3::z)
        .EndClass()
        .EndNamespace()
        .BeginNamespace("Random")
        .AddFunction("RandomInteger", &RandomInteger)
        .AddFunction("RandomIntegerRange", &RandomIntegerRange)
        .AddFunction("RandomFloat", &RandomFloat)
        .AddFunction("RandomFloatRange", &RandomFloatRange)
        .EndNamespace();
}
}
