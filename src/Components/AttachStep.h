#pragma once

#include "Components/ComponentTypes.h"

#include <type_traits>

namespace OrvaneEngine
{
class Component;
class GameObjectFactory;

// What a component gets from its owner's factory when it joins its owner (creation,
// level and archetype loading): the engine service its type works with. Overloads for
// the types that take one; every other type takes none.
inline void AttachStep(GameObjectFactory&, Component&) {}
void AttachStep(GameObjectFactory& factory, MeshCollider& component);
void AttachStep(GameObjectFactory& factory, CharacterController& component);
void AttachStep(GameObjectFactory& factory, MeshRenderer& component);
void AttachStep(GameObjectFactory& factory, Camera& component);
void AttachStep(GameObjectFactory& factory, AudioSource& component);
void AttachStep(GameObjectFactory& factory, ScriptComponent& component);
void AttachStep(GameObjectFactory& factory, TextRenderer& component);
void AttachStep(GameObjectFactory& factory, ActionControl& component);
void AttachStep(GameObjectFactory& factory, Animation& component);
void AttachStep(GameObjectFactory& factory, ParticleEmitter& component);
void AttachStep(GameObjectFactory& factory, TrailRenderer& component);
void AttachStep(GameObjectFactory& factory, FSM& component);
void AttachStep(GameObjectFactory& factory, Grid& component);
void AttachStep(GameObjectFactory& factory, GUIObject& component);
void AttachStep(GameObjectFactory& factory, LineRenderer& component);
void AttachStep(GameObjectFactory& factory, Decal& component);

// GameObject::AddComponent wires every type as above except these, which only the
// loaders attach.
template <typename T>
inline constexpr bool kWiredByAddComponent =
    !(std::is_same_v<T, MeshCollider> || std::is_same_v<T, CharacterController> || std::is_same_v<T, Grid> ||
      std::is_same_v<T, LineRenderer> || std::is_same_v<T, ActionControl> || std::is_same_v<T, FSM>);
}
