#pragma once

#include "Components/Collider.h"
#include "System/Math/Capsule.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class Graphics;

// A capsule along the owner's local up axis. Radius and half length grow with the owner's
// largest world scale; the offset is per world axis, scaled by the world scale, not turned.
class CapsuleCollider : public Collider
{
public:
    CapsuleCollider() : m_capsule(0, Vec3(0, 0, 0), Vec3(0, 1, 0)) {}

    // Offset (0, 0, 0), height 1, radius 1, the shared settings reset, then the world capsule.
    void Initialize() override;
    json Serialize() const override;
    // Reads the settings and the stored world capsule, which stays until the next refresh.
    void Deserialize(const json& record) override;

    // The world capsule from the owner's transform.
    void Update();
    Capsule& GetCapsule() { return m_capsule; }
    const Capsule& GetCapsule() const { return m_capsule; }
    void SetOffset(Vec3 offset);
    void SetRadius(float radius);
    // The half length of the core segment before scaling.
    void SetHeight(float height);
    void DebugDraw(Graphics* graphics, Vec3 colour);

private:
    Vec3 m_offset;
    float m_radius = 1;
    float m_height = 1;
    Capsule m_capsule;
};
}
