#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class CollisionSystem;

// Its fields come with the physics system.
class CharacterController : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetCollision(CollisionSystem* system) { m_collision = system; }
    CollisionSystem* GetCollision() const { return m_collision; }

private:
    CollisionSystem* m_collision = nullptr;
};
}
