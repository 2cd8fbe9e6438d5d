#pragma once

#include "Core/Json.h"

#include <string>

namespace OrvaneEngine
{
enum class JsonReadResult
{
    Ok,
    Missing, // the file could not be opened
    Invalid  // it was opened but is not one JSON document
};

// Reads the whole document at an engine path. On failure the document is untouched and
// error holds a one-line reason.
JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error);

// Writes with the engine's indent (or another, kJsonCompact for none) into a temporary file
// beside path, then renames it over path, so that a crash while writing leaves the old file
// whole. False, with nothing changed, when the file could not be written. A document the
// JSON library cannot write (a string that is not UTF-8) throws before any file is touched.
bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd, int indent = kJsonIndent);
}
