/*
 * Copies an entry and erases the pool's keys; a non-object, on which erase by key would throw,
 * passes unchanged.
 */
#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
json RecordComponent::OwnFields(const json& record)
{
    json own = record;
    if (own.is_object())
        for (const char* key : {"AttachedID", "ID", "Enabled"})
            own.erase(key);
    return own;
}
}
