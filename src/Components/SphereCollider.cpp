/*
 * Keeps a world-space sphere in step with the owner's transform. Update derives it from the offset
 * and radius, and Initialize and the two setters call Update after changing them. Deserialize
 * takes the stored sphere instead, without looking at the transform.
 */
#include "Components/SphereCollider.h"

#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/Graphics/Graphics.h"

#include <algorithm>

namespace OrvaneEngine
{
void SphereCollider::Initialize()
{
    m_offset = Vec3(0, 0, 0);
    m_radius = 1;
    ResetSettings();
    Update();
}

void SphereCollider::Update()
{
    const Transform* transform = OwnerTransform();
    // Without a transform the last sphere stays as it was.
    if (!transform)
        return;
    const Vec3 scale = transform->GetWorldScale();
    // Radius 2 under a world scale of (1, 3, 2) gives 6.
    m_sphere.radius = m_radius * std::max({scale.x, scale.y, scale.z});
    m_sphere.center = transform->GetWorldPosition() + m_offset;
}

void SphereCollider::SetOffset(Vec3 offset)
{
    m_offset = offset;
    Update();
}

void SphereCollider::SetRadius(float radius)
{
    m_radius = radius;
    Update();
}

json SphereCollider::Serialize() const
{
    json record = json::object();
    WriteSettings(record);
    record["offset"] = m_offset;
    record["radius"] = m_radius;
    record["spherePos"] = m_sphere.center;
    record["sphereRadius"] = m_sphere.radius;
    return record;
}

void SphereCollider::Deserialize(const json& record)
{
    // A record without settings gives the same state as a new collider.
    if (HoldsNoSettings(record))
        return Initialize();
    ReadSettings(record);
    m_offset = ReadValue<Vec3>(record, "offset");
    m_radius = ReadFloat(record, "radius");
    m_sphere.center = ReadValue<Vec3>(record, "spherePos");
    m_sphere.radius = ReadFloat(record, "sphereRadius");
}

void SphereCollider::DebugDraw(Graphics* graphics, Vec3 colour)
{
    graphics->Draw3DCircle(m_sphere.center, m_sphere.radius, 12, colour, 360, false);
}
}
