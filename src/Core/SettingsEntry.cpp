/*
 * Checks one JSON value at a time and gives an empty optional when it does not fit, with no
 * clamping or rounding. The readers report nothing themselves; Drop is the separate step that
 * prints the line and raises the counter DroppedCount reads.
 */
#include "Core/SettingsEntry.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

namespace OrvaneEngine::SettingsEntry
{
namespace
{
std::atomic<unsigned> g_dropped{0};
}

std::optional<float> Float(const json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double v = value.get<double>();
    // Tested while still a double, because a value outside the float range cannot be narrowed
    // meaningfully: 1e39 is finite here but too large for a float.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

std::optional<unsigned> Unsigned(const json& value)
{
    constexpr auto kMax = std::numeric_limits<unsigned>::max();
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        return v <= kMax ? std::optional<unsigned>(static_cast<unsigned>(v)) : std::nullopt;
    }
    if (value.is_number_integer())
    {
        // Signed storage can hold a negative, so both ends of the range are tested before the
        // cast.
        const auto v = value.get<std::int64_t>();
        return v >= 0 && v <= kMax ? std::optional<unsigned>(static_cast<unsigned>(v)) : std::nullopt;
    }
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        // A float is accepted only when nothing is lost: 3.0 gives 3, while 3.5 and -1.0 give
        // nothing.
        return std::isfinite(v) && v >= 0 && v <= kMax && v == std::floor(v)
                   ? std::optional<unsigned>(static_cast<unsigned>(v))
                   : std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> Bool(const json& value)
{
    return value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
}

void Drop(const std::string& entry, const std::string& why)
{
    g_dropped.fetch_add(1);
    std::cout << "Settings : " << entry << " dropped: " << why << std::endl;
}

unsigned DroppedCount() { return g_dropped.load(); }

std::string Quoted(const std::string& key) { return "\"" + key + "\""; }

// Invalid UTF-8 is replaced, since the default handler would throw on it.
std::string Shown(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }
}
