#pragma once

#include "Core/Json.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
// Reads of document values that say what they read. A failure throws the document's own
// error (type error, out-of-range error) with the key in front of the library's text, so
// that a nested read names its whole path: "WorldPosition": "x": type must be number.

// Inside a catch block of a json exception: throws it again under key.
[[noreturn]] void RethrowUnder(const char* key);

// The number at key as a float. A number beyond the range of a float, which would load as
// infinity and be saved as null, is refused like a value of the wrong type.
float ReadFloat(const json& object, const char* key);

template <typename T>
T ReadValue(const json& object, const char* key)
{
    const json& value = object.at(key); // a missing key's error names it already
    try
    {
        return value.template get<T>();
    }
    catch (const json::exception&)
    {
        RethrowUnder(key);
    }
}
}
