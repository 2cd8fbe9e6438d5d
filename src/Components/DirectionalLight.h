#pragma once

#include "Components/Component.h"
#include "Components/LightColours.h"

namespace OrvaneEngine
{
// A coloured light along its owner's third rotation column; with Shadows set it is the
// one the shadow cascades are cast from.
class DirectionalLight : public Component, public LightColours
{
public:
    DirectionalLight() : LightColours(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)) {}

    // Dim ambient, grey diffuse, half specular, no shadows.
    void Initialize() override;
    void Destroy() override {}
    json Serialize() const override;
    // Two groups: the colours (an error gives Initialize's values), then "Shadows".
    void Deserialize(const json& record) override;

    bool GetIfCastShadows() const { return m_shadows; }
    void SetIfCastShadows(bool on) { m_shadows = on; }

private:
    bool m_shadows = false;
};
}
