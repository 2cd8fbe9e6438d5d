#include "Core/UserFolder.h"

#include "Platform/PlatformPath.h"

#include <cstdlib>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? PlatformPath::FromNativePath(value) : std::string();
}
}

std::string ChooseUserFolder(UserFolderSources const& sources)
{
    if (!sources.profile.empty())
        return sources.profile;
    if (!sources.home.empty())
        return sources.home;
    // Without either the save folder would land at the file-system root.
    const bool account = !sources.account.empty();
    const std::string& folder = account ? sources.account : sources.workingDirectory;
    std::cout << "Save folder : neither USERPROFILE nor HOME is set; using "
              << (account ? "the account's home " : "the working directory ") << folder << std::endl;
    return folder;
}

UserFolderSources GetUserFolderSources()
{
    return {Variable("USERPROFILE"), Variable("HOME"), PlatformPath::GetAccountHomeFolder(),
            PlatformPath::GetCurrentDirectory()};
}
}
