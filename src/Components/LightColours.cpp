/*
 * Moves the three colours between the members and a JSON record under the same keys, so
 * ReadColours can load what WriteColours stored.
 */
#include "Components/LightColours.h"

#include "Core/JsonRead.h"

namespace OrvaneEngine
{
void LightColours::ReadColours(const json& record)
{
    m_ambient = ReadValue<Vec3>(record, "Ambient");
    m_diffuse = ReadValue<Vec3>(record, "Diffuse");
    m_specular = ReadValue<Vec3>(record, "Specular");
}

void LightColours::WriteColours(json& record) const
{
    record["Ambient"] = m_ambient;
    record["Diffuse"] = m_diffuse;
    record["Specular"] = m_specular;
}
}
