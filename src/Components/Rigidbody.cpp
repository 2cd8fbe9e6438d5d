/*
 * Moves and turns the owner's Transform from gathered forces, impulses and gravity, and derives
 * mass and inertia from its collider. ApplyForces turns the force and impulse sums into velocity
 * and splits the angular vector into axis and speed; Update then integrates these into position
 * and rotation and refreshes the world inverse inertia. Loading either reads a complete record or
 * falls back to a fresh body, whose mass waits for PostDeserialize when it was read on the loader
 * thread. ApplyForces, ApplyImpulse and Update each hand a body that is not movable to HoldStill.
 */
#include "Components/Rigidbody.h"

#include "Components/BoxCollider.h"
#include "Components/CapsuleCollider.h"
#include "Components/PlaceholderEntry.h"
#include "Components/SphereCollider.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Math/OEMath.h"

#include <cmath>
#include <string>

namespace OrvaneEngine
{
namespace
{
constexpr float kPi = OEMath::kPi;
const Mat3x3 kZero(0, 0, 0, 0, 0, 0, 0, 0, 0);
constexpr const char* kAxes = "xyz";

bool IsFinite(const Mat3x3& m)
{
    for (float e : m.m)
        if (!std::isfinite(e))
            return false;
    return true;
}

// A singular tensor has no inverse: the body then does not turn.
Mat3x3 InverseOrZero(const Mat3x3& m)
{
    const float det = m.GetDeterminant();
    if (det == 0 || !std::isfinite(det))
        return kZero;
    // A determinant that is tiny but not zero passes the test above and can still overflow the
    // division, so the result is checked too.
    const Mat3x3 inverse = m.GetInverseMatrix();
    return IsFinite(inverse) ? inverse : kZero;
}

// Row 0, column 1 gives "Inertiaxy"; both indices must be 0 to 2.
std::string InertiaKey(int row, int column) { return std::string("Inertia") + kAxes[row] + kAxes[column]; }
}

// The mass comes from the collider, so the owner must have its collider before this runs. Locks,
// the kinematic flag and the gathered sums are left as they are.
void Rigidbody::Initialize()
{
    CalculateMass();
    ResetMotion();
    m_massPending = false;
}

void Rigidbody::ResetMotion()
{
    m_rotationalAxis = Vec3(1, 0, 0);
    m_velocity = Vec3(0, 0, 0);
    m_angular = Vec3(0, 0, 0);
    m_angularSpeed = 0;
    m_gravity = true;
    m_restitution = kDefaultRestitution;
}

void Rigidbody::Destroy()
{
    // The pool hands the slot out again without constructing it.
    Rigidbody fresh;
    // The Component part is copied into the fresh body first, so that the whole assignment below
    // resets only what Rigidbody itself adds.
    static_cast<Component&>(fresh) = *this;
    *this = fresh;
}

json Rigidbody::Serialize() const
{
    json record = json::object();
    record["Kinematic"] = m_kinematic;
    record["Gravity"] = m_gravity;
    record["xPosLock"] = m_xPosLock;
    record["yPosLock"] = m_yPosLock;
    record["zPosLock"] = m_zPosLock;
    record["xRotLock"] = m_xRotLock;
    record["yRotLock"] = m_yRotLock;
    record["zRotLock"] = m_zRotLock;
    record["Restitution"] = m_restitution;
    record["Mass"] = m_mass;
    // Written transposed, as files have always had it; the engine's tensors are symmetric.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            record[InertiaKey(column, row)] = m_inertia.m[3 * row + column];
    return record;
}

void Rigidbody::Deserialize(const json& record) { Load(record, false); }

void Rigidbody::DeserializeAsync(const json& record, GFactory* objects) { Load(record, objects != nullptr); }

void Rigidbody::Load(const json& record, bool onLoaderThread)
{
    // Saved before bodies had settings of their own: a freshly added body, whose colliders
    // were loaded before it.
    if (IsPlaceholderEntry(record))
        return BecomeFresh(onLoaderThread);
    try
    {
        Read(record);
    }
    catch (const json::exception&)
    {
        // The loader reports the entry; the body it leaves is a freshly added one.
        BecomeFresh(onLoaderThread);
        // Rethrown only after the reset, so the caller gets the original error and never a
        // half-read body.
        throw;
    }
}

void Rigidbody::Read(const json& record)
{
    m_kinematic = ReadValue<bool>(record, "Kinematic");
    m_gravity = ReadValue<bool>(record, "Gravity");
    m_xPosLock = ReadValue<bool>(record, "xPosLock");
    m_yPosLock = ReadValue<bool>(record, "yPosLock");
    m_zPosLock = ReadValue<bool>(record, "zPosLock");
    // A fault in this group does not reject the record. With "yRotLock" missing, xRotLock has its
    // new value, yRotLock and zRotLock keep the old ones, and restitution gets its default.
    ReadGuardedGroup(
        [&] {
            m_xRotLock = ReadValue<bool>(record, "xRotLock");
            m_yRotLock = ReadValue<bool>(record, "yRotLock");
            m_zRotLock = ReadValue<bool>(record, "zRotLock");
            m_restitution = ReadFloat(record, "Restitution");
        },
        // The locks read before the fault keep their values.
        [&] { m_restitution = kDefaultRestitution; });
    const float mass = ReadFloat(record, "Mass");
    Mat3x3 inertia;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            inertia.m[3 * row + column] = ReadFloat(record, InertiaKey(row, column).c_str());
    // Mass and tensor are applied only once every key has been read. SetMass comes before the
    // IsMovable test below, so the test sees the new mass.
    SetMass(mass);
    m_velocity = Vec3(0, 0, 0);
    m_inertia = inertia;
    m_worldInertia = inertia;
    m_inverseInertia = IsMovable() ? InverseOrZero(inertia) : kZero;
}

void Rigidbody::BecomeFresh(bool massLater)
{
    // Clears whatever Read had stored before it failed; Initialize alone would leave the locks and
    // the kinematic flag set.
    Destroy();
    if (!massLater)
        return Initialize();
    // The owner's transform resolves its parent in the pools in use, which the loader
    // thread is not filling: the mass waits until the level is swapped in.
    ResetMotion();
    m_massPending = true;
}

void Rigidbody::PostDeserialize()
{
    // Only a body made fresh on the loader thread is pending; one read from a full record keeps
    // its saved mass and tensor.
    if (m_massPending)
        CalculateMass();
    m_massPending = false;
}

void Rigidbody::ApplyForces(float h)
{
    if (!IsMovable())
        return HoldStill();
    if (m_forceSum.LengthSqr() > 0)
    {
        // Force acts over the step: a force of 4 on mass 2 for h = 0.5 adds 4 * 0.5 * 0.5 = 1 to
        // the velocity. The sum is then cleared, so a lasting force must be added again for each
        // step.
        m_velocity += m_forceSum * m_inverseMass * h;
        m_forceSum = Vec3(0, 0, 0);
    }
    ApplyImpulse();
    if (m_angular != Vec3(0, 0, 0))
    {
        if (m_xRotLock)
            m_angular.x = 0;
        if (m_yRotLock)
            m_angular.y = 0;
        if (m_zRotLock)
            m_angular.z = 0;
        m_angularSpeed = m_angular.Length();
        // The locks may just have zeroed the whole vector; dividing by its length would then give
        // NaN.
        m_rotationalAxis = m_angularSpeed == 0 ? m_angular : m_angular / m_angularSpeed;
    }
    else
    {
        m_angularSpeed = 0;
        m_rotationalAxis = Vec3(0, 0, 0);
    }
    // Runs last, so neither the force nor the impulse leaves velocity on a locked axis.
    ApplyPositionLocks();
}

void Rigidbody::ApplyImpulse()
{
    if (!IsMovable())
        return HoldStill();
    // An impulse is not scaled by the step: 4 on mass 2 adds 2 at once. Position locks are not
    // applied here, so a caller using this alone relies on the next ApplyForces or Update for
    // them.
    m_velocity += m_impulseSum * m_inverseMass;
    m_impulseSum = Vec3(0, 0, 0);
}

void Rigidbody::Update(const Vec3& gravity, float h)
{
    if (!IsMovable())
        return HoldStill();
    if (m_gravity)
        m_velocity += gravity * h;
    // After gravity and before the move, so a body locked in y gains no fall speed and does not
    // drift.
    ApplyPositionLocks();

    Transform* transform = OwnerTransform();
    if (!transform)
        return;
    // Uses the velocity just updated: from rest, gravity -10 and h = 0.1 give velocity -1 and a
    // move of -0.1 in this same step.
    transform->SetWorldPosition(transform->GetWorldPosition() + m_velocity * h);

    const Mat3x3 rotation = transform->GetRotationMatrix3();
    // The local inverse carried into world space; for a rotation the transpose is the inverse. It
    // must stay above the early return below, since a body that is not spinning still needs its
    // inverse tensor, which HoldStill may have zeroed.
    m_inverseInertia = rotation * InverseOrZero(m_inertia) * rotation.Transpose();

    if (std::abs(m_angularSpeed) <= 0.001f)
        return;
    // Multiplying on the left turns about an axis given in world space. The angle is in radians:
    // speed 2 over h = 0.5 turns by 1.
    Mat3x3 turned = Mat3x3::Rotation(m_angularSpeed * h, m_rotationalAxis) * rotation;
    // The new world rotation in the parent's space.
    if (Transform* parent = transform->GetParent())
        turned = parent->GetRotationMatrix3().Transpose() * turned;
    const Vec3 euler = turned.GetEuler();
    // The transform takes degrees, the matrix gives radians.
    transform->SetLocalRotation(euler * (180.0f / kPi));
}

void Rigidbody::CalculateMass()
{
    // Without an owner or a known collider the tensor stays identity and the mass keeps its
    // earlier value.
    m_inertia.SetIdentity();
    const GameObject* owner = GetOwner();
    if (!owner)
        return;

    float mass = 0;
    // The first collider found decides, in the order sphere, box, capsule; density is 1, so a
    // sphere of radius 1 has mass 4.19 and moment 0.4 * 4.19 = 1.68.
    if (const SphereCollider* sphere = owner->GetComponent<SphereCollider>())
    {
        const float r = sphere->GetSphere().radius;
        mass = 1.3333334f * kPi * r * r * r;
        const float i = 0.4f * mass * r * r;
        m_inertia = Mat3x3(i, 0, 0, 0, i, 0, 0, 0, i);
    }
    else if (const BoxCollider* box = owner->GetComponent<BoxCollider>())
    {
        const Vec3 e = box->GetOBB().scale;
        mass = 8 * e.x * e.y * e.z;
        // A solid block: m/12 of the squared side lengths, which is m/3 of the half extents'.
        // A quarter of that let every box turn four times too easily; stacks fell.
        const float k = mass / 3;
        // Half extents (1, 2, 3) give mass 48 and k = 16, so the diagonal is 16 * 13 = 208, 16 *
        // 10 = 160 and 16 * 5 = 80.
        m_inertia = Mat3x3(k * (e.y * e.y + e.z * e.z), 0, 0, 0, k * (e.x * e.x + e.z * e.z), 0, 0, 0,
                           k * (e.x * e.x + e.y * e.y));
    }
    else if (const CapsuleCollider* capsule = owner->GetComponent<CapsuleCollider>())
    {
        const float r = capsule->GetCapsule().radius;
        const float d = capsule->GetCapsule().halfLength;
        const float hemispheres = 4.1887903f * r * r * r;
        const float cylinder = kPi * r * r * d;
        mass = hemispheres + cylinder;
        const float side = hemispheres * (0.4f * r * r + 0.5f * d * d + 0.375f * d * r) +
                           cylinder * (d * d / 12 + 4 * r * r);
        const float axial = 0.4f * hemispheres * r * r + 0.5f * cylinder * r * r;
        // The axial moment sits in the y slot: the capsule's length runs along local y.
        m_inertia = Mat3x3(side, 0, 0, 0, axial, 0, 0, 0, side);
    }
    else
        return;

    SetMass(mass);
    const Transform* transform = owner->GetComponent<Transform>();
    const Mat3x3 rotation = transform ? transform->GetRotationMatrix3() : Mat3x3();
    m_worldInertia = rotation * m_inertia * rotation.Transpose();
    m_inverseInertia = IsMovable() ? InverseOrZero(m_worldInertia) : kZero;
}

void Rigidbody::SetVelocity(const Vec3& velocity) { m_velocity = velocity; }
void Rigidbody::SetAngularVelocity(float speed) { m_angularSpeed = speed; }
void Rigidbody::SetAngularMomentum(const Vec3& angular) { m_angular = angular; }

// The mass is stored as given, so Serialize writes back even a value that makes the body
// immovable. The inertia tensor is not rescaled; callers set it themselves.
void Rigidbody::SetMass(float mass)
{
    m_mass = mass;
    // Zero, negative or not finite: an immovable body rather than an infinite or negative
    // inverse.
    m_inverseMass = mass > 0 && std::isfinite(mass) ? 1 / mass : 0;
    // A positive mass can be so small that its inverse overflows: 1 / 1e-39 is beyond a float's
    // range.
    if (!std::isfinite(m_inverseMass))
        m_inverseMass = 0;
}

// The sums are dropped as well, so forces gathered while the body is held do not burst out once it
// can move again.
void Rigidbody::HoldStill()
{
    m_velocity = Vec3(0, 0, 0);
    m_angular = Vec3(0, 0, 0);
    m_angularSpeed = 0;
    m_forceSum = Vec3(0, 0, 0);
    m_impulseSum = Vec3(0, 0, 0);
    m_inverseInertia = kZero;
}

void Rigidbody::ApplyPositionLocks()
{
    if (m_xPosLock)
        m_velocity.x = 0;
    if (m_yPosLock)
        m_velocity.y = 0;
    if (m_zPosLock)
        m_velocity.z = 0;
}

Transform* Rigidbody::OwnerTransform()
{
    GameObject* owner = GetOwner();
    return owner ? owner->GetComponent<Transform>() : nullptr;
}
}
