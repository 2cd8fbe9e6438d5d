#pragma once

#include "Components/LightColours.h"
#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
// A coloured light along its owner's third rotation column; with Shadows set it is the
// one the shadow cascades are cast from. Its persistence comes with the render
// components; meanwhile it keeps the record it was read from.
class DirectionalLight : public RecordComponent, public LightColours
{
public:
    DirectionalLight() : LightColours(Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)) {}

    // Dim ambient, grey diffuse, half specular, no shadows.
    void Initialize() override
    {
        RecordComponent::Initialize();
        SetColours(Vec3(0.05f, 0.05f, 0.05f), Vec3(0.4f, 0.4f, 0.4f), Vec3(0.5f, 0.5f, 0.5f));
        m_shadows = false;
    }

    bool GetIfCastShadows() const { return m_shadows; }
    void SetIfCastShadows(bool on) { m_shadows = on; }

private:
    bool m_shadows = false;
};
}
