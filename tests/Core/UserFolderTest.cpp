/*
 * Checks how the base folder for saves is chosen from three candidates, and where those candidates
 * come from. The choice is tested with made-up values, the gathering with a temporarily changed
 * environment.
 */
#include "Core/UserFolder.h"
#include "Platform/PlatformPath.h"

#include "Support/ScopedEnv.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using OrvaneTest::ScopedEnv;

TEST(UserFolder, FallsBackInOrderAndSaysSoWhenNoVariableIsSet)
{
    struct Case
    {
        UserFolderSources sources;
        const char* folder;
        const char* line;
    };
    // The candidates are given in order of preference: user folder, account home, working
    // directory. Each row takes one more away from the front, and any fallback must be announced.
    const Case cases[] = {
        {{"\\u", "\\a", "\\w"}, "\\u", ""},
        // Without either variable the save folder must not land at the file-system root.
        {{"", "\\a", "\\w"}, "\\a",
         "Save folder : neither USERPROFILE nor HOME is set; using the account's home \\a\n"},
        {{"", "", "\\w"}, "\\w",
         "Save folder : neither USERPROFILE nor HOME is set; using the working directory \\w\n"},
    };
    for (const Case& c : cases)
    {
        // Output is captured anew for each row, so the first row can prove that the normal choice
        // prints nothing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ChooseUserFolder(c.sources), c.folder);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.folder;
    }
}

TEST(UserFolder, SourcesComeFromTheEnvironmentAndTheUserDatabase)
{
    // With USERPROFILE out of the way HOME supplies the user folder, and its slashes come back as
    // backslashes.
    ScopedEnv profile("USERPROFILE", nullptr);
    ScopedEnv home("HOME", "/tmp/some/home");
    const UserFolderSources sources = GetUserFolderSources();
    EXPECT_EQ(sources.user, "\\tmp\\some\\home");
    EXPECT_EQ(sources.account, PlatformPath::GetAccountHomeFolder());
    EXPECT_EQ(sources.workingDirectory, PlatformPath::GetCurrentDirectory());
    // The database's answer does not depend on HOME.
    ScopedEnv noHome("HOME", nullptr);
    // Gathered again with HOME removed: an account value taken from that variable would differ
    // from the first one.
    EXPECT_EQ(GetUserFolderSources().account, sources.account);
    EXPECT_NE(sources.account, "\\") << "the root is no home";
}
