/*
 * Picks the save folder from candidates gathered separately, so the choice itself depends only on
 * its argument.
 */
#include "Core/UserFolder.h"

#include "Platform/PlatformPath.h"

#include <iostream>

namespace OrvaneEngine
{
std::string ChooseUserFolder(UserFolderSources const& sources)
{
    if (!sources.user.empty())
        return sources.user;
    // Without either the save folder would land at the file-system root.
    const bool account = !sources.account.empty();
    // An empty account home leaves the working directory, which is returned as it is, even when
    // empty.
    const std::string& folder = account ? sources.account : sources.workingDirectory;
    std::cout << "Save folder : neither USERPROFILE nor HOME is set; using "
              << (account ? "the account's home " : "the working directory ") << folder << std::endl;
    return folder;
}

UserFolderSources GetUserFolderSources()
{
    // The order must match the fields of UserFolderSources, which are filled by position.
    return {PlatformPath::GetUserFolder(), PlatformPath::GetAccountHomeFolder(),
            PlatformPath::GetCurrentDirectory()};
}
}
