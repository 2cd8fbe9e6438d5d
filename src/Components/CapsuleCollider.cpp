/*
 * Derives a world-space capsule from local settings and the owner's transform. The setters store
 * an unscaled offset, radius or height and then call Update, which works the capsule out again
 * from all of them. Nothing here watches the transform, so Update has to run again after the owner
 * moves. Saving writes both the local settings and the derived capsule.
 */
#include "Components/CapsuleCollider.h"

#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/Graphics/Graphics.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
void CapsuleCollider::Initialize()
{
    m_offset = Vec3(0, 0, 0);
    m_height = 1;
    m_radius = 1;
    ResetSettings();
    Update();
}

void CapsuleCollider::Update()
{
    const Transform* transform = OwnerTransform();
    // Without a transform the last world capsule stands.
    if (!transform)
        return;
    const Vec3 scale = transform->GetWorldScale();
    // One factor serves radius and half length, so uneven scaling still gives a capsule: scale (2,
    // 1, 3) with radius 1 and height 1 gives 3 for both.
    const float grow = std::fabs(std::max({scale.x, scale.y, scale.z}));
    m_capsule.radius = m_radius * grow;
    m_capsule.halfLength = m_height * grow;
    m_capsule.center = transform->GetWorldPosition() + m_offset.SpecialScale(scale);
    m_capsule.axis = transform->GetRotationMatrix3().GetCol3(1);
}

void CapsuleCollider::SetOffset(Vec3 offset)
{
    m_offset = offset;
    Update();
}

void CapsuleCollider::SetRadius(float radius)
{
    m_radius = radius;
    Update();
}

void CapsuleCollider::SetHeight(float height)
{
    m_height = height;
    Update();
}

json CapsuleCollider::Serialize() const
{
    json record = json::object();
    WriteSettings(record);
    record["offset"] = m_offset;
    record["height"] = m_height;
    record["radius"] = m_radius;
    record["capsulePos"] = m_capsule.center;
    record["capsuleUp"] = m_capsule.axis;
    record["capsuleHeight"] = m_capsule.halfLength;
    record["capsuleRadius"] = m_capsule.radius;
    return record;
}

void CapsuleCollider::Deserialize(const json& record)
{
    if (HoldsNoSettings(record))
        return Initialize();
    ReadSettings(record);
    m_offset = ReadValue<Vec3>(record, "offset");
    m_height = ReadFloat(record, "height");
    m_radius = ReadFloat(record, "radius");
    m_capsule.center = ReadValue<Vec3>(record, "capsulePos");
    m_capsule.axis = ReadValue<Vec3>(record, "capsuleUp");
    m_capsule.halfLength = ReadFloat(record, "capsuleHeight");
    m_capsule.radius = ReadFloat(record, "capsuleRadius");
}

void CapsuleCollider::DebugDraw(Graphics* graphics, Vec3 colour)
{
    // From the centre to one end of the core segment; the circles sit at plus and minus this.
    const Vec3 reach = m_capsule.axis * m_capsule.halfLength;
    graphics->Draw3DCircle(m_capsule.center + reach, m_capsule.radius, 12, colour, 360, false);
    graphics->Draw3DCircle(m_capsule.center - reach, m_capsule.radius, 12, colour, 360, false);
}
}
