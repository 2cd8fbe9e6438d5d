#pragma once

struct lua_State;

namespace OrvaneEngine
{
// The registrations of the script interface, each opening the global namespace and adding
// its classes and namespaces; ScriptManager::RegisterScriptBindings makes them in order.
void RegisterGameObjectBindings(lua_State* L);      // GameObject, OGameObject, OEGORef
void RegisterComponentBindings(lua_State* L);       // Component
void RegisterTransformBindings(lua_State* L);       // Transform
void RegisterMathBindings(lua_State* L);            // Math, OBB, Sphere, Quaternion, Random
void RegisterInputBindings(lua_State* L);           // Input and its key constants
void RegisterColorBindings(lua_State* L);           // Color
void RegisterRigidbodyBindings(lua_State* L);       // Rigidbody
void RegisterCameraBindings(lua_State* L);          // Camera
void RegisterColliderBindings(lua_State* L);        // the colliders, CharacterController
void RegisterLightBindings(lua_State* L);           // Light, DirectionLight, PointLight
void RegisterEffectBindings(lua_State* L);          // Particle, ParticleEmitter, trails, lines
void RegisterScriptComponentBindings(lua_State* L); // ScriptComponent, the event classes,
                                                    // Material, the resource classes, Resource
void RegisterSystemBindings(lua_State* L);          // AsyncOperation, System, Time, Debug
void RegisterMeshRendererBindings(lua_State* L);    // MeshRenderer
void RegisterAnimationBindings(lua_State* L);       // Animation
void RegisterGameBindings(lua_State* L);            // Game, Event
void RegisterFSMBindings(lua_State* L);             // FSM
void RegisterAudioBindings(lua_State* L);           // Audio, AudioListener, AudioSource, Grid
void RegisterTextRendererBindings(lua_State* L);    // TextRenderer
// The vector class of one element type.
template <typename T>
void RegisterVectorBindings(lua_State* L);
void RegisterPhysicsBindings(lua_State* L);         // Physics, RayCastHit
void RegisterGUIObjectBindings(lua_State* L);       // GUIObject
void RegisterDecalBindings(lua_State* L);           // Decal
}
