#pragma once

#include "Components/Component.h"
#include "Components/LightColours.h"

namespace OrvaneEngine
{
class Graphics;

// A coloured light at its owner's position whose reach follows the owner's x scale.
class PointLight : public Component, public LightColours
{
public:
    // A pool slot starts with a black ambient; Initialize makes every colour white.
    PointLight() : LightColours(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(1, 1, 1)) {}

    void Initialize() override;
    void Destroy() override {}
    json Serialize() const override;
    // One group: any key missing or mistyped gives the light Initialize's values.
    void Deserialize(const json& record) override;

    float GetLightIntensity() const { return m_intensity; }
    void SetLightIntensity(float i) { m_intensity = i; }
    // The owner's world x scale; 1 without a Transform.
    float GetRadius() const;
    // A white circle of the radius around the owner, for the editor.
    void DebugDraw(Graphics* graphics);

private:
    float m_intensity = 1;
};
}
