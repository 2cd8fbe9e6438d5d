#pragma once

#include "Components/AttachStep.h"
#include "Components/FSM.h"
#include "System/General/FSMSystem.h"

#include "Support/ScriptFixture.h"

namespace OrvaneTest
{
// A script fixture with a state machine on an object named "machine", its system over the
// script manager's library. UseScriptState gives the system the manager's Lua state.
class StateMachineFixture : public ScriptFixture
{
protected:
    StateMachineFixture()
    {
        system.SetGameObjectFactory(&factory);
        system.SetScriptLibrary(scripts.GetScriptList());
        factory.SetFSMSystem(&system);
        machine = Make("machine");
        machine->AddComponent<OrvaneEngine::FSM>();
        fsm = machine->GetComponent<OrvaneEngine::FSM>();
        AttachStep(factory, *fsm);
    }
    // The machines go while their system is there.
    ~StateMachineFixture() override { factory.ClearFactory(); }

    void UseScriptState()
    {
        using OrvaneEngine::LuaBind::LuaRef;
        system.UseScriptState(L, LuaRef::Global(L, "GameObjects"), LuaRef::Global(L, "createSubEnvironment"),
                              LuaRef::Global(L, "loadScriptAsMember"));
    }

    OrvaneEngine::FSMSystem system;
    OrvaneEngine::GameObject* machine = nullptr;
    OrvaneEngine::FSM* fsm = nullptr;
};
}
