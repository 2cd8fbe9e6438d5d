/*
 * Prefixes JSON read errors with the key: nested reads rethrow through RethrowUnder from the
 * innermost key outwards, and ReadFloat words its own range error alike.
 */
#include "Core/JsonRead.h"

#include <cmath>
#include <limits>
#include <string>

namespace OrvaneEngine
{
namespace
{
// The library's text without its "[json.exception.<kind>.<id>] " prefix, under key.
std::string Under(const char* key, const json::exception& e)
{
    const std::string text = e.what();
    // create() adds a fresh prefix, so without this cut every nesting level would leave another
    // one mid-text.
    const auto end = text.find("] ");
    return "\"" + std::string(key) + "\": " + (end == std::string::npos ? text : text.substr(end + 2));
}
}

void RethrowUnder(const char* key)
{
    try
    {
        // Recovers the exception being handled; kinds without a handler below pass through
        // unchanged.
        throw;
    }
    catch (const json::type_error& e)
    {
        throw json::type_error::create(e.id, Under(key, e), nullptr);
    }
    catch (const json::out_of_range& e)
    {
        throw json::out_of_range::create(e.id, Under(key, e), nullptr);
    }
}

float ReadFloat(const json& object, const char* key)
{
    const json& value = object.at(key);
    // Whole numbers and booleans always fit; the library reads them, or refuses the rest.
    if (!value.is_number_float())
        return ReadValue<float>(object, key);
    const double number = value.get<double>();
    // Tested as a double before narrowing: 1e39 is refused, 1e38 passes. The negated form refuses
    // NaN too.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max()))
        throw json::type_error::create(
            302, "\"" + std::string(key) + "\": " + value.dump() + " is out of the range of a float", nullptr);
    return static_cast<float>(number);
}
}
