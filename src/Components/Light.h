/*
 * Holds an ambient, a diffuse and a specular colour, each white until the constructor or a setter
 * replaces it. Values are copied in and out unclamped, so changing a returned colour leaves the
 * light as it was.
 */
#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// Three light colours on their own, as the shared library hands them out.
class Light
{
public:
    Light() = default;
    Light(const Vec3& ambient, const Vec3& diffuse, const Vec3& specular)
        : m_ambient(ambient), m_diffuse(diffuse), m_specular(specular)
    {
    }

    void SetLightAmbient(const Vec3& c) { m_ambient = c; }
    void SetLightDiffuse(const Vec3& c) { m_diffuse = c; }
    void SetLightSpecular(const Vec3& c) { m_specular = c; }
    Vec3 GetLightAmbient() const { return m_ambient; }
    Vec3 GetLightDiffuse() const { return m_diffuse; }
    Vec3 GetLightSpecular() const { return m_specular; }

private:
    Vec3 m_ambient{1, 1, 1};
    Vec3 m_diffuse{1, 1, 1};
    Vec3 m_specular{1, 1, 1};
};
}
