#pragma once

#include <string>

// Whole-file reads and replacing writes at engine paths (backslashes), so the engine's file
// formats never meet the operating system's file calls themselves.
namespace OrvaneEngine::PlatformFile
{
enum class ReadResult
{
    Ok,
    Missing,   // nothing at the path
    Folder,    // the path names a folder
    Unreadable // there is a file, but it could not be read
};

// The whole file into text. On failure text is untouched and error holds the reason.
ReadResult ReadFile(const std::string& path, std::string& text, std::string& error);

// Replaces the file at path by text through a temporary beside it and a rename, so that a
// crash while writing leaves the old file whole. A link at path is followed and its target
// replaced; the new file keeps the old one's permission bits. A read-only file (no write
// bit, or one the user may not write) is left as it is. False, with the reason in error,
// nothing changed and no temporary left, when the file could not be replaced.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error);

// A file (or a link to one) that exists, as opposed to a folder or nothing.
bool IsFile(const std::string& path);
// Copies a file over to, which need not exist yet.
bool CopyFile(const std::string& from, const std::string& to, std::string& error);
}
