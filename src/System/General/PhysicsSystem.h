#pragma once

#include "Core/System.h"

#include <atomic>

namespace OrvaneEngine
{
class CollisionSystem;
class Graphics;

// The physics step. Bodies, islands and the solver come with the physics work; the step
// already ends the way the frame chain counts it: one PhysicsSyncEvent per frame.
class PhysicsSystem : public System
{
public:
    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}

    void SetCollisionSystem(CollisionSystem* collision) { m_collision = collision; }
    void SetGraphics(Graphics* graphics) { m_graphics = graphics; }

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    CollisionSystem* m_collision = nullptr;
    Graphics* m_graphics = nullptr;
    std::atomic<unsigned> m_updates{0};
};
}
