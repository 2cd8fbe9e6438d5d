#pragma once

#include "Core/Json.h"
#include "Core/OEException.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace OrvaneEngine
{
enum class JsonReadResult
{
    Ok,
    Missing,    // nothing at the path
    Unreadable, // a folder, or a file that could not be read
    Invalid     // it was read but is not one JSON document
};

// Parses text as one JSON document. Refused, with error holding a one-line reason that
// repeats no byte of the text beyond a short token: text that is not JSON (a number beyond
// the range of a double among it), not valid UTF-8 or holding a NUL byte (both "at byte
// N", counted from 0), and a document nested deeper than kMaxJsonDepth. On failure the
// document is untouched.
bool ParseJson(std::string_view text, json& document, std::string& error);

// Reads the whole document at an engine path through ParseJson. On failure the document
// is untouched and error holds a one-line reason that names the path. Never throws for what
// is on disk.
JsonReadResult ReadJsonFile(const std::string& path, json& document, std::string& error);

// The document at an engine path through ReadJsonFile, for the loaders of named files: a
// missing file throws OEException NOT_FOUND "<path> Not Found", one that cannot be read or is
// not one document throws Unreadable with the reason.
template <typename Unreadable>
json ReadJsonDocument(const std::string& path)
{
    json document;
    std::string error;
    switch (ReadJsonFile(path, document, error))
    {
    case JsonReadResult::Missing:
        throw OEException(OEException::NOT_FOUND, path + " Not Found");
    case JsonReadResult::Unreadable:
    case JsonReadResult::Invalid:
        throw Unreadable(error);
    case JsonReadResult::Ok:
        break;
    }
    return document;
}

// The document as the engine writes it: the engine's indent (or another, kJsonCompact for
// none) and an optional line end. Text that is not UTF-8 is written with the replacement
// character, with one line per entry naming it (prefixed by where); nothing throws.
std::string DumpJson(const json& document, bool lineEnd, const std::string& where, int indent = kJsonIndent);

// Writes the document in place of the file at an engine path, so that a crash while writing
// leaves the old file whole (PlatformFile::ReplaceFile: links followed, permission bits
// kept, read-only files left alone). False, with nothing changed and the reason in error
// when one is given, when the file could not be written.
bool WriteJsonFile(const std::string& path, const json& document, bool lineEnd, std::string* error = nullptr,
                   int indent = kJsonIndent);
}
