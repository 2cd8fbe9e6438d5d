// The contact solver: sequential impulses over a friction pair and a normal row per contact,
// with accumulated impulses, restitution and a position-correcting bias.
#include "System/General/PhysicsSystem.h"

#include "Components/Rigidbody.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Math/CollisionManifold.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
constexpr float kPositionCorrection = 6.0f;
constexpr float kSlop = 0.01f;
constexpr float kTangentSwitch = 0.57735f;
// Below this a row has no direction the bodies can move along. Heavy bodies have small
// effective masses (a radius-10 sphere is below 0.001), so the test only catches true zeros.
constexpr float kDegenerateRow = 1e-12f;

// One Jacobian row along u at a contact: J = (-u, -(rA x u), u, rB x u).
SolverRow MakeRow(const SolverBody& a, const SolverBody& b, const Vec3& u, const Vec3& rA, const Vec3& rB)
{
    SolverRow row;
    row.angularA = Cross(rA, u);
    row.angularB = Cross(rB, u);
    row.turnA = *a.inverseInertia * row.angularA;
    row.turnB = *b.inverseInertia * row.angularB;
    const float uu = u * u;
    row.effectiveMass = uu * a.inverseMass + row.angularA * row.turnA + uu * b.inverseMass + row.angularB * row.turnB;
    return row;
}

// The velocities of a pass, held in locals so that they stay in registers from row to row.
struct PassVelocities
{
    Vec3 vA, wA, vB, wB;
    float inverseMassA, inverseMassB;

    float Relative(const SolverRow& row, const Vec3& u) const
    {
        return -(u * vA) - row.angularA * wA + u * vB + row.angularB * wB;
    }
    void Apply(const SolverRow& row, const Vec3& u, float delta)
    {
        vA -= u * (inverseMassA * delta);
        wA -= row.turnA * delta;
        vB += u * (inverseMassB * delta);
        wB += row.turnB * delta;
    }
};

// One pass over m's contacts on the velocities of a and b.
void SolveContacts(CollisionManifold& m, SolverBody& a, SolverBody& b)
{
    Collision& c = m.m_collision;
    const unsigned contacts = std::min(c.contactCount, Collision::MaxContacts);
    // Positions, masses and directions hold through the passes; so do the rows' terms.
    if (!m.rowsReady)
    {
        for (unsigned i = 0; i < contacts; ++i)
        {
            m.rows[i][0] = MakeRow(a, b, m.tangent, m.rA[i], m.rB[i]);
            m.rows[i][1] = MakeRow(a, b, m.bitangent, m.rA[i], m.rB[i]);
            m.rows[i][2] = MakeRow(a, b, c.collisionNormal, m.rA[i], m.rB[i]);
        }
        m.rowsReady = true;
    }

    PassVelocities s{a.velocity, a.spin, b.velocity, b.spin, a.inverseMass, b.inverseMass};
    const Vec3 t = m.tangent, bt = m.bitangent, n = c.collisionNormal;
    const float friction = m.friction;
    for (unsigned i = 0; i < contacts; ++i)
    {
        Vec3& sums = c.contacts[i].accumulatedImpulse; // normal, tangent, bitangent
        const SolverRow* rows = m.rows[i];
        const float limit = friction * sums.x;

        // Each row stands or falls on its own: a friction row without a direction must not
        // take the normal row with it, or a heavy body sinks through its floor.
        if (std::fabs(rows[0].effectiveMass) >= kDegenerateRow)
        {
            const float next = std::clamp(sums.y - s.Relative(rows[0], t) / rows[0].effectiveMass, -limit, limit);
            s.Apply(rows[0], t, next - sums.y);
            sums.y = next;
        }
        if (std::fabs(rows[1].effectiveMass) >= kDegenerateRow)
        {
            const float next = std::clamp(sums.z - s.Relative(rows[1], bt) / rows[1].effectiveMass, -limit, limit);
            s.Apply(rows[1], bt, next - sums.z);
            sums.z = next;
        }
        if (std::fabs(rows[2].effectiveMass) >= kDegenerateRow)
        {
            const float next =
                std::max(0.0f, sums.x - (s.Relative(rows[2], n) + m.bias[i]) / rows[2].effectiveMass);
            s.Apply(rows[2], n, next - sums.x);
            sums.x = next;
        }
    }
    a.velocity = s.vA;
    a.spin = s.wA;
    b.velocity = s.vB;
    b.spin = s.wB;
}
}

SolverBody PhysicsSystem::SolverBodyOf(const Rigidbody* body) const
{
    if (!body)
        return SolverBody{Vec3(), Vec3(), 0.0f, &m_zeroInertia};
    return SolverBody{body->GetVelocity(), body->GetAngularMomentum(), body->GetInverseMass(), &body->GetInverseInertia()};
}

void PhysicsSystem::WriteBack(Rigidbody* body, const SolverBody& solved)
{
    if (!body)
        return;
    body->SetVelocity(solved.velocity);
    body->SetAngularMomentum(solved.spin);
}

Rigidbody* PhysicsSystem::CurrentBody(Rigidbody* body, unsigned objectId)
{
    return body && body->GetIfAlive() && body->GetAttachedGOID() == objectId ? body : nullptr;
}

Vec3 PhysicsSystem::PositionOf(unsigned objectId)
{
    GameObject* object = m_factory ? m_factory->GetGameObject(objectId) : nullptr;
    const Transform* transform = object ? object->GetComponent<Transform>() : nullptr;
    return transform ? transform->GetWorldPosition() : Vec3();
}

void PhysicsSystem::Presolve(CollisionManifold& m)
{
    // A collision callback may have removed a body, or handed its slot to another object.
    m.bodyA = CurrentBody(m.bodyA, m.keyA);
    m.bodyB = CurrentBody(m.bodyB, m.keyB);
    if (!m.bodyA && !m.bodyB)
        return;

    const Vec3 xA = PositionOf(m.keyA), xB = PositionOf(m.keyB);
    const Vec3 vA = m.bodyA ? m.bodyA->GetVelocity() : Vec3(), wA = m.bodyA ? m.bodyA->GetAngularMomentum() : Vec3();
    const Vec3 vB = m.bodyB ? m.bodyB->GetVelocity() : Vec3(), wB = m.bodyB ? m.bodyB->GetAngularMomentum() : Vec3();
    Collision& c = m.m_collision;
    const unsigned contacts = std::min(c.contactCount, Collision::MaxContacts);
    for (unsigned i = 0; i < contacts; ++i)
    {
        const Vec3& point = c.contacts[i].point;
        m.rA[i] = point - xA;
        m.rB[i] = point - xB;
        const Vec3 relative = (vB + Cross(wB, m.rB[i])) - (vA + Cross(wA, m.rA[i]));
        m.bias[i] = m.restitution * (relative * c.collisionNormal) -
                    (kPositionCorrection * c.contacts[i].penetration - kSlop);
    }

    Vec3& n = c.collisionNormal;
    if (n == Vec3())
        n = Vec3(0, 1, 0);
    Vec3 t = std::fabs(n.x) >= kTangentSwitch ? Vec3(n.y, -n.x, 0) : Vec3(0, n.z, -n.y);
    const float length = t.Length();
    t = length == 0 ? Vec3() : t / length;
    m.tangent = t;
    m.bitangent = Cross(n, t);
    m.rowsReady = false;

    FileIntoIsland(m);
}

void PhysicsSystem::ApplyImpulse(CollisionManifold& m)
{
    // In an island's passes the manifold points at the island's solver bodies; a missing body
    // is a still, immovable one whose changes go nowhere.
    if (m.solverA || m.solverB)
    {
        SolverBody none = SolverBodyOf(nullptr);
        SolveContacts(m, m.solverA ? *m.solverA : none, m.solverB ? *m.solverB : none);
        return;
    }
    // On its own, the pass reads the bodies at its start and writes them back at its end.
    SolverBody a = SolverBodyOf(m.bodyA), b = SolverBodyOf(m.bodyB);
    SolveContacts(m, a, b);
    WriteBack(m.bodyA, a);
    WriteBack(m.bodyB, b);
}
}
