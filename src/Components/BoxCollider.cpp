/*
 * Keeps a world-space oriented box in step with the owner's transform. The setters store local
 * values and then call Update, which rebuilds the box; a change of the transform itself shows only
 * after another Update. Deserialize instead restores the saved box directly, without needing the
 * transform.
 */
#include "Components/BoxCollider.h"

#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/Graphics/Graphics.h"

namespace OrvaneEngine
{
void BoxCollider::Initialize()
{
    m_offset = Vec3(0, 0, 0);
    m_scale = Vec3(1, 1, 1);
    ResetSettings();
    Update();
}

// OBB scale holds half extents: a size of 3 under a world scale of 2 gives 3. An offset of 1 on
// that axis becomes 2, then is turned by the rotation.
void BoxCollider::Update()
{
    const Transform* transform = OwnerTransform();
    // Without a transform the last box stays.
    if (!transform)
        return;
    const Vec3 scale = transform->GetWorldScale();
    m_obb.rotation = transform->GetRotationMatrix3();
    m_obb.scale = scale.SpecialScale(m_scale) * 0.5f;
    m_obb.position = transform->GetWorldPosition() + m_obb.rotation * m_offset.SpecialScale(scale);
}

void BoxCollider::SetOffset(Vec3 offset)
{
    m_offset = offset;
    Update();
}

void BoxCollider::SetScale(Vec3 scale)
{
    m_scale = scale;
    Update();
}

json BoxCollider::Serialize() const
{
    json record = json::object();
    WriteSettings(record);
    record["offset"] = m_offset;
    record["scale"] = m_scale;
    record["obbPos"] = m_obb.position;
    record["obbScale"] = m_obb.scale;
    record["obbRot"] = m_obb.rotation.GetEuler();
    return record;
}

void BoxCollider::Deserialize(const json& record)
{
    if (HoldsNoSettings(record))
        return Initialize();
    ReadSettings(record);
    m_offset = ReadValue<Vec3>(record, "offset");
    m_scale = ReadValue<Vec3>(record, "scale");
    m_obb.position = ReadValue<Vec3>(record, "obbPos");
    m_obb.scale = ReadValue<Vec3>(record, "obbScale");
    m_obb.rotation = Mat3x3::Rotation(ReadValue<Vec3>(record, "obbRot"));
}

void BoxCollider::DebugDraw(Graphics* graphics, Vec3 colour)
{
    graphics->DrawDebugCube(m_obb.GetEdgePoints(), colour, false, false, false);
}
}
