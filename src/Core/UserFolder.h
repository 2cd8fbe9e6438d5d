#pragma once

#include <string>

namespace OrvaneEngine
{
// Where the save folder's first component can come from, in the engine's spelling; an
// empty entry is one that is not there.
struct UserFolderSources
{
    std::string user;             // USERPROFILE, else HOME
    std::string account;          // the user database's home of the current user
    std::string workingDirectory; // the last resort
};

// USERPROFILE, else HOME, else the account's home, else the working directory. When neither
// variable is set, one line says which folder is used instead.
std::string ChooseUserFolder(UserFolderSources const& sources);
// The sources as this process sees them now.
UserFolderSources GetUserFolderSources();
}
