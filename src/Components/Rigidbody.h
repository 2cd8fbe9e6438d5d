#pragma once

#include "Components/Component.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class Transform;

// Makes its object a dynamic body. The physics step integrates it each sub-step
// (ApplyForces, then Update), the solver changes its velocities through the setters and
// the collision step reads its bounce. A body whose mass is not a positive finite number
// is immovable: inverse mass and inverse inertia 0, velocities held at 0.
class Rigidbody : public Component
{
public:
    static constexpr float kDefaultRestitution = 0.2f;

    // Every member zero: locks and Kinematic off, no mass, no island.
    Rigidbody() = default;

    // CalculateMass, axis (1, 0, 0), no motion, gravity on, restitution 0.2. Kinematic,
    // the locks and the force and impulse sums keep what they had.
    void Initialize() override;
    // Puts the slot back as a fresh one, so that a recycled slot starts like a new one.
    void Destroy() override;
    json Serialize() const override;
    // "Kinematic", "Gravity", the position locks, "Mass" and the inertia are required (a
    // fault throws the document's error and leaves a freshly added body); the rotation
    // locks and "Restitution" fall back together to restitution 0.2. An entry holding only
    // the pool's keys loads as a freshly added body.
    void Deserialize(const json& record) override;
    // As Deserialize; a fresh body made on the loader thread takes its mass once the level
    // is in place, since its colliders and transform belong to the pools being loaded.
    void DeserializeAsync(const json& record, GFactory* objects) override;
    void PostDeserialize() override;

    void AddForce(const Vec3& force) { m_forceSum += force; }
    void AddImpulse(const Vec3& impulse) { m_impulseSum += impulse; }
    // The start of a sub-step: the force and impulse sums go into the velocity, then the locks.
    void ApplyForces(float h);
    // The impulse sum goes into the velocity at once.
    void ApplyImpulse();
    // Gravity, the position locks, the owner's new world position and rotation.
    void Update(const Vec3& gravity, float h);
    // Mass and inertia (density 1) from the owner's first sphere, box or capsule collider,
    // in that order; without one they stay as they were.
    void CalculateMass();

    // True when the mass is a positive finite number.
    bool IsMovable() const { return m_inverseMass > 0; }

    Vec3 GetVelocity() const { return m_velocity; }
    void SetVelocity(const Vec3& velocity);
    Vec3 GetRotationalAxis() const { return m_rotationalAxis; }
    void SetRotationalAxis(const Vec3& axis) { m_rotationalAxis = axis; }
    float GetAngularVelocity() const { return m_angularSpeed; }
    void SetAngularVelocity(float speed);
    // The angular velocity vector in world space.
    Vec3 GetAngularMomentum() const { return m_angular; }
    void SetAngularMomentum(const Vec3& angular);

    bool GetIfKinematic() const { return m_kinematic; }
    void SetIfKinematic(bool kinematic) { m_kinematic = kinematic; }
    bool GetIfAllowGravity() const { return m_gravity; }
    void SetIfAllowGravity(bool gravity) { m_gravity = gravity; }

    bool GetPositionLockX() const { return m_xPosLock; }
    bool GetPositionLockY() const { return m_yPosLock; }
    bool GetPositionLockZ() const { return m_zPosLock; }
    void SetPositionLockX(bool lock) { m_xPosLock = lock; }
    void SetPositionLockY(bool lock) { m_yPosLock = lock; }
    void SetPositionLockZ(bool lock) { m_zPosLock = lock; }
    bool GetRotationLockX() const { return m_xRotLock; }
    bool GetRotationLockY() const { return m_yRotLock; }
    bool GetRotationLockZ() const { return m_zRotLock; }
    void SetRotationLockX(bool lock) { m_xRotLock = lock; }
    void SetRotationLockY(bool lock) { m_yRotLock = lock; }
    void SetRotationLockZ(bool lock) { m_zRotLock = lock; }

    float GetRestitution() const { return m_restitution; }
    void SetRestitution(float restitution) { m_restitution = restitution; }
    float GetMass() const { return m_mass; }
    float GetInverseMass() const { return m_inverseMass; }
    // Body space.
    const Mat3x3& GetInertia() const { return m_inertia; }
    // World space, as of the last mass computation or load.
    const Mat3x3& GetWorldInertia() const { return m_worldInertia; }
    // World space, the solver's.
    const Mat3x3& GetInverseInertia() const { return m_inverseInertia; }
    Vec3 GetForceSum() const { return m_forceSum; }
    Vec3 GetImpulseSum() const { return m_impulseSum; }

    // The contact island of the current step, -1 for none.
    int GetIslandID() const { return m_islandId; }
    void SetIslandID(int id) { m_islandId = id; }

private:
    // A placeholder entry or a record that fails to read leaves a freshly added body; on
    // the loader thread its mass waits for PostDeserialize.
    void Load(const json& record, bool onLoaderThread);
    void Read(const json& record);
    void BecomeFresh(bool massLater);
    // Initialize's values but the mass.
    void ResetMotion();
    // The inverse follows: 0 for a mass that is not a positive finite number.
    void SetMass(float mass);
    // An immovable body's velocities, sums and inverse inertia stay 0.
    void HoldStill();
    void ApplyPositionLocks();
    Transform* OwnerTransform();

    Vec3 m_velocity;
    Vec3 m_rotationalAxis;
    float m_angularSpeed = 0;
    bool m_kinematic = false;
    bool m_gravity = false;
    bool m_xPosLock = false;
    bool m_yPosLock = false;
    bool m_zPosLock = false;
    bool m_xRotLock = false;
    bool m_yRotLock = false;
    bool m_zRotLock = false;
    float m_restitution = 0;
    float m_mass = 0;
    float m_inverseMass = 0;
    Mat3x3 m_inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    Mat3x3 m_worldInertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    Mat3x3 m_inverseInertia{0, 0, 0, 0, 0, 0, 0, 0, 0};
    Vec3 m_angular;
    Vec3 m_forceSum;
    Vec3 m_impulseSum;
    int m_islandId = -1;
    // A fresh body made on the loader thread waits for PostDeserialize.
    bool m_massPending = false;
};
}
