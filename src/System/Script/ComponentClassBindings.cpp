// The component classes besides Transform, ScriptComponent, FSM and the audio components, with
// the namespaces of their subsystems (Particle; Physics with its RayCastHit). Each class is in
// place with its base, so that the GameObject getters hand out instances whose Component members
// work; a class gains its own members as its subsystem builds the operations they reach.
//
// A nil texture, font or model reaches the component as null wherever the component gives
// null a meaning (cleared, ignored, or kept); the colour getters that hand out the
// component's own vector do so read-only.
#include "System/Script/ScriptBindings.h"

#include "Components/Animation.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/Light.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailPoint.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "Core/OEException.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/CollisionSystem.h"
#include "System/General/RayCastHit.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"
#include "System/Script/ScriptGlobals.h"

#include <string>

namespace OrvaneEngine
{
namespace
{
// The emitter type of a particle emitter.
constexpr int kSpherical = ParticleEmitter::SPHERE;

LuaBind::Namespace Global(lua_State* L)
{
    return LuaBind::GetGlobalNamespace(L);
}

// A camera looks from its owner's transform. A reference kept past its object's destruction
// has none left to look from: a script error, where the camera would read through null.
const Camera& Viewed(const Camera& camera, const char* entry)
{
    const GameObject* owner = camera.GetOwner();
    // The owner is tested before its Transform, since the second test goes through the pointer.
    // entry is the script name of the call and starts the error text, as in "Camera.ScreenToWorld:
    // the camera's object is gone".
    if (!owner || !owner->GetComponent<Transform>())
        throw OEException(OEException::SCRIPT_ERROR, std::string(entry) + ": the camera's object is gone");
    return camera;
}

// The colours both light classes share, in their order, called on the light itself: they
// belong to its second base, and a member pointer of that base converted to the light's
// moves the call to the base's address, where the sanitizer looks for a light and finds none.
template <class T>
LuaBind::Class<T> AddLightColours(LuaBind::Class<T> light)
{
    // T is deduced from the class being registered, so each lambda takes the concrete light and
    // the compiler finds the colour member through the base. The getters name no return type,
    // which makes them return by value: a script that changes the vector it got must hand it back
    // through the setter. Returning the class lets the caller go on adding members.
    return light.AddFunction("SetAmbient", [](T& l, const Vec3& c) { l.SetAmbient(c); })
        .AddFunction("SetDiffuse", [](T& l, const Vec3& c) { l.SetDiffuse(c); })
        .AddFunction("SetSpecular", [](T& l, const Vec3& c) { l.SetSpecular(c); })
        .AddFunction("GetAmbient", [](const T& l) { return l.GetAmbient(); })
        .AddFunction("GetDiffuse", [](const T& l) { return l.GetDiffuse(); })
        .AddFunction("GetSpecular", [](const T& l) { return l.GetSpecular(); });
}

// The one-channel colour setters of emitters, trails and text, in their order.
template <class T>
LuaBind::Class<T> AddColourChannels(LuaBind::Class<T> coloured)
{
    // T needs these four setters without overloads, because a bare &T::SetRed does not compile
    // when there are two. The registration is handed in and returned, so the helper can sit in the
    // middle of a chain: entries inside its parentheses are added before the channels, and those
    // after it follow.
    return coloured.AddFunction("SetRed", &T::SetRed)
        .AddFunction("SetGreen", &T::SetGreen)
        .AddFunction("SetBlue", &T::SetBlue)
        .AddFunction("SetAlpha", &T::SetAlpha);
}
}

// Binds plain member pointers, so no check is added here between the script and the Rigidbody
// method. Mass is offered for reading only, as the mass and its inverse, and the six axis locks
// can be set but not read back. If a method here gains an overload, its pointer needs a
// static_cast to pick one, as the emitter's SetColor has.
void RegisterRigidbodyBindings(lua_State* L)
{
    Global(L)
        .DeriveClass<Rigidbody, Component>("Rigidbody")
        .AddFunction("GetVelocity", &Rigidbody::GetVelocity)
        .AddFunction("GetAngularVelocity", &Rigidbody::GetAngularVelocity)
        .AddFunction("GetAngularMomentum", &Rigidbody::GetAngularMomentum)
        .AddFunction("GetMass", &Rigidbody::GetMass)
        .AddFunction("AddForce", &Rigidbody::AddForce)
        .AddFunction("AddImpulse", &Rigidbody::AddImpulse)
        .AddFunction("GetInverseMass", &Rigidbody::GetInverseMass)
        .AddFunction("GetIfAllowGravity", &Rigidbody::GetIfAllowGravity)
        .AddFunction("SetIfAllowGravity", &Rigidbody::SetIfAllowGravity)
        .AddFunction("SetVelocity", &Rigidbody::SetVelocity)
        .AddFunction("SetAngularVelocity", &Rigidbody::SetAngularVelocity)
        .AddFunction("SetRotationLockX", &Rigidbody::SetRotationLockX)
        .AddFunction("SetRotationLockY", &Rigidbody::SetRotationLockY)
        .AddFunction("SetRotationLockZ", &Rigidbody::SetRotationLockZ)
        .AddFunction("SetPositionLockX", &Rigidbody::SetPositionLockX)
        .AddFunction("SetPositionLockY", &Rigidbody::SetPositionLockY)
        .AddFunction("SetPositionLockZ", &Rigidbody::SetPositionLockZ);
}

// Only the two coordinate conversions are wrapped, because they need the owner's transform; the
// rest go straight to the camera. FOV, Near and Far without a prefix are the getters, and each has
// a Set counterpart. The quoted names need not match C++: Near is GetNearDistance.
void RegisterCameraBindings(lua_State* L)
{
    Global(L)
        .DeriveClass<Camera, Component>("Camera")
        .AddFunction("ScreenToWorld", [](const Camera& camera, const Vec2& screen, float depth, const Vec2& cornerA,
                                         const Vec2& cornerB) {
            // Viewed runs first and may throw, so ScreenToWorldPos is reached only with an owner
            // that has a Transform. The depth comes between the screen point and the two corners,
            // an order scripts must follow.
            return Viewed(camera, "Camera.ScreenToWorld").ScreenToWorldPos(screen, depth, cornerA, cornerB);
        })
        .AddFunction("WorldToScreen",
                     [](const Camera& camera, const Vec3& world, const Vec2& cornerA, const Vec2& cornerB) {
                         // Takes no depth, but otherwise goes the same way; the name handed to
                         // Viewed has to be this entry's own, or the error would point at the
                         // wrong call.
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

// Registers four classes that differ in how much they expose: box and sphere give offset, size,
// shape and trigger flag, the capsule only the trigger flag, and the character controller its
// offset, radius and movement. The script spelling is OffSet, with a capital S, where C++ has
// Offset.
void RegisterColliderBindings(lua_State* L)
{
    // The shapes are references to the collider's own, which every refresh recomputes from
    // the owner's transform.
    const LuaBind::Namespace global = Global(L);
    // The cast on GetOBB picks the non-const form, which returns a modifiable OBB&. A script's
    // change to that shape lasts only until the next refresh, so it is no way to move the collider
    // for good.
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
    global.BeginClass<CharacterController>("CharacterController")
        .AddFunction("SetOffSet", &CharacterController::SetOffset)
        .AddFunction("SetRadius", &CharacterController::SetRadius)
        .AddFunction("OffSet", &CharacterController::GetOffset)
        .AddFunction("Radius", &CharacterController::GetRadius)
        .AddFunction("Move", &CharacterController::Move)
        .AddFunction("IsGrounded", &CharacterController::IsGrounded);
}

// The two concrete lights are derived from Component, not from the Light registered first, so the
// colours do not reach them by inheritance here; AddLightColours adds the six colour functions to
// each instead.
void RegisterLightBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    global.BeginClass<Light>("Light");
    // Scripts know this class as DirectionLight, not by its C++ name. The helper returns the
    // class, so the shadow pair is added to the same registration.
    AddLightColours(global.DeriveClass<DirectionalLight, Component>("DirectionLight"))
        .AddFunction("GetIfCastShadows", &DirectionalLight::GetIfCastShadows)
        .AddFunction("SetIfCastShadows", &DirectionalLight::SetIfCastShadows);
    AddLightColours(global.DeriveClass<PointLight, Component>("PointLight"))
        .AddFunction("GetIntensity", &PointLight::GetLightIntensity)
        .AddFunction("SetIntensity", &PointLight::SetLightIntensity);
}

// Covers the emitter, the trail and the line. A Lua table holds one value per key, so C++
// overloads need names of their own: the F suffix marks the form with separate floats, as in
// SetColorF(1, 0, 0, 1), beside SetColor with a Vec4. The casts choose the matching overload.
// ModifyColorStepF takes an int ahead of the five floats of AddColorStepF.
void RegisterEffectBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    // The one emitter type that gets a name for scripts here. The property is bound by address,
    // which is why kSpherical is a constant and not the enumerator itself.
    global.BeginNamespace("Particle").AddProperty("Spherical", &kSpherical);
    // The emitter type crosses as its integer (Particle.Spherical), a velocity range as
    // its two bounds.
    AddColourChannels(
        global.DeriveClass<ParticleEmitter, Component>("ParticleEmitter")
            .AddFunction("SetMinVelocity", &ParticleEmitter::SetVelocityMin)
            .AddFunction("SetMaxVelocity", &ParticleEmitter::SetVelocityMax)
            .AddFunction("SetSize", &ParticleEmitter::SetSize)
            .AddFunction("SetColorF", static_cast<void (ParticleEmitter::*)(float, float, float, float)>(
                                          &ParticleEmitter::SetColor))
            .AddFunction("SetColor",
                         static_cast<void (ParticleEmitter::*)(const Vec4&)>(&ParticleEmitter::SetColor)))
        .AddFunction("SetMinLifeTime", &ParticleEmitter::SetMinLifetime)
        .AddFunction("SetMaxLifeTime", &ParticleEmitter::SetMaxLifetime)
        .AddFunction("SetMaxParticles", &ParticleEmitter::SetMaxParticles)
        .AddFunction("SetEmissionRate", &ParticleEmitter::SetEmissionRate)
        .AddFunction("SetEmissionType",
                     [](ParticleEmitter& emitter, int type) {
                         // SetEmitterType wants the enum, so the integer is cast on the way in,
                         // and EmissionType casts back to int on the way out. Both have to stay
                         // integers for a script to compare them with Particle.Spherical.
                         emitter.SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(type));
                     })
        .AddFunction("SetTexture", &ParticleEmitter::SetTexture)
        .AddFunction("GetMaxVelocity", &ParticleEmitter::GetVelocityMax)
        .AddFunction("GetMinVelocity", &ParticleEmitter::GetVelocityMin)
        .AddFunction("Size", &ParticleEmitter::GetSize)
        .AddFunction("Color", &ParticleEmitter::GetColor)
        .AddFunction("MinLifeTime", &ParticleEmitter::GetMinLifetime)
        .AddFunction("MaxLifeTime", &ParticleEmitter::GetMaxLifetime)
        .AddFunction("MaxParticles", &ParticleEmitter::GetMaxParticles)
        .AddFunction("EmissionRate", &ParticleEmitter::GetEmissionRate)
        .AddFunction("EmissionType",
                     [](const ParticleEmitter& emitter) { return static_cast<int>(emitter.GetEmitterType()); })
        .AddFunction("AddVelocityStep",
                     [](ParticleEmitter& emitter, float time, const Vec3& min, const Vec3& max) {
                         // The braces build the range from the two bounds, minimum first.
                         // AddVelocityStep(0.5, Vec3(0, 1, 0), Vec3(0, 2, 0)) passes time 0.5 and
                         // the range between those two velocities.
                         emitter.AddVelocityStep(time, {min, max});
                     })
        .AddFunction("AddSizeStep", &ParticleEmitter::AddSizeStep)
        .AddFunction("AddColorStep",
                     static_cast<void (ParticleEmitter::*)(float, const Vec4&)>(&ParticleEmitter::AddColorStep))
        .AddFunction("AddColorStepF", static_cast<void (ParticleEmitter::*)(float, float, float, float, float)>(
                                          &ParticleEmitter::AddColorStep))
        .AddFunction("ModifyVelocityStep",
                     [](ParticleEmitter& emitter, int index, float time, const Vec3& min, const Vec3& max) {
                         // Same range as in AddVelocityStep, with the index of the step in front;
                         // index and time are both numbers in Lua, so swapped arguments are easy
                         // to miss.
                         emitter.ModifyVelocityStep(index, time, {min, max});
                     })
        .AddFunction("ModifySizeStep", &ParticleEmitter::ModifySizeStep)
        .AddFunction("ModifyColorStepF",
                     static_cast<void (ParticleEmitter::*)(int, float, float, float, float, float)>(
                         &ParticleEmitter::ModifyColorStep))
        .AddFunction("ModifyColorStep", static_cast<void (ParticleEmitter::*)(int, float, const Vec4&)>(
                                            &ParticleEmitter::ModifyColorStep))
        .AddFunction("RemoveVelocityStep", &ParticleEmitter::RemoveVelocityStep)
        .AddFunction("RemoveSizeStep", &ParticleEmitter::RemoveSizeStep)
        .AddFunction("RemoveColorStep", &ParticleEmitter::RemoveColorStep)
        .AddFunction("Play", &ParticleEmitter::Play)
        .AddFunction("Stop", &ParticleEmitter::Stop);
    global.BeginClass<TrailPoint>("TrailPoint");
    // The helper wraps the setters and returns the class, so the getters can follow it. Width,
    // rotation, step, lifetime and colour each have both a setter and a getter, while single
    // channels can be set but not read.
    AddColourChannels(
        global.DeriveClass<TrailRenderer, Component>("TrailRenderer")
            .AddFunction("SetWidth", &TrailRenderer::SetWidth)
            .AddFunction("SetRotation", &TrailRenderer::SetRotation)
            .AddFunction("SetStep", &TrailRenderer::SetStep)
            .AddFunction("SetLifeTime", &TrailRenderer::SetLifetime)
            .AddFunction("SetColorF",
                         static_cast<void (TrailRenderer::*)(float, float, float, float)>(&TrailRenderer::SetColor))
            .AddFunction("SetColor", static_cast<void (TrailRenderer::*)(const Vec4&)>(&TrailRenderer::SetColor)))
        .AddFunction("GetWidth", &TrailRenderer::GetWidth)
        .AddFunction("GetRotation", &TrailRenderer::GetRotation)
        .AddFunction("GetStep", &TrailRenderer::GetStep)
        .AddFunction("GetLifeTime", &TrailRenderer::GetLifetime)
        .AddFunction("GetColor", &TrailRenderer::GetColor);
    global.BeginClass<LineRenderer>("LineRenderer")
        .AddFunction("SetTexture", &LineRenderer::SetTexture)
        .AddFunction("SetYTile", &LineRenderer::SetYTile)
        .AddFunction("SetXTile", &LineRenderer::SetXTile)
        .AddFunction("SetEndPoint", &LineRenderer::SetEndPoint)
        .AddFunction("SetTint", &LineRenderer::SetTint)
        .AddFunction("GetTint", &LineRenderer::GetTint);
}

// SetMesh takes a Model&, and a reference has no null form, which is what turns nil away;
// SetMaterial takes a const Material*, so nil can arrive as null. Model and material each have a
// ByName entry, cast to the std::string overload. The lambda for GetLocalMatrix names no return
// type, so it returns a copy; giving it a reference return type would undo that.
void RegisterMeshRendererBindings(lua_State* L)
{
    // A model crosses modifiable only from the engine: nil, and the read-only models of
    // Resource.GetMesh, are refused. A null material is ignored by the renderer, so nil is.
    // The material reads as the renderer holds it; the local matrix as a copy, since a
    // reference into the component would outlive it.
    Global(L)
        .DeriveClass<MeshRenderer, Component>("MeshRenderer")
        .AddFunction("SetMesh", [](MeshRenderer& renderer, Model& model) { renderer.SetMesh(&model); })
        .AddFunction("SetMeshByName",
                     static_cast<void (MeshRenderer::*)(const std::string&)>(&MeshRenderer::SetMesh))
        .AddFunction("GetMaterial", [](MeshRenderer& renderer, unsigned index) { return renderer.GetMaterial(index); })
        .AddFunction("SetMaterialByName",
                     static_cast<void (MeshRenderer::*)(const std::string&)>(&MeshRenderer::SetMaterial))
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

// Script names and C++ names part here: Play is PlayAnimation, Blend is BlendAnimation,
// UpdateAnimation is Update, and BlendWeight sets the weight although it has no Set in front.
// SetAnimationModel takes a Model* and not the reference that SetMesh uses, so nil gets through to
// the component as null.
void RegisterAnimationBindings(lua_State* L)
{
    // A model crosses modifiable, as for SetMesh; nil keeps the bound one.
    const auto playAtFrame = &Animation::PlayAnimationAtFrame;
    Global(L)
        .DeriveClass<Animation, Component>("Animation")
        .AddFunction("Play", &Animation::PlayAnimation)
        .AddFunction("Blend", &Animation::BlendAnimation)
        .AddFunction("BlendWeight", &Animation::SetBlendWeight)
        .AddFunction("PlayAtFrame", playAtFrame)
        .AddFunction("SetCurrentAnimation", &Animation::SetCurrentAnimation)
        .AddFunction("SetNextAnimation", &Animation::SetNextAnimation)
        .AddFunction("BlendNextAnimation", &Animation::BlendNextAnimation)
        .AddFunction("GetCurrentAnimation", &Animation::GetCurrentAnimation)
        .AddFunction("EnableLooping", &Animation::EnableLooping)
        .AddFunction("DisableLooping", &Animation::DisableLooping)
        .AddFunction("Stop", &Animation::Stop)
        .AddFunction("Start", &Animation::Start)
        .AddFunction("Pause", &Animation::Pause)
        .AddFunction("Unpause", &Animation::Unpause)
        .AddFunction("GetAnimationTime", &Animation::GetAnimationTime)
        .AddFunction("UpdateAnimation", &Animation::Update)
        .AddFunction("GetCurrentFrame", &Animation::GetCurrentFrame)
        .AddFunction("SetAnimationModel", static_cast<void (Animation::*)(Model*)>(&Animation::SetAnimationModel))
        .AddFunction("IsPlaying", &Animation::IsPlaying)
        .AddFunction("PlayAtFrame", playAtFrame)
        .AddFunction("SetSpeed", &Animation::SetSpeed)
        .AddFunction("GetSpeed", &Animation::GetSpeed);
}

// Text without a prefix is the getter for SetText. Colour is set whole from a Vec4 or channel by
// channel through the helper, and unlike on the emitter and the trail, each channel can be read
// back as well; there is no form with four floats here. SetFont takes a font pointer and
// SetFontByName a string, both cast from the same C++ name.
void RegisterTextRendererBindings(lua_State* L)
{
    AddColourChannels(
        Global(L)
            .DeriveClass<TextRenderer, Component>("TextRenderer")
            .AddFunction("SetText", &TextRenderer::SetText)
            .AddFunction("Text", &TextRenderer::GetText)
            .AddFunction("SetFont", static_cast<void (TextRenderer::*)(const Font*)>(&TextRenderer::SetFont))
            .AddFunction("SetFontByName",
                         static_cast<void (TextRenderer::*)(const std::string&)>(&TextRenderer::SetFont))
            .AddFunction("SetColor", static_cast<void (TextRenderer::*)(const Vec4&)>(&TextRenderer::SetColor)))
        .AddFunction("GetColor", &TextRenderer::GetColor)
        .AddFunction("GetRed", &TextRenderer::GetRed)
        .AddFunction("GetGreen", &TextRenderer::GetGreen)
        .AddFunction("GetBlue", &TextRenderer::GetBlue)
        .AddFunction("GetAlpha", &TextRenderer::GetAlpha)
        .AddFunction("Set2D", &TextRenderer::Set2D)
        .AddFunction("Get2D", &TextRenderer::Get2D);
}

void RegisterPhysicsBindings(lua_State* L)
{
    const LuaBind::Namespace global = Global(L);
    global.BeginNamespace("Physics")
        .AddFunction("RayCast", [](const Vec3& start, const Vec3& end, unsigned mask) {
            // The collision system is fetched on each call and not kept, with the entry's script
            // name passed along. The two points and the mask go on unchanged, so what the mask
            // selects is decided by the collision system.
            return ScriptCollision("Physics.RayCast").RayCast(start, end, mask);
        });
    // The hit is read through two getters and has no setters, so a script can use it only as a
    // result. GetObject and GetPosition stand for GetHitObject and GetCollidedPosition.
    global.BeginClass<RayCastHit>("RayCastHit")
        .AddFunction("GetObject", &RayCastHit::GetHitObject)
        .AddFunction("GetPosition", &RayCastHit::GetCollidedPosition);
}

// The texture can be set by pointer or by name, but the font only by pointer: SetFont is cast to
// the const Font* form and has no ByName entry beside it. Text has a setter without a getter,
// while alpha, tint and the two cutout settings have both.
void RegisterGUIObjectBindings(lua_State* L)
{
    Global(L)
        .DeriveClass<GUIObject, Component>("GUIObject")
        .AddFunction("SetTexture", static_cast<void (GUIObject::*)(const Texture*)>(&GUIObject::SetTexture))
        .AddFunction("SetTextureByName",
                     static_cast<void (GUIObject::*)(const std::string&)>(&GUIObject::SetTexture))
        .AddFunction("GetTexture", &GUIObject::GetTexture)
        .AddFunction("GetTextureName", &GUIObject::GetTextureName)
        .AddFunction("SetAlpha", &GUIObject::SetAlpha)
        .AddFunction("GetAlpha", &GUIObject::GetAlpha)
        .AddFunction("GetTint", &GUIObject::GetTint)
        .AddFunction("SetTint", &GUIObject::SetTint)
        .AddFunction("SetText", &GUIObject::SetText)
        .AddFunction("SetFont", static_cast<void (GUIObject::*)(const Font*)>(&GUIObject::SetFont))
        .AddFunction("SetCutout", &GUIObject::SetCutout)
        .AddFunction("SetCutoutValue", &GUIObject::SetCutoutValue)
        .AddFunction("GetCutout", &GUIObject::GetCutout)
        .AddFunction("GetCutoutValue", &GUIObject::GetCutoutValue);
}

// Unlike the GUI object, a decal has a single entry for setting its texture and gives back
// GetTexID in place of the texture. GetTint is a lambda without a return type, so a script that
// changes the vector it got has to call SetTint to change the decal.
void RegisterDecalBindings(lua_State* L)
{
    // The tint reads as a copy.
    Global(L)
        .DeriveClass<Decal, Component>("Decal")
        .AddFunction("SetTexture", &Decal::SetTexture)
        .AddFunction("GetTextureID", &Decal::GetTexID)
        .AddFunction("SetTint", &Decal::SetTint)
        .AddFunction("GetTint", [](const Decal& decal) { return decal.GetTint(); })
        .AddFunction("SetCutout", &Decal::SetCutout)
        .AddFunction("SetCutoutValue", &Decal::SetCutoutValue)
        .AddFunction("GetCutout", &Decal::GetCutout)
        .AddFunction("GetCutoutValue", &Decal::GetCutoutValue);
}
}
