// The game program as a process: what it reads at its start and how it ends.
#include "Support/ScopedEnv.h"
#include "Support/TempEngineFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

using OrvaneTest::ScopedEnv;
using OrvaneTest::TempEngineFolders;
namespace fs = std::filesystem;

namespace
{
struct Ran
{
    int code = -1;
    std::string output;
};

// The program in the current working directory with this process's environment; its
// standard output is collected in a file of the given folder.
Ran RunGame(const fs::path& folder)
{
    const std::string log = (folder / "game-output.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The program unloads the GL driver before a sanitizer build's leak check, whose
    // suppressions then cannot name the driver's own allocations.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    ScopedEnv leaks("ASAN_OPTIONS", options.c_str());
    char* argv[] = {const_cast<char*>(ORVANE_GAME_PROGRAM), nullptr};
    pid_t pid = 0;
    Ran ran;
    if (posix_spawn(&pid, ORVANE_GAME_PROGRAM, &actions, nullptr, argv, environ) == 0)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            ran.code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    ran.output = text.str();
    return ran;
}
}

TEST(GameProgram, StartsWithItsConfigurationAndEndsWithZero)
{
    TempEngineFolders folders;
    folders.WriteFile("Data/config.sysdat", R"({"GameName": "G", "StartLevelName": "Default", "Width": 640,
        "Height": 480, "FullScreen": false})");
    // Not an icon at all: the window goes without one, silently.
    folders.WriteFile("icon.ico", "\x01\x02garbage");
    const Ran ran = RunGame(folders.Home());
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(ran.output.find("Error"), std::string::npos) << ran.output;
    const fs::path player = folders.Home() / "Documents" / "Games" / "Molvy Trask!" / "Data" / "config.sysdat";
    ASSERT_TRUE(fs::exists(player)) << "the shipped copy became the player's";
    EXPECT_EQ(nlohmann::json::parse(std::ifstream(player)).at("Width"), 640);
}

TEST(GameProgram, WithoutADisplayItEndsWithOneAndOneLine)
{
    TempEngineFolders folders;
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    const Ran ran = RunGame(folders.Home());
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
    EXPECT_NE(ran.output.find("Window Error : "), std::string::npos) << ran.output;
}
