#pragma once

#include "System/Math/Collision.h"

namespace OrvaneEngine
{
class Rigidbody;

// A contact of one collider pair as the physics solver consumes it. The collision
// system fills the bodies and restitution; the solver owns the scratch members.
struct CollisionManifold
{
    Collision m_collision;
    unsigned int keyA;
    unsigned int keyB;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    float restitution = 0;
    float friction = 1.0f;

    // Solver scratch.
    Vec3 tangent;
    Vec3 bitangent;
    float bias[Collision::MaxContacts] = {};
    Vec3 rA[Collision::MaxContacts];
    Vec3 rB[Collision::MaxContacts];

    CollisionManifold(unsigned int keyA, unsigned int keyB, const Collision& collision);
};
}
