#pragma once

#include "Components/Collider.h"
#include "System/Math/Sphere.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
class Graphics;

// A sphere around the owner's world position: the radius grows with the owner's largest
// world scale; the offset is in world units, neither turned nor scaled.
class SphereCollider : public Collider
{
public:
    // Offset (0, 0, 0), radius 1, the shared settings reset, then the world sphere.
    void Initialize() override;
    json Serialize() const override;
    // Reads the settings and the stored world sphere, which stays until the next refresh.
    void Deserialize(const json& record) override;

    // The world sphere from the owner's transform.
    void Update();
    Sphere& GetSphere() { return m_sphere; }
    const Sphere& GetSphere() const { return m_sphere; }
    float GetRadius() const { return m_radius; }
    Vec3 GetOffset() const { return m_offset; }
    void SetOffset(Vec3 offset);
    void SetRadius(float radius);
    void DebugDraw(Graphics* graphics, Vec3 colour);

private:
    float m_radius = 1;
    Vec3 m_offset;
    Sphere m_sphere;
};
}
