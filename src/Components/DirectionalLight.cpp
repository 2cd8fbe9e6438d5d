/*
 * Sets, saves and restores a light's colours and its shadow switch, with loading split into two
 * groups that fall back separately.
 */
#include "Components/DirectionalLight.h"

#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"

namespace OrvaneEngine
{
void DirectionalLight::Initialize()
{
    SetColours(Vec3(0.05f, 0.05f, 0.05f), Vec3(0.4f, 0.4f, 0.4f), Vec3(0.5f, 0.5f, 0.5f));
    m_shadows = false;
}

json DirectionalLight::Serialize() const
{
    json record = json::object();
    WriteColours(record);
    record["Shadows"] = m_shadows;
    return record;
}

void DirectionalLight::Deserialize(const json& record)
{
    ReadGuardedGroup([&] { ReadColours(record); }, [&] { Initialize(); });
    // Read second because the colours' fallback, Initialize, also clears m_shadows.
    ReadGuardedGroup([&] { m_shadows = ReadValue<bool>(record, "Shadows"); }, [&] { m_shadows = false; });
}
}
