#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class CollisionSystem;

// Its fields come with the physics system.
class Grid : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetPhysics(CollisionSystem* system) { m_physics = system; }
    CollisionSystem* GetPhysics() const { return m_physics; }

private:
    CollisionSystem* m_physics = nullptr;
};
}
