#pragma once

#include "Core/Json.h"

#include <string>
#include <string_view>

namespace OrvaneEngine
{
enum class JsonReadResult
{
    Ok,
    Missing, // the file could not be opened
    Invalid  // it was opened but is not one JSON document
};

// Every walk of a document (copy, dump, comparison) recurses once per level of nesting,
// so documents nested deeper than this are refused before anything walks them. No engine
// file comes near it; archetype trees stop far below it.
inline constexpr unsigned kMaxJsonDepth = 512;

// Parses text as one JSON document. Refused, with error holding a one-line reason that
// repeats no byte of the text beyond a short token: text that is not JSON (a number beyond
// the range of a double among it), not valid UTF-8 or holding a NUL byte (both "at byte
// N", counted from 0), and a document nested deeper than kMaxJsonDepth. On failure the
// document is untouched.
bool ParseJson(std::string_view text, json& document, std::string& error);

// Reads the whole document at an engine path through ParseJson. On failure the document
// is untouched and error holds the path and the reason on one line.
JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error);

// Writes with the engine's indent into a temporary file beside path, then renames it over
// path, so that a crash while writing leaves the old file whole. False, with nothing
// changed, when the file could not be written.
bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd);
}
