// The game program as a process: what it reads at its start and how it ends.
#include "Support/GameProcess.h"
#include "Support/ScopedEnv.h"
#include "Support/TempEngineFolders.h"
#include "Support/XWindows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

using OrvaneTest::GameProcess;
using OrvaneTest::GameRun;
using OrvaneTest::RunGame;
using OrvaneTest::ScopedEnv;
using OrvaneTest::TempEngineFolders;
namespace fs = std::filesystem;

namespace
{
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
}

TEST(GameProgram, StartsWithItsConfigurationAndEndsWithZero)
{
    TempEngineFolders folders;
    ScopedEnv limit("ORVANE_FRAME_LIMIT", "3");
    folders.WriteFile("Data/config.sysdat", R"({"GameName": "G", "StartLevelName": "Default", "Width": 640,
        "Height": 480, "FullScreen": false})");
    // Not an icon at all: the window goes without one, silently.
    folders.WriteFile("icon.ico", "\x01\x02garbage");
    const GameRun ran = RunGame(folders.Home());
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
    const GameRun ran = RunGame(folders.Home());
    EXPECT_EQ(ran.code, 1) << ran.output;
    EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
    EXPECT_NE(ran.output.find("Window Error : "), std::string::npos) << ran.output;
}

// With no configuration the game plays "Default" until the frame limit ends it, as a
// script's terminate would.
TEST(GameProgram, WithoutAConfigurationItPlaysUntilTheFrameLimit)
{
    TempEngineFolders folders;
    ScopedEnv limit("ORVANE_FRAME_LIMIT", "20");
    const GameRun ran = RunGame(folders.Home());
    EXPECT_EQ(ran.code, 0) << ran.output;
    EXPECT_EQ(Count(ran.output, "Frame limit : 20 frames played, the game ends\n"), 1u) << ran.output;
    EXPECT_EQ(ran.output.find("Error"), std::string::npos) << ran.output;
}

// Closed from outside while it plays: by its window's close button, or by a signal, which
// the game turns into the same close. A bad frame limit is only ignored.
TEST(GameProgram, ClosedFromOutsideItEndsWithZero)
{
    struct Case
    {
        const char* name;
        int signal; // 0: the window's close request
    };
    for (const Case& c : {Case{"close request", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}})
    {
        SCOPED_TRACE(c.name);
        TempEngineFolders folders;
        ScopedEnv limit("ORVANE_FRAME_LIMIT", "lots");
        GameProcess game(folders.Home());
        const unsigned long window = game.Window();
        ASSERT_NE(window, 0u) << game.Wait().output;
        if (c.signal == 0)
            ASSERT_TRUE(OrvaneTest::RequestWindowClose(window));
        else
            kill(game.Pid(), c.signal);
        const GameRun ran = game.Wait();
        EXPECT_EQ(ran.code, 0) << ran.output;
        EXPECT_EQ(Count(ran.output, "Frame limit : ORVANE_FRAME_LIMIT \"lots\" is not a whole number"), 1u)
            << ran.output;
        EXPECT_EQ(ran.output.find("Engine Error"), std::string::npos) << ran.output;
    }
}
