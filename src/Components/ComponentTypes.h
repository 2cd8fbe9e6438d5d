/*
 * Lists the component types at compile time, so that code can run once per type without naming
 * them again. Forward declarations are enough, since the list itself needs no complete type; a
 * caller of ForEach that uses a type's members has to include its header.
 */
#pragma once

namespace OrvaneEngine
{
class Transform;
class SphereCollider;
class CapsuleCollider;
class MeshCollider;
class BoxCollider;
class CharacterController;
class Rigidbody;
class MeshRenderer;
class PointLight;
class DirectionalLight;
class Camera;
class AudioListener;
class AudioSource;
class ScriptComponent;
class TextRenderer;
class ActionControl;
class Animation;
class ParticleEmitter;
class TrailRenderer;
class FSM;
class Grid;
class GUIObject;
class LineRenderer;
class Decal;

// Carries types only, no data. The fold over the comma operator runs strictly left to right, which
// is what keeps the order.
template <typename... T>
struct TypeList
{
    // Calls f.template operator()<T>() for each type, in order.
    template <typename F>
    static void ForEach(F&& f)
    {
        (f.template operator()<T>(), ...);
    }
};

// The 24 component types, in the order their factories are made.
using ComponentTypes =
    TypeList<Transform, SphereCollider, CapsuleCollider, MeshCollider, BoxCollider, CharacterController, Rigidbody,
             MeshRenderer, PointLight, DirectionalLight, Camera, AudioListener, AudioSource, ScriptComponent,
             TextRenderer, ActionControl, Animation, ParticleEmitter, TrailRenderer, FSM, Grid, GUIObject,
             LineRenderer, Decal>;
}
