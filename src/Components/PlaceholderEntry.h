#pragma once

#include "Core/Json.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
// An entry holding nothing but the keys every pool entry carries ("AttachedID", "ID",
// "Enabled"): what a component added in the engine was saved as before its type had
// settings of its own. It loads as a freshly added component.
inline bool IsPlaceholderEntry(const json& entry)
{
    if (!entry.is_object())
        return false;
    for (const auto& [key, value] : entry.items())
        if (key != "AttachedID" && key != "ID" && key != "Enabled")
            return false;
    return true;
}
}
