#include "Components/Rigidbody.h"

namespace OrvaneEngine
{
void Rigidbody::Initialize() { m_restitution = kDefaultRestitution; }
void Rigidbody::Destroy() {}
json Rigidbody::Serialize() const { return json::object(); }
void Rigidbody::Deserialize(const json&) {}
void Rigidbody::DeserializeAsync(const json& record, GFactory*) { Deserialize(record); }
void Rigidbody::PostDeserialize() {}
void Rigidbody::ApplyForces(float) {}
void Rigidbody::ApplyImpulse() {}
void Rigidbody::Update(const Vec3&, float) {}
void Rigidbody::CalculateMass() {}
void Rigidbody::SetVelocity(const Vec3& velocity) { m_velocity = velocity; }
void Rigidbody::SetAngularVelocity(float speed) { m_angularSpeed = speed; }
void Rigidbody::SetAngularMomentum(const Vec3& angular) { m_angular = angular; }
}
namespace OrvaneEngine
{
void Rigidbody::SetMass(float mass) { m_mass = mass; }
void Rigidbody::HoldStill() {}
void Rigidbody::ApplyPositionLocks() {}
Transform* Rigidbody::OwnerTransform() { return nullptr; }
}
