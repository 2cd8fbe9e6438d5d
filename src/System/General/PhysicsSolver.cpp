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

// The manifold's two bodies as the rows see them: a missing body is immovable and still.
struct Velocities
{
    Vec3 vA, wA, vB, wB;
    float inverseMassA, inverseMassB;
    const Mat3x3* inverseInertiaA;
    const Mat3x3* inverseInertiaB;
};

// One Jacobian row along u at a contact: J = (-u, -(rA x u), u, rB x u).
SolverRow MakeRow(const Velocities& s, const Vec3& u, const Vec3& rA, const Vec3& rB)
{
    SolverRow row;
    row.angularA = Cross(rA, u);
    row.angularB = Cross(rB, u);
    row.turnA = *s.inverseInertiaA * row.angularA;
    row.turnB = *s.inverseInertiaB * row.angularB;
    const float uu = u * u;
    row.effectiveMass = uu * s.inverseMassA + row.angularA * row.turnA + uu * s.inverseMassB + row.angularB * row.turnB;
    return row;
}

float RelativeVelocity(const SolverRow& row, const Vec3& u, const Velocities& s)
{
    return -(u * s.vA) - row.angularA * s.wA + u * s.vB + row.angularB * s.wB;
}

void Apply(const SolverRow& row, const Vec3& u, Velocities& s, float delta)
{
    s.vA -= u * (s.inverseMassA * delta);
    s.wA -= row.turnA * delta;
    s.vB += u * (s.inverseMassB * delta);
    s.wB += row.turnB * delta;
}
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
    Rigidbody* a = m.bodyA;
    Rigidbody* b = m.bodyB;
    Velocities s{a ? a->GetVelocity() : Vec3(),
                 a ? a->GetAngularMomentum() : Vec3(),
                 b ? b->GetVelocity() : Vec3(),
                 b ? b->GetAngularMomentum() : Vec3(),
                 a ? a->GetInverseMass() : 0.0f,
                 b ? b->GetInverseMass() : 0.0f,
                 a ? &a->GetInverseInertia() : &m_zeroInertia,
                 b ? &b->GetInverseInertia() : &m_zeroInertia};

    Collision& c = m.m_collision;
    const unsigned contacts = std::min(c.contactCount, Collision::MaxContacts);
    // Positions, masses and directions hold through the passes; so do the rows' terms.
    if (!m.rowsReady)
    {
        for (unsigned i = 0; i < contacts; ++i)
        {
            m.rows[i][0] = MakeRow(s, m.tangent, m.rA[i], m.rB[i]);
            m.rows[i][1] = MakeRow(s, m.bitangent, m.rA[i], m.rB[i]);
            m.rows[i][2] = MakeRow(s, c.collisionNormal, m.rA[i], m.rB[i]);
        }
        m.rowsReady = true;
    }
    for (unsigned i = 0; i < contacts; ++i)
    {
        Vec3& sums = c.contacts[i].accumulatedImpulse; // normal, tangent, bitangent
        const float limit = m.friction * sums.x;

        // Each row stands or falls on its own: a friction row without a direction must not
        // take the normal row with it, or a heavy body sinks through its floor.
        auto friction = [&](const SolverRow& row, const Vec3& direction, float& sum) {
            if (std::fabs(row.effectiveMass) < kDegenerateRow)
                return;
            const float next =
                std::clamp(sum - RelativeVelocity(row, direction, s) / row.effectiveMass, -limit, limit);
            Apply(row, direction, s, next - sum);
            sum = next;
        };
        friction(m.rows[i][0], m.tangent, sums.y);
        friction(m.rows[i][1], m.bitangent, sums.z);
        const SolverRow& normal = m.rows[i][2];
        if (std::fabs(normal.effectiveMass) >= kDegenerateRow)
        {
            const float next = std::max(
                0.0f, sums.x - (RelativeVelocity(normal, c.collisionNormal, s) + m.bias[i]) / normal.effectiveMass);
            Apply(normal, c.collisionNormal, s, next - sums.x);
            sums.x = next;
        }
    }

    if (a)
    {
        a->SetVelocity(s.vA);
        a->SetAngularMomentum(s.wA);
    }
    if (b)
    {
        b->SetVelocity(s.vB);
        b->SetAngularMomentum(s.wB);
    }
}
}
