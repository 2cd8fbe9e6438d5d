/*
 * Exposes FSM to Lua as a class derived from Component, with CreateCondition as its added
 * function.
 */
#include "System/Script/ScriptBindings.h"

#include "Components/FSM.h"
#include "Platform/LuaBind/LuaBind.h"

namespace OrvaneEngine
{
void RegisterFSMBindings(lua_State* L)
{
    LuaBind::GetGlobalNamespace(L)
        .DeriveClass<FSM, Component>("FSM")
        .AddFunction("CreateCondition", &FSM::CreateCondition)
        .EndClass();
}
}
