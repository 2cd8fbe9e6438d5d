#pragma once

#include "System/Math/Collision.h"
#include "System/Math/Mat3x3.h"

namespace OrvaneEngine
{
class Rigidbody;

// A body as an island's passes see it: copied in before the passes and written back after
// them, so that the rows never reach through to the component.
struct SolverBody
{
    Vec3 velocity;
    Vec3 spin;
    float inverseMass = 0;
    const Mat3x3* inverseInertia = nullptr;
};

// One solver row's terms along a direction u at a contact; they hold through a step's passes.
struct SolverRow
{
    Vec3 angularA, angularB; // r x u
    Vec3 turnA, turnB;       // the inverse inertia times r x u
    float effectiveMass = 0;
};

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
    // Tangent, bitangent and normal rows per contact, built by the first pass of a step.
    SolverRow rows[Collision::MaxContacts][3];
    bool rowsReady = false;
    // The bodies' places among the step's solver bodies (-1 for none), and while an island's
    // passes run, the solver bodies themselves.
    int slotA = -1;
    int slotB = -1;
    SolverBody* solverA = nullptr;
    SolverBody* solverB = nullptr;

    CollisionManifold(unsigned int keyA, unsigned int keyB, const Collision& collision);
};
}
