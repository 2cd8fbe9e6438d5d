#pragma once

#include "Components/LightColours.h"
#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
// A coloured light at its owner's position whose reach follows the owner's x scale. Its
// persistence comes with the render components; meanwhile it keeps the record it was
// read from.
class PointLight : public RecordComponent, public LightColours
{
public:
    // A pool slot starts with a black ambient; Initialize makes every colour white.
    PointLight() : LightColours(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(1, 1, 1)) {}

    void Initialize() override
    {
        RecordComponent::Initialize();
        SetColours(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1));
        m_intensity = 1;
    }

    float GetLightIntensity() const { return m_intensity; }
    void SetLightIntensity(float i) { m_intensity = i; }

private:
    float m_intensity = 1;
};
}
