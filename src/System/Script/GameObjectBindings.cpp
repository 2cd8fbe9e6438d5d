// The three ways a script names a game object: GameObject (a reference into the pool),
// OGameObject (a checked handle) and OEGORef (an id).
#include "System/Script/ScriptBindings.h"

#include "Components/Animation.h"
#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/ComponentTypes.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/Grid.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/ScriptComponent.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Script/OGameObjectHandler.h"

#include <string>

namespace OrvaneEngine
{
namespace
{
using LuaBind::Class;

// The part of the entry names after "Get", "Add" and "Remove".
template <typename T>
constexpr const char* kName = nullptr;
// Every type in the lists below needs its own specialization here. The primary template is null,
// and Entry would pass that null to std::string::append, which requires a real string; the
// compiler would not report the omission.
template <> constexpr const char* kName<Transform> = "Transform";
template <> constexpr const char* kName<Rigidbody> = "Rigidbody";
template <> constexpr const char* kName<MeshRenderer> = "MeshRenderer";
template <> constexpr const char* kName<BoxCollider> = "BoxCollider";
template <> constexpr const char* kName<SphereCollider> = "SphereCollider";
template <> constexpr const char* kName<CapsuleCollider> = "CapsuleCollider";
template <> constexpr const char* kName<ParticleEmitter> = "ParticleEmitter";
template <> constexpr const char* kName<AudioSource> = "AudioSource";
template <> constexpr const char* kName<AudioListener> = "AudioListener";
template <> constexpr const char* kName<ScriptComponent> = "ScriptComponent";
template <> constexpr const char* kName<Animation> = "Animation";
template <> constexpr const char* kName<Camera> = "Camera";
template <> constexpr const char* kName<TextRenderer> = "TextRenderer";
template <> constexpr const char* kName<DirectionalLight> = "DirectionalLight";
template <> constexpr const char* kName<PointLight> = "PointLight";
template <> constexpr const char* kName<TrailRenderer> = "TrailRenderer";
template <> constexpr const char* kName<CharacterController> = "CharacterController";
template <> constexpr const char* kName<LineRenderer> = "LineRenderer";
template <> constexpr const char* kName<GUIObject> = "GUIObject";
template <> constexpr const char* kName<Decal> = "Decal";
template <> constexpr const char* kName<Grid> = "Grid";

// In registration order. OGameObject has the adders and removers but Decal's.
using Getters = TypeList<Transform, Rigidbody, MeshRenderer, BoxCollider, SphereCollider, CapsuleCollider,
                         ParticleEmitter, AudioSource, AudioListener, ScriptComponent, Animation, Camera, TextRenderer,
                         DirectionalLight, PointLight, TrailRenderer, CharacterController, LineRenderer, GUIObject, Decal,
                         Grid>;
using HandleAdders = TypeList<Transform, Rigidbody, MeshRenderer, BoxCollider, SphereCollider, CapsuleCollider,
                              ParticleEmitter, AudioSource, AudioListener, ScriptComponent, Animation, Camera,
                              TextRenderer, DirectionalLight, PointLight, TrailRenderer, GUIObject>;
using HandleRemovers = TypeList<Rigidbody, MeshRenderer, BoxCollider, SphereCollider, CapsuleCollider,
                                ParticleEmitter, AudioSource, AudioListener, ScriptComponent, Animation, Camera,
                                TextRenderer, DirectionalLight, PointLight, TrailRenderer, GUIObject>;

// Joins the verb and the component's name, so Entry<Rigidbody>("Get") gives "GetRigidbody". The
// result is returned by value, and callers take c_str() from the temporary, so the characters last
// only until the AddFunction call they are passed to has finished.
template <typename T>
std::string Entry(const char* verb)
{
    // Appended rather than added: g++ 12 sees a false bounds fault in the inlined sum.
    std::string entry(verb);
    // T appears in no parameter, so callers must spell it out, as in Entry<T>("Add").
    entry.append(kName<T>);
    return entry;
}

// The component entries of a class whose instances are Self (GameObject or the handle).
template <typename Self>
void AddComponentEntries(Class<Self>& c, bool withDecal)
{
    // The list calls this lambda once per type, and each call registers a separate function. The
    // unary plus turns the inner lambda, which captures nothing, into a plain function pointer.
    // Self is a template parameter, so GetComponent needs the "template" keyword to parse. With
    // the handle as Self, an invalid handle gives a null pointer.
    Getters::ForEach([&]<typename T>() {
        c.AddFunction(Entry<T>("Get").c_str(), +[](const Self& self) -> T* { return self.template GetComponent<T>(); });
    });
    // Kept in a variable because it is used twice: over the whole list and then for Decal alone.
    // The bound function returns nothing, so a script that wants the new component calls the
    // matching Get entry afterwards.
    const auto add = [&]<typename T>() {
        c.AddFunction(Entry<T>("Add").c_str(), +[](Self& self) { self.template AddComponent<T>(); });
    };
    // CharacterController, LineRenderer and Grid are in Getters but not in this list, so both
    // classes can read them and neither gets an Add or Remove entry for them.
    HandleAdders::ForEach(add);
    // The type cannot be deduced from an empty argument list, so the lambda's call operator is
    // named with Decal given explicitly.
    if (withDecal)
        add.template operator()<Decal>();
    // Works as the adder does, under the verb "Remove".
    const auto remove = [&]<typename T>() {
        c.AddFunction(Entry<T>("Remove").c_str(), +[](Self& self) { self.template RemoveComponent<T>(); });
    };
    // Transform can be added but is not in this list, so no RemoveTransform entry exists on either
    // class.
    HandleRemovers::ForEach(remove);
    if (withDecal)
        remove.template operator()<Decal>();
}

}

// Registers the two object classes under nearly the same entry names, so most script code reads
// alike with either. GameObject entries call the object directly, while OGameObject entries go
// through the handle's own methods. A new entry meant for both has to be added to both chains.
void RegisterGameObjectBindings(lua_State* L)
{
    // Held in a named variable because AddComponentEntries takes the class by non-const reference,
    // and the remaining entries are then added to that same object.
    auto objects = LuaBind::GetGlobalNamespace(L).BeginClass<GameObject>("GameObject");
    AddComponentEntries(objects, true);
    // The casts on member pointers in this file pick one signature, since the address of an
    // overloaded method is ambiguous by itself.
    objects.AddFunction("SetEnabled", &GameObject::SetIfEnabled)
        .AddFunction("Enabled", &GameObject::GetIfEnabled)
        .AddFunction("Alive", &GameObject::GetIfAlive)
        .AddFunction("GetTag", &GameObject::GetTag)
        .AddFunction("SetTag", &GameObject::SetTag)
        .AddFunction("GetName", &GameObject::GetName)
        .AddFunction("SetName", &GameObject::SetName)
        .AddFunction("FindChildByName", static_cast<GameObject* (GameObject::*)(const std::string&)>(&GameObject::GetChild))
        .AddFunction("Parent", &GameObject::GetParent)
        .AddFunction("FindAllChildren", &GameObject::GetAllChildren)
        .AddFunction("Destroy", &GameObject::Destroy)
        .AddFunction("GameObjectID", &GameObject::GetID);

    // False leaves AddDecal and RemoveDecal off the handle class; GetDecal is still there, as
    // Decal is in Getters.
    auto handles = LuaBind::GetGlobalNamespace(L).BeginClass<OGameObjectHandler>("OGameObject");
    AddComponentEntries(handles, false);
    // IsValid has no counterpart on GameObject. Alive gives the same answer here, because the
    // handle's GetIfAlive returns IsValid().
    handles.AddFunction("SetEnabled", &OGameObjectHandler::SetEnabled)
        .AddFunction("Enabled", &OGameObjectHandler::GetEnabled)
        .AddFunction("Alive", &OGameObjectHandler::GetIfAlive)
        .AddFunction("GetTag", &OGameObjectHandler::GetTag)
        .AddFunction("SetTag", &OGameObjectHandler::SetTag)
        .AddFunction("GetName", &OGameObjectHandler::GetName)
        .AddFunction("SetName", &OGameObjectHandler::SetName)
        .AddFunction("FindChildByName", &OGameObjectHandler::GetChild)
        .AddFunction("Parent", &OGameObjectHandler::GetParent)
        .AddFunction("FindAllChildren", &OGameObjectHandler::GetAllChildren)
        .AddFunction("Destroy", &OGameObjectHandler::Destroy)
        .AddFunction("GameObjectID", &OGameObjectHandler::GetID)
        .AddFunction("IsValid", &OGameObjectHandler::IsValid);

    // Get is bound to the free function LiveObject, which receives the reference as its first
    // argument, rather than to OEGORef's own Get. A script therefore gets null for an empty
    // reference, an id outside the pool or a dead object.
    LuaBind::GetGlobalNamespace(L)
        .BeginClass<OEGORef>("OEGORef")
        .AddFunction("GetID", &OEGORef::GetID)
        .AddFunction("Get", &LiveObject)
        .EndClass();
}

// RegisterScriptComponentBindings names Component as the base of ScriptComponent, so this
// registration has to stay ahead of that one in RegisterScriptBindings.
void RegisterComponentBindings(lua_State* L)
{
    LuaBind::GetGlobalNamespace(L)
        .BeginClass<Component>("Component")
        .AddFunction("Enabled", &Component::GetIfEnabled)
        .AddFunction("SetEnabled", &Component::SetIfEnabled)
        .AddFunction("Owner", static_cast<GameObject* (Component::*)()>(&Component::GetOwner))
        .AddFunction("ID", &Component::GetID)
        .EndClass();
}
}
