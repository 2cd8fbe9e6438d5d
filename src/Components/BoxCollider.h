#pragma once

#include "Components/Collider.h"
#include "System/Math/OBB.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class Graphics;

// A box turned with the owner: its full size per axis and its centre offset (in the
// owner's local axes) both scale with the owner's world scale.
class BoxCollider : public Collider
{
public:
    // Offset (0, 0, 0), scale (1, 1, 1), the shared settings reset, then the world box.
    void Initialize() override;
    json Serialize() const override;
    // Reads the settings and the stored world box ("obbRot" as Euler angles in radians),
    // which stays until the next refresh.
    void Deserialize(const json& record) override;

    // The world box from the owner's transform.
    void Update();
    OBB& GetOBB() { return m_obb; }
    const OBB& GetOBB() const { return m_obb; }
    Vec3 GetOffset() const { return m_offset; }
    Vec3 GetScale() const { return m_scale; }
    void SetOffset(Vec3 offset);
    void SetScale(Vec3 scale);
    void DebugDraw(Graphics* graphics, Vec3 colour);

private:
    Vec3 m_offset;
    Vec3 m_scale{1, 1, 1};
    OBB m_obb;
};
}
