#pragma once

#include <string>
#include <vector>

// The one place where engine paths meet the operating system. The engine writes paths with
// backslashes; every call below converts them on the way in and converts what the system
// gives back, so file names and messages read the same on every platform.
namespace OrvaneEngine::PlatformPath
{
// "Levels\a.lvl" -> "Levels/a.lvl".
std::string ToNativePath(std::string path);
// "/home/x/game" -> "\home\x\game".
std::string FromNativePath(std::string path);

bool DirectoryExists(const std::string& path);
// Creates the last component only; false when it could not be made.
bool CreateDirectory(const std::string& path);

struct DirectoryEntry
{
    std::string name;
    bool isDirectory = false;
};
// The entries of a folder other than "." and "..", case-insensitively by name and then by
// bytes (the order the engine's listings have always had). Empty when it cannot be read.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);

// No trailing separator: "\home\x\game".
std::string GetCurrentDirectory();
// The running executable's folder with its trailing separator; "" when unknown.
std::string GetExecutableFolder();
// The user's own folder, without a trailing separator: USERPROFILE where it is set and
// not empty, else HOME; "" when neither is.
std::string GetUserFolder();
// The home folder the user database gives the current user, without a trailing separator;
// "" when it gives none, or only the file-system root.
std::string GetAccountHomeFolder();
}
