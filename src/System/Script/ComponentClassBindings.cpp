// The component classes besides Transform, ScriptComponent, FSM and the audio components, with
// the namespaces of their subsystems (Particle; Physics with its RayCastHit). Each class is in
// place with its base, so that the GameObject getters hand out instances whose Component members
// work; a class gains its own members as its subsystem builds the operations they reach.
#include "System/Script/ScriptBindings.h"

#include "Components/Animation.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "Core/OEException.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/CollisionSystem.h"
#include "System/General/RayCastHit.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Script/ScriptGlobals.h"

#include <string>

namespace OrvaneEngine
{
namespace
{
// The emitter type of a particle emitter.
constexpr int kSpherical = 0;

LuaBind::Namespace Global(lua_State* L)
{
    return LuaBind::GetGlobalNamespace(L);
}

// A camera looks from its owner's transform. A reference kept past its object's destruction
// has none left to look from: a script error, where the camera would read through null.
const Camera& Viewed(const Camera& camera, const char* entry)
{
    const GameObject* owner = camera.GetOwner();
    if (!owner || !owner->GetComponent<Transform>())
        throw OEException(OEException::SCRIPT_ERROR, std::string(entry) + ": the camera's object is gone");
    return camera;
}
}

void RegisterRigidbodyBindings(lua_State* L)
{
    Global(L).DeriveClass<Rigidbody, Component>("Rigidbody");
}

void RegisterCameraBindings(lua_State* L)
{
    Global(L)
        .DeriveClass<Camera, Component>("Camera")
        .AddFunction("ScreenToWorld", [](const Camera& camera, const Vec2& screen, float depth, const Vec2& cornerA,
                                         const Vec2& cornerB) {
            return Viewed(camera, "Camera.ScreenToWorld").ScreenToWorldPos(screen, depth, cornerA, cornerB);
        })
        .AddFunction("WorldToScreen",
                     [](const Camera& camera, const Vec3& world, const Vec2& cornerA, const Vec2& cornerB) {
                         return Viewed(camera, "Camera.WorldToScreen").WorldPosToScreen(world, cornerA, cornerB);
                     })
        .AddFunction("FOV", &Camera::GetFOV)
        .AddFunction("SetFOV", &Camera::SetFOV)
        .AddFunction("Near", &Camera::GetNearDistance)
        .AddFunction("Far", &Camera::GetFarDistance)
        .AddFunction("SetNear", &Camera::SetNearDistance)
        .AddFunction("SetFar", &Camera::SetFarDistance)
        .AddFunction("SetBlur", &Camera::SetBlur)
        .AddFunction("GetBlur", &Camera::GetBlur)
        .AddFunction("SetBlurAmount", &Camera::SetBlurAmount)
        .AddFunction("GetRenderOrder", &Camera::GetRenderOrder)
        // Re-sorts the renderer's camera list.
        .AddFunction("SetRenderOrder", &Camera::SetRenderOrder)
        .AddFunction("SetupFrameBuffers", &Camera::SetupFrameBuffers);
}

void RegisterColliderBindings(lua_State* L)
{
    // The shapes are references to the collider's own, which every refresh recomputes from
    // the owner's transform.
    const LuaBind::Namespace global = Global(L);
    global.DeriveClass<BoxCollider, Component>("BoxCollider")
        .AddFunction("SetOffSet", &BoxCollider::SetOffset)
        .AddFunction("SetScale", &BoxCollider::SetScale)
        .AddFunction("OffSet", &BoxCollider::GetOffset)
        .AddFunction("Scale", &BoxCollider::GetScale)
        .AddFunction("GetOBB", static_cast<OBB& (BoxCollider::*)()>(&BoxCollider::GetOBB))
        .AddFunction("SetTrigger", &BoxCollider::SetTrigger)
        .AddFunction("IsTrigger", &BoxCollider::IsTrigger);
    global.BeginClass<SphereCollider>("SphereCollider")
        .AddFunction("SetOffSet", &SphereCollider::SetOffset)
        .AddFunction("SetRadius", &SphereCollider::SetRadius)
        .AddFunction("OffSet", &SphereCollider::GetOffset)
        .AddFunction("Radius", &SphereCollider::GetRadius)
        .AddFunction("GetSphere", static_cast<Sphere& (SphereCollider::*)()>(&SphereCollider::GetSphere))
        .AddFunction("SetTrigger", &SphereCollider::SetTrigger)
        .AddFunction("IsTrigger", &SphereCollider::IsTrigger);
    global.BeginClass<CapsuleCollider>("CapsuleCollider")
        .AddFunction("SetTrigger", &CapsuleCollider::SetTrigger)
        .AddFunction("IsTrigger", &CapsuleCollider::IsTrigger);
    global.BeginClass<CharacterController>("CharacterController");
}

void RegisterLightBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    global.DeriveClass<DirectionalLight, Component>("DirectionLight");
    global.DeriveClass<PointLight, Component>("PointLight");
}

void RegisterEffectBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    global.BeginNamespace("Particle").AddProperty("Spherical", &kSpherical);
    global.DeriveClass<ParticleEmitter, Component>("ParticleEmitter");
    global.DeriveClass<TrailRenderer, Component>("TrailRenderer");
    global.BeginClass<LineRenderer>("LineRenderer");
}

void RegisterMeshRendererBindings(lua_State* L)
{
    // A model crosses modifiable only from the engine: nil, and the read-only models of
    // Resource.GetMesh, are refused. A null material is ignored by the renderer, so nil is.
    // The material reads as the renderer holds it; the local matrix as a copy, since a
    // reference into the component would outlive it.
    Global(L)
        .DeriveClass<MeshRenderer, Component>("MeshRenderer")
        .AddFunction("SetMesh", [](MeshRenderer& renderer, Model& model) { renderer.SetMesh(&model); })
        .AddFunction("GetMaterial", [](MeshRenderer& renderer, unsigned index) { return renderer.GetMaterial(index); })
        .AddFunction("SetMaterial",
                     static_cast<void (MeshRenderer::*)(const Material*)>(&MeshRenderer::SetMaterial))
        .AddFunction("SetCastShadow", &MeshRenderer::SetIfCastShadows)
        .AddFunction("GetCastShadow", &MeshRenderer::GetIfCastShadows)
        .AddFunction("SetCastDecal", &MeshRenderer::SetIfCastDecals)
        .AddFunction("GetCastDecal", &MeshRenderer::GetIfCastDecals)
        .AddFunction("SetOutline", &MeshRenderer::SetIfOutline)
        .AddFunction("GetOutline", &MeshRenderer::GetIfOutline)
        .AddFunction("SetLocalMatrix", &MeshRenderer::SetLocalMatrix)
        .AddFunction("GetLocalMatrix", [](const MeshRenderer& renderer) { return renderer.GetLocalMatrix(); });
}

void RegisterAnimationBindings(lua_State* L)
{
    Global(L).DeriveClass<Animation, Component>("Animation");
}

void RegisterTextRendererBindings(lua_State* L)
{
    Global(L).DeriveClass<TextRenderer, Component>("TextRenderer");
}

void RegisterPhysicsBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    global.BeginNamespace("Physics")
        .AddFunction("RayCast", [](const Vec3& start, const Vec3& end, unsigned mask) {
            return ScriptCollision("Physics.RayCast").RayCast(start, end, mask);
        });
    global.BeginClass<RayCastHit>("RayCastHit")
        .AddFunction("GetObject", &RayCastHit::GetHitObject)
        .AddFunction("GetPosition", &RayCastHit::GetCollidedPosition);
}

void RegisterGUIObjectBindings(lua_State* L)
{
    Global(L).DeriveClass<GUIObject, Component>("GUIObject");
}

void RegisterDecalBindings(lua_State* L)
{
    Global(L).DeriveClass<Decal, Component>("Decal");
}
}
