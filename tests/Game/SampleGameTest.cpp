// The sample game as CI plays it: its assets made into a fresh game folder, the program run
// there without a player, its pilot playing both levels to the end.
#include "Support/Display.h"
#include "Support/SampleGame.h"
#include "Support/ScopedEnv.h"
#include "Support/TempEngineFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using OrvaneTest::ScopedEnv;
using OrvaneTest::TempEngineFolders;
namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the output that report a fault, whatever their subsystem.
std::string FaultLines(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, faults;
    while (std::getline(lines, line))
        if (line.find("Error") != std::string::npos || line.find("error") != std::string::npos ||
            line.find("Fail") != std::string::npos || line.find("fail") != std::string::npos)
            faults += line + "\n";
    return faults;
}

// At least `least` under the key, as the scripts recorded it.
struct Recorded
{
    const char* key;
    double least;
    const char* what;
};
}

TEST(SampleGame, ThePilotPlaysBothLevelsToTheEndAndSavesWhatEverySubsystemDid)
{
    TempEngineFolders folders;
    // Both programs unload the GL driver before a sanitizer build's leak check, whose
    // suppressions then cannot name the driver's own allocations.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    ScopedEnv leaks("ASAN_OPTIONS", (std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0").c_str());
    ASSERT_EQ(OrvaneTest::MakeSampleGame(folders.Work(), ORVANE_SAMPLE_CONTENT, ORVANE_SAMPLE_ASSETS), "");

    // An earlier run's save data: the game carries its run count on.
    const fs::path data = folders.Home() / "Documents" / "Games" / "Molvy Trask!" / "Data";
    fs::create_directories(data);
    std::ofstream(data / "SaveData.sysdat") << R"({"Runs":4.0,"EndReached":1.0,"OrbsGathered":9.0})";

    ScopedEnv headless("ORVANE_HEADLESS", "1");
    // A cap far above the pilot's frame budgets: reached only if the pilot is stuck.
    ScopedEnv frames("ORVANE_FRAME_LIMIT", "6000");
    const fs::path log = folders.Work() / "game-output.txt";
    const int code = OrvaneTest::RunProgram({ORVANE_GAME_PROGRAM}, log.string());
    const std::string output = ReadAll(log);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(FaultLines(output), "") << output;

    const fs::path saved = data / "SaveData.sysdat";
    ASSERT_TRUE(fs::exists(saved)) << output;
    const nlohmann::json state = nlohmann::json::parse(ReadAll(saved), nullptr, false);
    ASSERT_TRUE(state.is_object()) << ReadAll(saved);
    const auto value = [&state](const char* key) {
        const auto found = state.find(key);
        return found != state.end() && found->is_number() ? found->get<double>() : -1.0;
    };
    EXPECT_EQ(value("Runs"), 5.0) << "the earlier run's count was read back and carried on";
    EXPECT_EQ(value("EndedBefore"), 1.0);
    EXPECT_EQ(value("OrbsSpawned"), 3.0) << "an earlier run's record does not add to this one's";
    EXPECT_EQ(value("OrbsStarted"), 3.0) << "each spawned orb's script started";

    const Recorded expected[] = {
        {"MeadowVisited", 1, "the start level's scripts ran"},
        {"HarborVisited", 1, "the level loaded in the background became the live one"},
        {"EndReached", 1, "the harbour's end was reached"},
        {"AsyncRequested", 1, "the background load was asked for"},
        {"LoadProgress", 1, "the progress screen saw the load complete"},
        {"AsyncDone", 1, "the load reported done and was let proceed"},
        {"Pauses", 1, "the pause screen came up"},
        {"Resumes", 1, "and went again"},
        {"Messages", 3, "GUI text was set"},
        {"OrbsGathered", 1, "the pilot reached an orb"},
        {"CrateLandings", 2, "falling crates hit the ground"},
        {"CratePushed", 1, "a rigid body took an impulse"},
        {"CrateSpeed", 0.5, "rigid bodies moved"},
        {"Grounded", 1, "the character controller stood on the ground"},
        {"Walked", 5, "the character controller carried the wanderer"},
        {"Steps", 50, "the pilot walked"},
        {"PathPoints", 2, "the path grid found a path"},
        {"AnimationFrame", 1, "the skinned wanderer's clip advanced"},
        {"ExposedFromLevel", 2, "both levels' exposed script values reached the scripts"},
        {"Trail", 1, "the trail renderer"},
        {"Line", 1, "the line renderer"},
        {"Text", 1, "the text renderer"},
        {"Decal", 1, "the decal"},
        {"Particles", 1, "the particle emitters"},
        {"PointLight", 1, "the point lights"},
        {"SunShadows", 1, "the directional light casts shadows"},
        {"Shadows", 1, "shadows are on"},
        {"Fog", 1, "the levels' fog"},
        {"SceneryStarted", 4, "the scenery of both levels"},
        {"Chimes", 1, "a gathered orb chimed where it was"},
        {"Effects3D", 1, "3D effects played"},
        {"MusicPlaying", 1, "the 2D music played"},
        {"Listener", 1, "the camera carries the listener"},
        {"InputPolls", 50, "the keys and the pad were read every frame"},
        {"MeadowFrames", 50, "frames in the meadow"},
        {"HarborFrames", 10, "frames in the harbour"},
    };
    std::string missed;
    for (const Recorded& r : expected)
        if (!(value(r.key) >= r.least))
            missed += std::string(r.key) + " (" + r.what + ")\n";
    EXPECT_EQ(missed, "") << "recorded: " << state.dump();
}
