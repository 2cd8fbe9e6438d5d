/*
 * Checks how the path calls translate between the engine's backslash paths and the slash paths of
 * the file system, and how they find, create and list folders. The string tests need no disk; the
 * others work in a temporary folder that each test makes for itself. Passing true to that folder
 * makes it the current directory, which the relative names in the creation test depend on.
 */
#include "Platform/PlatformPath.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using OrvaneTest::ScopedEnv;
using OrvaneTest::TempDirectory;

TEST(PlatformPath, ConvertsSeparatorsBothWays)
{
    EXPECT_EQ(PlatformPath::ToNativePath("Levels\\sub\\a.lvl"), "Levels/sub/a.lvl");
    EXPECT_EQ(PlatformPath::FromNativePath("/home/x/game"), "\\home\\x\\game");
    // Mixed input is normalised, not restored: the inner call gives "a\b\c" and the outer one
    // "a/b/c".
    EXPECT_EQ(PlatformPath::ToNativePath(PlatformPath::FromNativePath("a/b\\c")), "a/b/c");
}

TEST(PlatformPath, CurrentDirectoryComesBackWithBackslashes)
{
    TempDirectory dir(true);
    EXPECT_EQ(PlatformPath::GetCurrentDirectory(), dir.EnginePath());
}

TEST(PlatformPath, UserFolderIsTheProfileElseHome)
{
    const struct
    {
        const char* profile; // null: unset
        const char* home;
        // An empty profile counts as unset and falls through to HOME. With neither variable set
        // the result is an empty string.
        std::string expected;
    } cases[] = {
        {"/users/ann", "/home/ann", "\\users\\ann"},
        {"", "/home/ann", "\\home\\ann"},
        {nullptr, "/home/ann", "\\home\\ann"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
    {
        ScopedEnv profile("USERPROFILE", c.profile);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(PlatformPath::GetUserFolder(), c.expected)
            << (c.profile ? c.profile : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

TEST(PlatformPath, ExecutableFolderEndsWithSeparator)
{
    const std::string folder = PlatformPath::GetExecutableFolder();
    // Stops the test here, because front() and back() are undefined on an empty string.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '\\');
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(folder.find('/'), std::string::npos);
}

TEST(PlatformPath, CreatesOnlyTheLastComponentOfABackslashPath)
{
    TempDirectory dir(true);
    EXPECT_FALSE(PlatformPath::DirectoryExists("Data"));
    EXPECT_TRUE(PlatformPath::CreateDirectory("Data"));
    // Works only because "Data" was made on the line before.
    EXPECT_TRUE(PlatformPath::CreateDirectory("Data\\Saves"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Data" / "Saves"));
    EXPECT_TRUE(PlatformPath::DirectoryExists("Data\\Saves\\"));
    // A missing parent is not made.
    EXPECT_FALSE(PlatformPath::CreateDirectory("Missing\\Child"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Missing"));

    dir.WriteFile("file.txt");
    EXPECT_FALSE(PlatformPath::DirectoryExists("file.txt"));
}

TEST(PlatformPath, ListsCaseInsensitivelyThenByBytes)
{
    // "A" and "a" are separate files here, so the temporary folder must be on a case-sensitive
    // file system.
    TempDirectory dir;
    for (const char* name : {"b", "A", "a", "B", "_x", "C", "ab"})
        dir.WriteFile(name);
    dir.MakeFolder("Ba");

    std::vector<std::string> names;
    std::vector<bool> folders;
    for (const auto& entry : PlatformPath::ListDirectory(dir.EnginePath()))
    {
        names.push_back(entry.name);
        folders.push_back(entry.isDirectory);
    }
    // "_x" comes first because '_' (95) is below 'a' (97), so letters compare as lower case; as
    // upper case, 'A' (65) would precede it. Names equal but for case fall back to bytes, which
    // puts "A" before "a".
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "a", "ab", "B", "b", "Ba", "C"}));
    EXPECT_EQ(folders, (std::vector<bool>{false, false, false, false, false, false, true, false}));

    // A folder that does not exist lists as empty.
    EXPECT_TRUE(PlatformPath::ListDirectory(dir.EnginePath() + "\\nothing").empty());
}
