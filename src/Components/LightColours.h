#pragma once

#include "Core/Json.h"
#include "System/Math/Vec3.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
// The three colours both light components carry, in the same order, with the accessors
// scripts bind to both.
class LightColours
{
public:
    LightColours(const Vec3& ambient, const Vec3& diffuse, const Vec3& specular)
        : m_ambient(ambient), m_diffuse(diffuse), m_specular(specular)
    {
    }

    Vec3 GetAmbient() const { return m_ambient; }
    void SetAmbient(const Vec3& c) { m_ambient = c; }
    Vec3 GetDiffuse() const { return m_diffuse; }
    void SetDiffuse(const Vec3& c) { m_diffuse = c; }
    Vec3 GetSpecular() const { return m_specular; }
    void SetSpecular(const Vec3& c) { m_specular = c; }

protected:
    // "Ambient", "Diffuse" and "Specular", each stored as it is read; a missing or
    // mistyped one throws the document's error with those before it kept.
    void ReadColours(const json& record);
    void WriteColours(json& record) const;
    void SetColours(const Vec3& ambient, const Vec3& diffuse, const Vec3& specular)
    {
        m_ambient = ambient;
        m_diffuse = diffuse;
        m_specular = specular;
    }

private:
    Vec3 m_ambient;
    Vec3 m_diffuse;
    Vec3 m_specular;
};
}
