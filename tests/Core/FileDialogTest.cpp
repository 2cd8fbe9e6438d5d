/*
 * Checks the path helpers of FileDialog on their own and its open and save calls against a fake
 * zenity. The chooser tests share a fixture that puts a folder of its own at the front of PATH and
 * turns headless mode off. InstallChooser writes a shell script there and has to run before the
 * dialog call, except where the missing chooser is the case under test. The dialog starts that
 * script, which notes its arguments and prints a pick; the test then compares folder and file with
 * the pick, and the noted arguments with the filter.
 */
#include "Core/FileDialog.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using OrvaneTest::ScopedEnv;
using OrvaneTest::TempDirectory;

TEST(FileDialogPaths, SplitFile)
{
    struct Case
    {
        std::string path, folder, file;
    };
    // The folder keeps its closing separator, so folder and file joined give the path back.
    // Without a backslash the split falls at the last forward slash.
    const Case cases[] = {
        {"C:\\game\\Assets\\a.png", "C:\\game\\Assets\\", "a.png"},
        {"Assets/art/a.png", "Assets/art/", "a.png"},
        // The last backslash wins even with a forward slash after it.
        {"C:/x\\y/z.png", "C:/x\\", "y/z.png"},
        {"a.png", "", "a.png"},
        {"Levels\\", "Levels\\", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const auto [folder, file] = FileDialog::SplitFile(c.path);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
    }
}

TEST(FileDialogPaths, GetFileExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"archive.tar.gz", ".gz"},
        {"noext", ""},
        {"Assets\\art\\a.png", ".png"},
        {"Assets/art/a.png", ".png"},
        // The search does not stop at separators.
        {"my.folder\\file", ".folder\\file"},
        {"my.folder/file", ".folder/file"},
        {"trailing.", "."},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(FileDialog::GetFileExtension(path), extension) << path;
}

TEST(FileDialogPaths, ConvertToRelativePath)
{
    TempDirectory dir(true);
    const std::string cwd = dir.EnginePath();
    std::string native = dir.Path().string();
    const std::string parent = cwd.substr(0, cwd.rfind('\\') + 1);
    const std::string leaf = cwd.substr(cwd.rfind('\\') + 1);

    // The current folder itself, given without a closing separator, is taken as an entry of its
    // parent: for \tmp\abc the answer is ..\abc, not an empty string.
    const std::pair<std::string, std::string> cases[] = {
        {cwd + "\\Levels\\a.lvl", "Levels\\a.lvl"},
        {native + "/Levels/a.lvl", "Levels\\a.lvl"},
        {cwd + "\\", ""},
        {cwd, "..\\" + leaf},
        {parent + "other\\b.png", "..\\other\\b.png"},
        // A sibling whose name only starts like the current folder is not inside it.
        {cwd + "c\\x.txt", "..\\" + leaf + "c\\x.txt"},
    };
    FileDialog dialog;
    for (const auto& [path, relative] : cases)
        EXPECT_EQ(dialog.ConvertToRelativePath(path), relative) << path;

    // From the root every folder of the current directory is left.
    const std::string fromRoot = dialog.ConvertToRelativePath("\\etc\\hosts");
    std::size_t ups = 0;
    for (std::size_t at = fromRoot.find("..\\"); at != std::string::npos;
         at = fromRoot.find("..\\", at + 3))
        ++ups;
    // An absolute path has one backslash before each folder name, so \tmp\abc holds two and needs
    // two steps up.
    EXPECT_EQ(ups, static_cast<std::size_t>(std::count(cwd.begin(), cwd.end(), '\\')));
    EXPECT_TRUE(fromRoot.ends_with("..\\etc\\hosts")) << fromRoot;
}

class FileDialogChooser : public testing::Test
{
protected:
    // A stand-in chooser that records its arguments and answers with a fixed pick.
    void InstallChooser(const std::string& pick, int exitCode = 0)
    {
        const auto script = m_bin.Path() / "zenity";
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is run. It writes one argument per line, which keeps arguments with spaces in
        // them distinguishable.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '"
                              << (m_bin.Path() / "args.txt").string() << "'\n"
                              << "printf '%s\\n' '" << pick << "'\nexit " << exitCode << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    std::string Arguments() const
    {
        std::ifstream in(m_bin.Path() / "args.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The stand-in's folder is searched first.
    static std::string PathAfter(const TempDirectory& bin)
    {
        const char* path = std::getenv("PATH");
        return bin.Path().string() + ":" + (path ? path : "");
    }

    // m_bin must stay declared before m_path, whose initializer uses it, since members are built
    // in declaration order.
    TempDirectory m_bin;
    ScopedEnv m_path{"PATH", PathAfter(m_bin).c_str()};
    ScopedEnv m_headless{"ORVANE_HEADLESS", "0"};
};

TEST_F(FileDialogChooser, PickIsSplitWithBackslashesAndTakesTheFilterExtension)
{
    InstallChooser("/home/user/game/Levels/Level1");
    FileDialog dialog;
    std::string folder = "old", file = "old";
    // Each label and pattern ends with a NUL, and the literal's own closing NUL makes the empty
    // entry that ends the list. A shell would split at the semicolon and expand the $(...) part.
    const char filter[] = "Levels; $(echo no)\0*.lvl\0All files\0*.*\0";
    ASSERT_TRUE(dialog.SaveFileDialog(nullptr, folder, file, filter));
    EXPECT_EQ(folder, "\\home\\user\\game\\Levels\\");
    EXPECT_EQ(file, "Level1.lvl");
    // One argument per filter, taken literally (no shell in between).
    EXPECT_EQ(Arguments(), "--file-selection\n--save\n--confirm-overwrite\n"
                           "--file-filter=Levels; $(echo no) | *.lvl\n"
                           "--file-filter=All files | *.*\n");
}

TEST_F(FileDialogChooser, NameWithExtensionOrWildcardFilterIsKept)
{
    InstallChooser("/tmp/a/picture.png");
    FileDialog dialog;
    std::string folder, file;
    ASSERT_TRUE(dialog.OpenFileDialog(nullptr, folder, file, "Images\0*.png;*.jpg\0"));
    EXPECT_EQ(file, "picture.png");
    EXPECT_EQ(Arguments(), "--file-selection\n--file-filter=Images | *.png *.jpg\n");

    // The pattern *.* names no extension, so nothing is added to Makefile.
    InstallChooser("/tmp/a/Makefile");
    ASSERT_TRUE(dialog.OpenFileDialog(nullptr, folder, file, "All\0*.*\0"));
    EXPECT_EQ(file, "Makefile");
}

TEST_F(FileDialogChooser, CancelLeavesFolderAndFileUnchanged)
{
    InstallChooser("", 1);
    FileDialog dialog;
    std::string folder = "f", file = "g";
    EXPECT_FALSE(dialog.OpenFileDialog(nullptr, folder, file, "Levels\0*.lvl\0"));
    EXPECT_EQ(folder, "f");
    EXPECT_EQ(file, "g");
}

TEST_F(FileDialogChooser, HeadlessNeverStartsTheChooser)
{
    InstallChooser("/tmp/a/b.lvl");
    ScopedEnv headless("ORVANE_HEADLESS", "1");
    FileDialog dialog;
    std::string folder = "f", file = "g";
    EXPECT_FALSE(dialog.SaveFileDialog(nullptr, folder, file, "Levels\0*.lvl\0"));
    EXPECT_EQ(file, "g");
    // The script creates args.txt as soon as it runs, so its absence shows that it was not
    // started.
    EXPECT_FALSE(std::filesystem::exists(m_bin.Path() / "args.txt"));
}

TEST_F(FileDialogChooser, MissingChooserReportsCancelled)
{
    // Nothing was installed in this folder, and with PATH reduced to it a zenity on the machine
    // cannot be found either.
    ScopedEnv onlyTheEmptyFolder("PATH", m_bin.Path().string().c_str());
    FileDialog dialog;
    std::string folder = "f", file = "g";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dialog.OpenFileDialog(nullptr, folder, file, "Levels\0*.lvl\0"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dialog Error : zenity could not be started\n");
}
