#include "System/Script/ScriptBindings.h"

#include "Components/Mesh.h"
#include "Components/ScriptComponent.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptGlobals.h"

namespace OrvaneEngine
{
namespace
{
// The members the three collision classes share.
template <typename E>
void AddCollisionEntries(LuaBind::Class<E>& c)
{
    c.AddFunction("GetOtherObject", &E::GetOtherObject);
    if constexpr (requires { &E::m_contactNormal; })
        c.AddProperty("ContactNormal", &E::m_contactNormal).AddProperty("ContactPoints", &E::m_contactPoints);
    c.AddProperty("IsTrigger", &E::m_isTrigger);
}

// A loaded resource of the renderer's manager as a read-only reference that holds one more
// reference count, never given back; nil for a name not loaded. Nothing is loaded.
template <typename T>
const T* LoadedResource(const char* entry, const std::string& name)
{
    return ScriptReached(ScriptGraphics(entry).GetResourceManager(), entry, "resource manager").GetResource<T>(name);
}

void AddMaterial(const LuaBind::Namespace& global)
{
    // The colour getters take a modifiable material: a read-only one (Resource.GetMaterial)
    // answers only the transparency, shine, falloff and alpha-cut getters.
    global.BeginClass<Material>("Material")
        .AddFunction("SetTexture", static_cast<void (Material::*)(const Texture*)>(&Material::SetDiffuse))
        .AddFunction("SetDiffuseColour", &Material::SetDiffuseColour)
        .AddFunction("SetTransparencyValue", &Material::SetTransparencyValue)
        .AddFunction("GetTransparencyValue", &Material::GetTransparencyValue)
        .AddFunction("SetEmissiveColour", &Material::SetEmissiveColour)
        .AddFunction("GetEmissiveColour", [](Material& m) { return m.GetEmissiveColour(); })
        .AddFunction("SetAmbientColour", &Material::SetAmbientColour)
        .AddFunction("SetSpecularColour", &Material::SetSpecularColour)
        .AddFunction("SetShine", &Material::SetShine)
        .AddFunction("GetDiffuseColour", [](Material& m) { return m.GetDiffuseColour(); })
        .AddFunction("GetAmbientColour", [](Material& m) { return m.GetAmbientColour(); })
        .AddFunction("GetSpecularColour", [](Material& m) { return m.GetSpecularColour(); })
        .AddFunction("GetShine", &Material::GetShine)
        .AddFunction("HasTransparency", &Material::HasTransparency)
        .AddFunction("GetFalloff", &Material::GetFalloff)
        .AddFunction("SetFalloff", &Material::SetFalloff)
        .AddFunction("GetFalloffThreshold", &Material::GetFalloffThreshold)
        .AddFunction("SetFalloffThreshold", &Material::SetFalloffThreshold)
        .AddFunction("GetAlphaCutVal", [](const Material& m) { return m.m_alphaCutVal; })
        .AddFunction("SetAlphaCutVal", [](Material& m, float value) { m.m_alphaCutVal = value; })
        .AddFunction("GetAlphaCut", [](const Material& m) { return m.m_isAlphaCut; })
        .AddFunction("SetAlphaCut", [](Material& m, bool on) { m.m_isAlphaCut = on; });
}

void AddResources(const LuaBind::Namespace& global)
{
    global.BeginClass<Resource>("Resource").AddFunction("GetName", &Resource::GetName);
    global.DeriveClass<Audio, Resource>("AudioResource");
    global.DeriveClass<Texture, Resource>("TextureResource");
    global.DeriveClass<Model, Resource>("ModelResource");
    global.DeriveClass<Mesh, Resource>("MeshResource");
    global.DeriveClass<Font, Resource>("FontResource");

    // Opened over the class table of the same name.
    const auto texture = [](const std::string& name) { return LoadedResource<Texture>("Resource.GetTexture", name); };
    const auto sound = [](const std::string& name) { return LoadedResource<Audio>("Resource.GetAudio", name); };
    global.BeginNamespace("Resource")
        .AddFunction("GetMaterial",
                     [](const std::string& name) { return LoadedResource<Material>("Resource.GetMaterial", name); })
        .AddFunction("GetAudio", sound)
        .AddFunction("GetMesh", [](const std::string& name) { return LoadedResource<Model>("Resource.GetMesh", name); })
        .AddFunction("GetTexture", texture)
        .AddFunction("GetSound", sound)
        .AddFunction("GetTexture", texture);
}

template <typename E>
void AddCollisionClass(const LuaBind::Namespace& global, const char* name)
{
    auto c = global.BeginClass<E>(name);
    AddCollisionEntries(c);
}
}

void RegisterScriptComponentBindings(lua_State* L)
{
    const LuaBind::Namespace global = LuaBind::GetGlobalNamespace(L);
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
    global.BeginClass<MouseDownEvent>("MouseDownEvent");
    global.BeginClass<MouseUpEvent>("MouseUpEvent");
    global.BeginClass<MouseOverEvent>("MouseOverEvent");
    global.BeginClass<MouseEnterEvent>("MouseEnterEvent");
    global.BeginClass<MouseExitEvent>("MouseExitEvent");
    global.BeginClass<MousePressedEvent>("MousePressedEvent");
    global.BeginClass<MouseReleasedEvent>("MouseReleasedEvent");
    global.BeginClass<MouseClickEvent>("MouseClickEvent");
    global.BeginClass<CustomEvent>("CustomEvent").AddFunction("CheckEvent", &CustomEvent::CheckEvent);
    global.BeginClass<GamepadConnectEvent>("GamepadConnect");
    global.BeginClass<WindowCloseEvent>("WindowClose");
    global.BeginClass<GamepadDisconnectEvent>("GamepadDisconnect");
    global.BeginClass<PrivateCustomEvent>("PrivateCustomEvent").AddFunction("CheckEvent", &PrivateCustomEvent::CheckEvent);
    global.BeginClass<PauseEvent>("PauseEvent");
    global.BeginClass<UnpauseEvent>("UnpauseEvent");
    AddMaterial(global);
    AddResources(global);
}
}
