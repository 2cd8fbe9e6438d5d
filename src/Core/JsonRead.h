#pragma once

#include "Core/Json.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <limits>
#include <string>
#include <utility>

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
// The same for a value itself: numbers and booleans.
float ReadFloat(const json& value);

// The library converts numbers to a narrower integer without a check, which wraps or is
// undefined; a value the type cannot hold is refused like a value of the wrong type.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T ReadInteger(const json& value)
{
    bool fits = true;
    if (value.is_number_unsigned())
        fits = std::in_range<T>(value.get<json::number_unsigned_t>());
    else if (value.is_number_integer())
        fits = std::in_range<T>(value.get<json::number_integer_t>());
    else if (value.is_number_float())
    {
        const double number = value.get<double>(); // truncated below, as the library does
        fits = number > double(std::numeric_limits<T>::min()) - 1.0 && number < double(std::numeric_limits<T>::max()) + 1.0;
    }
    if (!fits)
        throw json::type_error::create(302, value.dump() + " is out of the range of the integer", nullptr);
    return value.get<T>();
}

template <typename T>
T ReadValue(const json& object, const char* key)
{
    const json& value = object.at(key); // a missing key's error names it already
    try
    {
        if constexpr (std::integral<T> && !std::same_as<T, bool>)
            return ReadInteger<T>(value);
        else
            return value.template get<T>();
    }
    catch (const json::exception&)
    {
        RethrowUnder(key);
    }
}
}
