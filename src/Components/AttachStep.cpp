/*
 * Hands each component the engine service it works with, taken from the factory, through overloads
 * chosen by the component's static type; a plain Component reference gets the empty overload in
 * the header. Where a service is passed on by reference, the call is made only if the factory has
 * one.
 */
#include "Components/AttachStep.h"

#include "Components/ActionControl.h"
#include "Components/Animation.h"
#include "Components/AudioSource.h"
#include "Components/Camera.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/FSM.h"
#include "Components/GUIObject.h"
#include "Components/Grid.h"
#include "Components/LineRenderer.h"
#include "Components/MeshCollider.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/ScriptComponent.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
void AttachStep(GameObjectFactory& f, MeshCollider& c) { c.SetResourceManager(f.GetResourceManager()); }
void AttachStep(GameObjectFactory& f, CharacterController& c) { c.SetCollision(f.GetCollisionSystem()); }
void AttachStep(GameObjectFactory& f, MeshRenderer& c) { c.SetGraphics(f.GetGraphicsSystem()); }

void AttachStep(GameObjectFactory& f, Camera& c)
{
    // The buffers are set up even without a graphics system; only the resize, which takes it by
    // reference, depends on one.
    c.SetupFrameBuffers();
    if (Graphics* graphics = f.GetGraphicsSystem())
        c.ResizeFrameBuffers(*graphics);
}

void AttachStep(GameObjectFactory& f, AudioSource& c)
{
    if (AudioManager* audio = f.GetAudioManager())
        c.InitializeAudioSource(*audio);
}

void AttachStep(GameObjectFactory& f, ScriptComponent& c)
{
    c.SetScriptManager(f.GetScriptManager());
    c.RegisterForResourceReady();
}

void AttachStep(GameObjectFactory& f, TextRenderer& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
// AddAction uses setter index 0 while no action system is set, so this has to come before actions
// are added.
void AttachStep(GameObjectFactory& f, ActionControl& c) { c.SetActionSystem(f.GetActionSystem()); }
// Animation::Initialize sets its graphics pointer to null, so this has to follow it. Deserialize
// can find a loaded model by name only if this ran first; otherwise it just notes the name.
void AttachStep(GameObjectFactory& f, Animation& c) { c.SetGraphics(f.GetGraphicsSystem()); }
void AttachStep(GameObjectFactory& f, ParticleEmitter& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
void AttachStep(GameObjectFactory& f, TrailRenderer& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
void AttachStep(GameObjectFactory& f, FSM& c) { c.SetFSMSystem(f.GetFSMSystem()); }
void AttachStep(GameObjectFactory& f, Grid& c) { c.SetPhysics(f.GetCollisionSystem()); }
void AttachStep(GameObjectFactory& f, GUIObject& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
void AttachStep(GameObjectFactory& f, LineRenderer& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
void AttachStep(GameObjectFactory& f, Decal& c) { c.SetGraphicsInstance(f.GetGraphicsSystem()); }
}
