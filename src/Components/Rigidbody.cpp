#include "Components/Rigidbody.h"

#include "Core/SettingsEntry.h"

namespace OrvaneEngine
{
void Rigidbody::Initialize()
{
    RecordComponent::Initialize();
    m_restitution = kDefaultRestitution;
}

void Rigidbody::Deserialize(const json& record)
{
    RecordComponent::Deserialize(record);
    const auto found = record.find("Restitution");
    const std::optional<float> value = found == record.end() ? std::nullopt : SettingsEntry::Float(*found);
    m_restitution = value.value_or(kDefaultRestitution);
}
}
