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
// No engine document nests deeper than this many arrays and objects; deeper ones are
// refused before anything walks them recursively.
inline constexpr unsigned kMaxDocumentDepth = 256;
}
