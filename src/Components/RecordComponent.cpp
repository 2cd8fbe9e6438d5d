#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
void RecordComponent::Deserialize(const json& record)
{
    m_record = record;
    if (m_record.is_object())
        for (const char* key : {"AttachedID", "ID", "Enabled"})
            m_record.erase(key);
}
}
