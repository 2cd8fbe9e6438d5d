/*
 * Fills, saves and draws a light whose intensity sits here and whose colours sit in the
 * LightColours base. Initialize doubles as the fallback for a failed load, so a record never
 * leaves a half-read light.
 */
#include "Components/PointLight.h"

#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Graphics.h"

namespace OrvaneEngine
{
void PointLight::Initialize()
{
    SetColours(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1));
    m_intensity = 1;
}

json PointLight::Serialize() const
{
    json record = json::object();
    record["Intensity"] = m_intensity;
    WriteColours(record);
    return record;
}

void PointLight::Deserialize(const json& record)
{
    // Each value is stored as it is read; an error later in the group undoes them all.
    ReadGuardedGroup(
        [&] {
            ReadColours(record);
            m_intensity = ReadFloat(record, "Intensity");
        },
        [&] { Initialize(); });
}

// Looked up on each call, so a rescaled owner takes effect at once; the x scale is returned as it
// is, sign included.
float PointLight::GetRadius() const
{
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    return transform ? transform->GetWorldScale().x : 1.0f;
}

void PointLight::DebugDraw(Graphics* graphics)
{
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    // Without a Transform there is no centre to draw at, so GetRadius's fallback of 1 is not
    // reached from here.
    if (!graphics || !transform)
        return;
    graphics->Draw3DCircle(transform->GetWorldPosition(), GetRadius(), 12, Vec3(1, 1, 1), 360, false);
}
}
