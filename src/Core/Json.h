#pragma once

#include <nlohmann/json_fwd.hpp>

namespace OrvaneEngine
{
// The one document type of every engine file; objects keep their keys sorted.
using json = nlohmann::json;

// Every engine file is written with this indent.
inline constexpr int kJsonIndent = 4;
}
