/*
 * Exposes ScriptComponent to Lua together with the event objects that callbacks receive.
 * ScriptComponent is derived from Component, so RegisterComponentBindings has to run earlier on
 * the same state. Its Register entries are bound straight to the component's methods, while the
 * event classes give Lua a type for each callback argument. The collision events share templates
 * that add the contact members only where the event type has them.
 */
#include "System/Script/ScriptBindings.h"

#include "Components/ScriptComponent.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/Script/OGameObjectHandler.h"

namespace OrvaneEngine
{
namespace
{
// The members the three collision classes share.
template <typename E>
void AddCollisionEntries(LuaBind::Class<E>& c)
{
    c.AddFunction("GetOtherObject", &E::GetOtherObject);
    // The requires expression is false when E has no accessible m_contactNormal, and the branch is
    // then discarded, so such an event still compiles. The normal stands for both members: a type
    // that has it must have m_contactPoints too.
    if constexpr (requires { &E::m_contactNormal; })
        c.AddProperty("ContactNormal", &E::m_contactNormal).AddProperty("ContactPoints", &E::m_contactPoints);
    c.AddProperty("IsTrigger", &E::m_isTrigger);
}

// The script name is passed separately because C++ offers no portable class name to derive it
// from.
template <typename E>
void AddCollisionClass(const LuaBind::Namespace& global, const char* name)
{
    // Named because AddCollisionEntries takes a non-const reference, which a temporary cannot bind
    // to.
    auto c = global.BeginClass<E>(name);
    AddCollisionEntries(c);
}
}

void RegisterScriptComponentBindings(lua_State* L)
{
    const LuaBind::Namespace global = LuaBind::GetGlobalNamespace(L);
    // The script's RegisterCollisionStay maps to RegisterCollisionEvent, as the engine's name for
    // that one has no "Stay" in it.
    global.DeriveClass<ScriptComponent, Component>("ScriptComponent")
        .AddFunction("RegisterCollisionEnter", &ScriptComponent::RegisterCollisionEnterEvent)
        .AddFunction("RegisterCollisionExit", &ScriptComponent::RegisterCollisionExitEvent)
        .AddFunction("RegisterCollisionStay", &ScriptComponent::RegisterCollisionEvent)
        .AddFunction("RegisterMouseUp", &ScriptComponent::RegisterMouseUpEvent)
        .AddFunction("RegisterMouseDown", &ScriptComponent::RegisterMouseDownEvent)
        .AddFunction("RegisterMouseOver", &ScriptComponent::RegisterMouseOverEvent)
        .AddFunction("RegisterMouseExit", &ScriptComponent::RegisterMouseExitEvent)
        .AddFunction("RegisterMouseEnter", &ScriptComponent::RegisterMouseEnterEvent)
        .AddFunction("RegisterMouseClick", &ScriptComponent::RegisterMouseClickEvent)
        .AddFunction("RegisterCustomEvent", &ScriptComponent::RegisterCustomEvent)
        .AddFunction("RegisterPrivateCustomEvent", &ScriptComponent::RegisterPrivateCustomEvent)
        .AddFunction("RegisterPauseEvent", &ScriptComponent::RegisterPauseEvent)
        .AddFunction("RegisterUnpauseEvent", &ScriptComponent::RegisterUnpauseEvent)
        .AddFunction("RegisterGamepadConnectEvent", &ScriptComponent::RegisterGamepadConnectEvent)
        .AddFunction("RegisterGamepadDisconnectEvent", &ScriptComponent::RegisterGamepadDisconnectEvent)
        .AddFunction("RegisterWindowCloseEvent", &ScriptComponent::RegisterWindowCloseEvent)
        .AddFunction("AddScript", &ScriptComponent::AddScript)
        .AddFunction("GetEnvironment", &ScriptComponent::GetEnvironment)
        .AddFunction("RemoveScript", &ScriptComponent::RemoveScript);

    // The events handed to callbacks.
    AddCollisionClass<CollisionEnterEvent>(global, "CollisionEnterEvent");
    AddCollisionClass<CollisionEvent>(global, "CollisionEvent");
    AddCollisionClass<CollisionExitEvent>(global, "CollisionExitEvent");
    // Classes registered without entries let a script receive the event and pass it on, but offer
    // no fields or functions to read.
    global.BeginClass<MouseDownEvent>("MouseDownEvent");
    global.BeginClass<MouseUpEvent>("MouseUpEvent");
    global.BeginClass<MouseOverEvent>("MouseOverEvent");
    global.BeginClass<MouseEnterEvent>("MouseEnterEvent");
    global.BeginClass<MouseExitEvent>("MouseExitEvent");
    global.BeginClass<MousePressedEvent>("MousePressedEvent");
    global.BeginClass<MouseReleasedEvent>("MouseReleasedEvent");
    global.BeginClass<MouseClickEvent>("MouseClickEvent");
    // CheckEvent is the only entry on the two custom event classes.
    global.BeginClass<CustomEvent>("CustomEvent").AddFunction("CheckEvent", &CustomEvent::CheckEvent);
    // The gamepad and window classes drop the "Event" ending in their script names, unlike the
    // others here.
    global.BeginClass<GamepadConnectEvent>("GamepadConnect");
    global.BeginClass<WindowCloseEvent>("WindowClose");
    global.BeginClass<GamepadDisconnectEvent>("GamepadDisconnect");
    global.BeginClass<PrivateCustomEvent>("PrivateCustomEvent").AddFunction("CheckEvent", &PrivateCustomEvent::CheckEvent);
    global.BeginClass<PauseEvent>("PauseEvent");
    global.BeginClass<UnpauseEvent>("UnpauseEvent");

    // Material, Resource, the five resource classes and the Resource namespace follow here,
    // with the rest of the interface.
}
}
