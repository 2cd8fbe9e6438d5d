/*
 * Tests reading, replacing and copying files against a real temporary folder, including links,
 * pipes, folders and files that cannot be written. Each test builds its own folder and passes
 * paths relative to it, some with backslashes, which must work as separators. Results are checked
 * with the standard library and not with the code under test. Besides the outcome, the tests
 * compare error texts, permission bits and folder contents, so that a failed operation is shown to
 * leave things as they were.
 */
#include "Platform/PlatformFile.h"

#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace OrvaneEngine;
using OrvaneTest::TempDirectory;
namespace fs = std::filesystem;

namespace
{
std::string Read(const fs::path& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as no text, so a
    // missing file shows up as a mismatch in the comparison.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Follows links, so the bits are those of the final target. The mask leaves only read, write and
// execute for owner, group and others.
fs::perms Permissions(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

// Nothing but the named entries is left in the folder: no temporary behind a failed write.
std::vector<std::string> Names(const fs::path& folder)
{
    // The order of a directory_iterator is unspecified, so the names are sorted before they are
    // compared.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}

TEST(PlatformFile, ReadsSayWhatIsAtThePathAndNeverThrow)
{
    TempDirectory dir(true);
    dir.WriteFile("a.txt", "text");
    dir.MakeFolder("folder");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // kind of file has to be checked without such a wait.
    ASSERT_EQ(mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    // Opens, but every read fails.
    fs::create_symlink("/proc/self/mem", dir.Path() / "memory");

    struct Case
    {
        const char* path;
        PlatformFile::ReadResult result;
        const char* reason;
    };
    // The last case asks for an entry below a regular file, which counts as missing and not as
    // unreadable. The trailing backslash must not hide that the path is a folder.
    const Case cases[] = {
        {"a.txt", PlatformFile::ReadResult::Ok, ""},
        {"missing.txt", PlatformFile::ReadResult::Missing, "no such file"},
        {"folder", PlatformFile::ReadResult::Folder, "is a folder"},
        {"folder\\", PlatformFile::ReadResult::Folder, "is a folder"},
        {"pipe", PlatformFile::ReadResult::Unreadable, "is not a regular file"}, // would block
        {"memory", PlatformFile::ReadResult::Unreadable, "Input/output error"},
        {"a.txt\\inside", PlatformFile::ReadResult::Missing, "no such file"},
    };
    for (const Case& c : cases)
    {
        // The text starts with a known value so that a failed read that cleared or partly filled
        // it would be noticed.
        std::string text = "untouched";
        std::string error;
        EXPECT_EQ(PlatformFile::ReadFile(c.path, text, error), c.result) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_EQ(text, c.result == PlatformFile::ReadResult::Ok ? "text" : "untouched") << c.path;
    }
}

TEST(PlatformFile, ReplacingKeepsPermissionBitsAndFollowsLinks)
{
    TempDirectory dir(true);
    dir.WriteFile("plain.txt", "old");
    // These bits differ from the 0644 a new file gets under the common umask of 022, so a
    // replacement made without copying the bits would be caught there.
    fs::permissions(dir.Path() / "plain.txt", fs::perms(0640));
    std::string error;
    ASSERT_TRUE(PlatformFile::ReplaceFile("plain.txt", "new", error)) << error;
    EXPECT_EQ(Read(dir.Path() / "plain.txt"), "new");
    EXPECT_EQ(Permissions(dir.Path() / "plain.txt"), fs::perms(0640));

    // A relative link in another folder, to a link, to the file: the links stay links and
    // only the final target changes.
    dir.WriteFile("real/target.txt", "old");
    fs::permissions(dir.Path() / "real/target.txt", fs::perms(0604));
    // Each link's text is relative to the folder holding that link: "../real/second" counts from
    // links, and "target.txt" from real. Resolving either from the current folder would miss the
    // file.
    fs::create_symlink("target.txt", dir.Path() / "real/second");
    dir.MakeFolder("links");
    fs::create_symlink("../real/second", dir.Path() / "links/first");
    ASSERT_TRUE(PlatformFile::ReplaceFile("links\\first", "through links", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "links/first"));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "real/second"));
    EXPECT_EQ(Read(dir.Path() / "real/target.txt"), "through links");
    EXPECT_EQ(Permissions(dir.Path() / "real/target.txt"), fs::perms(0604));
    // Looks in the folder of the final target for anything left over besides the link and the
    // file.
    EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"second", "target.txt"}));

    // A link to nothing yet: the file is made where it points.
    fs::create_symlink("made.txt", dir.Path() / "dangling");
    ASSERT_TRUE(PlatformFile::ReplaceFile("dangling", "made", error)) << error;
    // Replacing must write through the link; putting a regular file in its place would leave
    // made.txt missing.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "dangling"));
    EXPECT_EQ(Read(dir.Path() / "made.txt"), "made");
}

TEST(PlatformFile, ReplacingRefusesWhatItCannotReplaceAndLeavesNoTemporary)
{
    struct Case
    {
        const char* name;
        std::function<void(const TempDirectory&)> prepare;
        const char* path;
        const char* reason;
    };
    // The two link cases have different texts on purpose: "too many levels of links" belongs to
    // the chain that never ends, while "Too many levels of symbolic links" is the system's own
    // message for ELOOP. In the missing-folder case nothing may be created on the way.
    const Case cases[] = {
        // Refused even for a user who could open it anyway, as the read-only attribute is.
        {"read-only file", [](const TempDirectory& d) { fs::permissions(d.Path() / "f.txt", fs::perms(0444)); },
         "f.txt", "is read-only"},
        {"folder", [](const TempDirectory& d) { d.MakeFolder("f"); }, "f", "is a folder"},
        {"missing folder", [](const TempDirectory&) {}, "none\\f.txt", "No such file or directory"},
        {"inside a file", [](const TempDirectory&) {}, "f.txt\\g.txt", "Not a directory"},
        {"link loop",
         [](const TempDirectory& d) {
             // The two links point at each other, so following them has to stop at some limit.
             fs::create_symlink("b", d.Path() / "a");
             fs::create_symlink("a", d.Path() / "b");
         },
         "a", "too many levels of links"},
        // A link planted at the temporary's name must not redirect the write elsewhere.
        {"link at the temporary",
         [](const TempDirectory& d) { fs::create_symlink(d.Path() / "outside.txt", d.Path() / "f.txt.tmp"); },
         "f.txt", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases)
    {
        // A fresh folder for each case, because the preparations change permissions and add
        // entries that would disturb the next one.
        TempDirectory dir(true);
        dir.WriteFile("f.txt", "old");
        dir.WriteFile("outside.txt", "outside");
        c.prepare(dir);
        // Taken after the preparation, whose own entries belong to the expected state. The later
        // comparison then catches both a temporary left behind and an entry that was removed.
        const std::vector<std::string> before = Names(dir.Path());
        std::string error;
        EXPECT_FALSE(PlatformFile::ReplaceFile(c.path, "new", error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(Read(dir.Path() / "f.txt"), "old") << c.name;
        // In the case with the link at f.txt.tmp this is the file the link leads to, so its text
        // shows that nothing was written through the link.
        EXPECT_EQ(Read(dir.Path() / "outside.txt"), "outside") << c.name;
        EXPECT_EQ(Names(dir.Path()), before) << c.name;
    }
}

TEST(PlatformFile, CopiesOverAnOlderCopy)
{
    TempDirectory dir(true);
    dir.WriteFile("a", "first");
    dir.WriteFile("a.bad", "older");
    std::string error;
    // The target already exists with other content, which must be replaced and not make the copy
    // fail.
    ASSERT_TRUE(PlatformFile::CopyFile("a", "a.bad", error)) << error;
    EXPECT_EQ(Read(dir.Path() / "a.bad"), "first");
    // A missing source has to give a reason as well as the failure.
    EXPECT_FALSE(PlatformFile::CopyFile("missing", "b", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(PlatformFile::IsFile("a"));
    EXPECT_FALSE(PlatformFile::IsFile("missing"));
    dir.MakeFolder("d");
    EXPECT_FALSE(PlatformFile::IsFile("d"));
}
