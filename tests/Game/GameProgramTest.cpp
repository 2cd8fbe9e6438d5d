// The game program as a process: what it reads at its start and how it ends.
#include "Support/ScopedEnv.h"
#include "Support/TempEngineFolders.h"
#include "Support/XWindows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// The program started in the current working directory with this process's environment;
// its standard output goes to a file of the given folder.
class Game
{
public:
    explicit Game(const fs::path& folder) : m_log((folder / "game-output.txt").string())
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The program unloads the GL driver before a sanitizer build's leak check, whose
        // suppressions then cannot name the driver's own allocations.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
        ScopedEnv leaks("ASAN_OPTIONS", options.c_str());
        char* argv[] = {const_cast<char*>(ORVANE_GAME_PROGRAM), nullptr};
        if (posix_spawn(&m_pid, ORVANE_GAME_PROGRAM, &actions, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // One that never ends is stopped, so a hung game fails its test instead of the run.
    ~Game()
    {
        if (m_pid != 0)
            Wait();
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    pid_t Pid() const { return m_pid; }

    // Its window, once set up (titled), or 0.
    unsigned long Window() const { return m_pid ? OrvaneTest::FindProcessWindow(m_pid, "Molvy Trask!", 120) : 0; }

    Ran Wait()
    {
        Ran ran;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        pid_t waited = 0;
        while (m_pid != 0 && (waited = waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_pid != 0 && waited == 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            ran.output = "(the game did not end and was killed)\n";
        }
        else if (waited == m_pid && WIFEXITED(status))
            ran.code = WEXITSTATUS(status);
        m_pid = 0;
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        ran.output += text.str();
        return ran;
    }

private:
    std::string m_log;
    pid_t m_pid = 0;
};

Ran RunGame(const fs::path& folder)
{
    return Game(folder).Wait();
}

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

// With no configuration the game plays "Default" until the frame limit ends it, as a
// script's terminate would.
TEST(GameProgram, WithoutAConfigurationItPlaysUntilTheFrameLimit)
{
    TempEngineFolders folders;
    ScopedEnv limit("ORVANE_FRAME_LIMIT", "20");
    const Ran ran = RunGame(folders.Home());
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
        Game game(folders.Home());
        const unsigned long window = game.Window();
        ASSERT_NE(window, 0u) << game.Wait().output;
        if (c.signal == 0)
            ASSERT_TRUE(OrvaneTest::RequestWindowClose(window));
        else
            kill(game.Pid(), c.signal);
        const Ran ran = game.Wait();
        EXPECT_EQ(ran.code, 0) << ran.output;
        EXPECT_EQ(Count(ran.output, "Frame limit : ORVANE_FRAME_LIMIT \"lots\" is not a whole number"), 1u)
            << ran.output;
        EXPECT_EQ(ran.output.find("Engine Error"), std::string::npos) << ran.output;
    }
}
