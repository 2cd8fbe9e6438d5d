/*
 * Gives Lua the Transform class, derived from Component, in a single chain of named functions. All
 * entries but AddChild and RemoveChild are plain member pointers, so those calls go straight to
 * the engine's method. The two exceptions take a number from the script and build an
 * OERef<Transform> from it before calling the member.
 */
#include "System/Script/ScriptBindings.h"

#include "Components/Transform.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
// The Lua names hide one difference: GetScale, SetScale, GetRotation and SetRotation work on the
// local values, while position has separate world and local functions.
void RegisterTransformBindings(lua_State* L)
{
    using Place = void (Transform::*)(const Vec3&);
    using PlaceXYZ = void (Transform::*)(const float&, const float&, const float&);
    // The casts pick one overload each, since the bare address of an overloaded member is
    // ambiguous here. Each overload gets a Lua name of its own: the XYZ names take three numbers,
    // and LookAt becomes LookAtPoint and LookAtTarget.
    LuaBind::GetGlobalNamespace(L)
        .DeriveClass<Transform, Component>("Transform")
        .AddFunction("GetWorldPosition", &Transform::GetWorldPosition)
        .AddFunction("SetWorldPosition", static_cast<Place>(&Transform::SetWorldPosition))
        .AddFunction("SetWorldPositionXYZ", static_cast<PlaceXYZ>(&Transform::SetWorldPosition))
        .AddFunction("GetScale", &Transform::GetLocalScale)
        .AddFunction("SetScale", static_cast<Place>(&Transform::SetLocalScale))
        .AddFunction("GetRotation", &Transform::GetLocalRotation)
        .AddFunction("SetRotation", static_cast<Place>(&Transform::SetLocalRotation))
        .AddFunction("GetLocalPosition", &Transform::GetLocalPosition)
        .AddFunction("SetLocalPosition", static_cast<Place>(&Transform::SetLocalPosition))
        .AddFunction("SetLocalPositionXYZ", static_cast<PlaceXYZ>(&Transform::SetLocalPosition))
        .AddFunction("LookAtPoint", static_cast<void (Transform::*)(const Vec3&, const Vec3&)>(&Transform::LookAt))
        .AddFunction("LookAtTarget",
                     static_cast<void (Transform::*)(const Transform&, const Vec3&)>(&Transform::LookAt))
        // Children are named by their transform's id, the number ID() gives.
        .AddFunction("AddChild", [](Transform& self, unsigned id) { self.AddChild(OERef<Transform>(id)); })
        .AddFunction("RemoveChild", [](Transform& self, unsigned id) { self.RemoveChild(OERef<Transform>(id)); })
        .AddFunction("Unparent", &Transform::UnParent)
        .AddFunction("TransformDirection", &Transform::TransformDirection)
        .AddFunction("GetParent", &Transform::GetParent)
        .AddFunction("Up", &Transform::GetUpVector)
        .AddFunction("Right", &Transform::GetRightVector)
        .AddFunction("Forward", &Transform::GetForwardVector)
        .AddFunction("LocalUp", &Transform::GetLocalUpVector)
        .AddFunction("LocalRight", &Transform::GetLocalRightVector)
        .AddFunction("LocalForward", &Transform::GetLocalForwardVector);
}
}
