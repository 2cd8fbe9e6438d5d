// The script functions whose bodies differ between the game program and the library.
#include "Core/Orvane.h"
#include "Core/Window.h"

#include "Support/PlayedEngineFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace OrvaneEngine;
using namespace OrvaneTest;
namespace fs = std::filesystem;

namespace
{
using GameScriptFunctions = PlayedEngineFixture;

// Where the game build writes its configuration under the host's home. The tests read it back
// after each game call and take its absence as proof that the library build saved nothing.
fs::path PlayerCopy(const EngineHost& host)
{
    return host.Home() / "Documents" / "Games" / "Molvy Trask!" / "Data" / "config.sysdat";
}
}

TEST_P(GameScriptFunctions, SetResolutionStoresTheSizeTowardZeroAndSavesIt)
{
    ::Window& window = *host.window;
    // Both sizes are read before the call because they stay the expected values afterwards: for
    // the library's window as a whole, and for the game's client area, which a windowed resize
    // leaves alone.
    const short width = window.GetWidth();
    const short height = window.GetHeight();
    ASSERT_EQ(Run("System.SetResolution(Math.Vec2(1280.7, 720.2))"), "");
    if (!Game())
    {
        EXPECT_EQ(window.GetWidth(), width);
        EXPECT_EQ(window.GetHeight(), height);
        EXPECT_FALSE(fs::exists(PlayerCopy(host)));
        return;
    }
    // Windowed, the window only records the size for its next start.
    EXPECT_EQ(window.GetWidth(), 1280);
    EXPECT_EQ(window.GetHeight(), 720);
    EXPECT_EQ(window.GetClientSize().x, float(width));
    const json saved = json::parse(ReadText(PlayerCopy(host)));
    EXPECT_EQ(saved.at("Width"), 1280);
    EXPECT_EQ(saved.at("Height"), 720);

    // Sizes a short cannot hold, or that no window can have, clamp rather than wrap.
    const struct
    {
        const char* size;
        short width;
        short height;
    } cases[] = {{"-5, 0.5", 1, 1}, {"65536, 32768", 32767, 32767}, {"1e30, -1e30", 32767, 1},
                 {"0/0, 40000", 1, 32767}, {"32767.9, 1.9", 32767, 1}};
    // Fractions are cut before the clamp to 1..32767, so 0.5 becomes 0 and then 1, while 1.9
    // becomes 1. A plain cast of 65536 to a 16-bit short would wrap to 0 and 32768 to -32768; both
    // must give 32767. 0/0 is NaN in Lua, which no ordinary comparison catches, and it must end as
    // 1. The file is parsed again for each case, so the saved size has to match the window's.
    for (const auto& c : cases)
    {
        ASSERT_EQ(Run(std::string("System.SetResolution(Math.Vec2(") + c.size + "))"), "") << c.size;
        EXPECT_EQ(window.GetWidth(), c.width) << c.size;
        EXPECT_EQ(window.GetHeight(), c.height) << c.size;
        const json written = json::parse(ReadText(PlayerCopy(host)));
        EXPECT_EQ(written.at("Width"), c.width) << c.size;
        EXPECT_EQ(written.at("Height"), c.height) << c.size;
    }
}

TEST_P(GameScriptFunctions, FullScreenIsRecordedAndSaved)
{
    ::Window& window = *host.window;
    EXPECT_EQ(Text("System.GetFullScreen()"), "false") << "no configuration read";
    ASSERT_EQ(Run("System.SetFullScreen(true)"), "");
    // Game() doubles as the expected value: the flag turns true in the game program and stays
    // false in the library, where the call must change nothing.
    EXPECT_EQ(window.IsFullScreen(), Game());
    EXPECT_EQ(Text("System.GetFullScreen()"), Game() ? "true" : "false");
    if (Game())
        EXPECT_EQ(json::parse(ReadText(PlayerCopy(host))).at("FullScreen"), true);
    else
        EXPECT_FALSE(fs::exists(PlayerCopy(host)));
    ASSERT_EQ(Run("System.SetFullScreen(false)"), "");
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(Text("System.GetFullScreen()"), "false");
    EXPECT_EQ(window.GetWidth(), 800) << "the window keeps its size";
}

TEST_P(GameScriptFunctions, TerminateEndsTheGameAtItsNextPass)
{
    ASSERT_EQ(Run("System.Terminate()"), "");
    // In the game the call queues Quit as the next state, and RunGSM then returns false to end the
    // loop. In the library no Quit is queued and RunGSM keeps returning true.
    EXPECT_EQ(host.engine->GetGSM().GetNextGameState() == Quit, Game());
    EXPECT_EQ(host.engine->GetGSM().RunGSM(), !Game());
}

TEST_P(GameScriptFunctions, DebugPrintingIsSilentInTheGame)
{
    testing::internal::CaptureStdout();
    const std::string error = Run("Debug.Message('hello') Debug.Vec2(Math.Vec2(1, 2))");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "");
    if (Game())
        EXPECT_EQ(output, "");
    else
        EXPECT_EQ(output.substr(0, 6), "hello\n");
}

INSTANTIATE_TEST_SUITE_P(Builds, GameScriptFunctions,
                         ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram), BuildName);
