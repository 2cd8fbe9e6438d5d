#pragma once

#include <nlohmann/json_fwd.hpp>

namespace OrvaneEngine
{
// The one document type of every engine file; objects keep their keys sorted.
using json = nlohmann::json;

// Every engine file is written with this indent.
inline constexpr int kJsonIndent = 4;
// The compact form: no indentation, no line breaks.
inline constexpr int kJsonCompact = -1;
// Every walk of a document (copy, dump, comparison) recurses once per level of nesting,
// so documents nested deeper than this many arrays and objects are refused before anything
// walks them. No engine file comes near it; archetype trees stop far below it.
inline constexpr unsigned kMaxJsonDepth = 512;
}
