// The folders the engine makes and its configuration and per-system settings files.
#include "Core/Orvane.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Graphics.h"

#include "Support/EngineHost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;
using OrvaneTest::ReadText;
namespace fs = std::filesystem;

namespace
{
// Takes the host rather than a fixed path, because the folder lies under that host's own home. The
// last part has to match the tail of GetSaveFolder checked in the first test.
fs::path SaveFolder(const EngineHost& host)
{
    return host.Home() / "Documents" / "Games" / "Molvy Trask!";
}

// Volume, gamma and bloom differ from what an engine without a settings file writes (1.0, 2.2 and
// true), so a value that was never read shows up. GlobalShadows and GlobalVFX are true either way.
// 4294967295 is the largest 32-bit unsigned value, every bit set.
const char* kSettings = R"({
    "Tags": {"Default": 0, "Enemy": 1},
    "NumberOfLayers": 2, "Layer0": 4294967295, "Layer1": 1, "LayerName0": "Default", "LayerName1": "Walls",
    "MasterVolume": 0.25,
    "Input0": "Jump", "Jump.pos": 32, "Jump.neg": 4294967295, "Jump.apos": 1118481, "Jump.aneg": 4294967295,
    "Jump.weight": 3.0, "Input1": null,
    "Gamma": 2.0, "GlobalBloom": false, "GlobalShadows": true, "GlobalVFX": true
})";
}

// The order matters: the folders are checked between Start and Terminate, the settings file only
// after Terminate, which writes it.
TEST(OrvaneSettings, FoldersAreMadeUnderTheWorkingDirectoryAndTheSaveFolder)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    EXPECT_TRUE(fs::is_directory(SaveFolder(host) / "Data"));
    // The expected tail is 30 characters long, closing backslash included, and only that much is
    // compared because the front depends on the host's home. Renaming the game means changing the
    // 30 too; a path shorter than that makes substr throw.
    EXPECT_EQ(host.engine->GetSaveFolder().substr(host.engine->GetSaveFolder().size() - 30),
              "\\Documents\\Games\\Molvy Trask!\\");
    for (const char* folder : {"Archetypes", "Scripts", "Assets", "Assets/art", "Assets/sound", "Levels", "Actions"})
        EXPECT_TRUE(fs::is_directory(host.Work() / folder)) << folder;

    // Nothing else makes the working directory's Data folder: shutdown does.
    EXPECT_FALSE(fs::exists(host.Work() / "Data"));
    host.Terminate();
    // Parsing throws on missing or malformed text, so the checks below run only on a complete
    // document.
    const json written = json::parse(ReadText(host.Work() / "Data" / "Systems.sysdat"));
    EXPECT_EQ(written.at("Tags"), json({{"Default", 0}}));
    EXPECT_EQ(written.at("NumberOfLayers"), 1);
    EXPECT_EQ(written.at("LayerName0"), "Default");
    EXPECT_EQ(written.at("MasterVolume"), 1.0);
    // Without a settings file nothing is read: the constructor's gamma, not the fallback.
    EXPECT_EQ(written.at("Gamma"), 2.2f);
    EXPECT_EQ(written.at("GlobalBloom"), true);
    EXPECT_EQ(written.at("GlobalShadows"), true);
    EXPECT_EQ(written.at("GlobalVFX"), true);
    EXPECT_FALSE(fs::exists(host.Work() / "Data" / "Systems.sysdat.tmp"));
}

// A round trip: the file is read by Start, seen through each owner's getters, changed by one tag,
// then written by Terminate and parsed again.
TEST(OrvaneSettings, SettingsAreReadAtStartupAndWrittenBackAtShutdown)
{
    EngineHost host;
    // Has to come before Start, which is when the settings are read.
    host.WriteFile("Data/Systems.sysdat", kSettings);
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    EXPECT_EQ(engine.GetGameObjectFactory().GetTagList().at("Enemy"), 1u);
    CollisionSystem& collision = *engine.GetSystem<CollisionSystem>();
    EXPECT_EQ(collision.GetNumberOfLayers(), 2u);
    EXPECT_EQ(collision.GetLayerMask(1), 1u);
    EXPECT_EQ(collision.GetLayerName(1), "Walls");
    EXPECT_EQ(engine.GetSystem<AudioManager>()->GetMasterVolume(), 0.25f);
    EXPECT_EQ(engine.GetGraphics()->GetGamma(), 2.0f);
    EXPECT_FALSE(engine.GetGraphics()->GetIfBloomEnabled());
    // An assertion, since at() below would throw if the entry were absent.
    ASSERT_EQ(engine.GetInput().GetInputMap().count("Jump"), 1u);
    EXPECT_EQ(engine.GetInput().GetInputMap().at("Jump").pos, 32u);
    // The file holds this in decimal: 1118481 is 0x111111.
    EXPECT_EQ(engine.GetInput().GetInputMap().at("Jump").altPos, 0x111111u);

    // Added after the read, so finding it in the file shows that shutdown writes the live tag
    // list. It gets 2, the next number after Default 0 and Enemy 1.
    engine.GetGameObjectFactory().AddTag("Player");
    host.Terminate();
    const std::string text = ReadText(host.Work() / "Data" / "Systems.sysdat");
    EXPECT_NE(text.back(), '\n') << "settings files end without a line end";
    const json written = json::parse(text);
    EXPECT_EQ(written.at("Tags"), json({{"Default", 0}, {"Enemy", 1}, {"Player", 2}}));
    EXPECT_EQ(written.at("Layer1"), 1);
    EXPECT_EQ(written.at("LayerName1"), "Walls");
    EXPECT_EQ(written.at("Input0"), "Jump");
    EXPECT_EQ(written.at("Jump.apos"), 0x111111);
    EXPECT_EQ(written.at("MasterVolume"), 0.25);
}

// A broken file or entry costs one line and that owner's settings, never the start-up.
TEST(OrvaneSettings, BadSettingsFallBackToDefaults)
{
    struct Case
    {
        const char* text;
        const char* line;
        // Whether tag "X" must exist after start-up; only the last case's text defines it.
        bool tagsKept;
    };
    const Case cases[] = {
        {"{ not json", "Fail to read system settings : ", false},
        {"[1, 2]", "Fail to read system settings : ", false},
        // No "Tags": the factory keeps its tag list with one line; the others still read theirs.
        {R"({"MasterVolume": 0.5, "NumberOfLayers": 2, "Layer0": 7, "LayerName0": "A", "Layer1": 3,
             "LayerName1": "B"})",
         "Settings: \"Tags\" cannot be read", false},
        // A bad input entry is dropped alone; collision and audio still read.
        {R"({"Tags": {"Default": 0, "X": 1}, "Input0": "Jump", "MasterVolume": 0.5, "NumberOfLayers": 2,
             "Layer0": 7, "LayerName0": "A", "Layer1": 3, "LayerName1": "B"})",
         "Settings : input \"Jump\" dropped: \"Jump.pos\" is missing", true},
    };
    for (const Case& c : cases)
    {
        // A new host for each case, so no settings or tags carry over from the one before.
        EngineHost host;
        host.WriteFile("Data/Systems.sysdat", c.text);
        // The messages appear during Start, so the capture has to surround it. It is ended before
        // the display check because GoogleTest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        const bool started = host.Start();
        const std::string out = testing::internal::GetCapturedStdout();
        if (!started)
            FAIL() << "no display";
        EXPECT_NE(out.find(c.line), std::string::npos) << c.text << "\n" << out;
        Orvane& engine = *host.engine;
        EXPECT_EQ(engine.GetGameObjectFactory().GetTagList().count("X"), c.tagsKept ? 1u : 0u) << c.text;
        EXPECT_EQ(engine.GetGameObjectFactory().GetTagList().count("Default"), 1u);
        // Tells the object cases from the unreadable ones by their first two characters: "{ not
        // json" has a space after the brace and "[1, 2]" opens with a bracket. A new readable case
        // must therefore begin with a brace directly followed by a quote.
        const bool valid = c.text[0] == '{' && c.text[1] == '"';
        // Both readable cases give 2 layers and volume 0.5; the defaults are 1 and 1.0.
        EXPECT_EQ(engine.GetSystem<CollisionSystem>()->GetNumberOfLayers(), valid ? 2u : 1u) << c.text;
        EXPECT_EQ(engine.GetSystem<AudioManager>()->GetMasterVolume(), valid ? 0.5f : 1.0f) << c.text;
        // No expectation follows: two frames of play only have to run on the fallback values.
        engine.StartGame();
        host.Ticks(2);
    }
}

TEST(OrvaneSettings, ConfigurationIsWrittenSortedWithFloatVolumes)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    EngineSetup setup;
    setup.m_gameName = "G";
    setup.m_startLevelName = "Levels\\a.lvl";
    setup.m_masterVolume = 0.8f;
    // Start leaves the working directory without a Data folder, so this call has to create it as
    // well as the file.
    host.engine->SaveConfig(setup);
    const std::string text = ReadText(host.Work() / "Data" / "config.sysdat");
    EXPECT_NE(text.back(), '\n');
    const json config = json::parse(text);
    std::vector<std::string> keys;
    for (auto& [key, value] : config.items())
        keys.push_back(key);
    // The complete key set: an added or missing key fails, including those for the setup fields
    // left at their defaults.
    EXPECT_EQ(keys, (std::vector<std::string>{"BGMVolume", "FullScreen", "GameName", "Height", "MasterVolume",
                                              "MinFrameTime", "SFXVolume", "StartLevelName", "Width"}));
    // 0.8f widened to double prints as 0.800000011920929, while a double 0.8 would print as 0.8.
    EXPECT_NE(text.find("\"MasterVolume\": 0.800000011920929"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    \"BGMVolume\""), std::string::npos) << "indent of 4";

    // The host's document, with a resolution change, goes to the save folder.
    host.engine->GetConfigData() = json{{"FullScreen", false}};
    // One call both updates the document in memory and writes it out; no separate save follows.
    host.engine->SetResolution(1280, 720);
    EXPECT_EQ(host.engine->GetConfigData().at("Width"), 1280);
    const json exported = json::parse(ReadText(SaveFolder(host) / "Data" / "config.sysdat"));
    EXPECT_EQ(exported.at("Width"), 1280);
    EXPECT_EQ(exported.at("Height"), 720);
    EXPECT_FALSE(host.engine->GetFullScreen());
}

// The old file stays whole when the new one cannot be written.
TEST(OrvaneSettings, FailedWriteKeepsTheOldFile)
{
    EngineHost host;
    host.WriteFile("Data/Systems.sysdat", kSettings);
    fs::create_directories(host.Work() / "Data" / "Systems.sysdat.tmp"); // the temporary cannot be made
    if (!host.Start())
        FAIL() << "no display";
    // Started only now, so that start-up output stays out of the exact comparison below; shutdown
    // may print that one line and nothing else.
    testing::internal::CaptureStdout();
    host.Terminate();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fail to open file to save systems\n");
    // Compared as text, not as JSON, so even a rewrite with equal values but different spacing
    // would fail.
    EXPECT_EQ(ReadText(host.Work() / "Data" / "Systems.sysdat"), kSettings);
}
