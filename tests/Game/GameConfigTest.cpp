// The game program's configuration: which copy is read, what it sets, and what a broken
// copy costs.
#include "Core/Orvane.h"
#include "Core/Window.h"

#include "Support/Occurrences.h"
#include "Support/ScopedBuildKind.h"
#include "Support/TempEngineFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

using namespace OrvaneEngine;
using OrvaneTest::Occurrences;
using OrvaneTest::ScopedBuildKind;
using OrvaneTest::TempEngineFolders;
namespace fs = std::filesystem;

namespace
{
// Name, level and size differ from the player's copy, so a test can tell which file was applied.
// MinFrameTime and MasterVolume are there to show that extra keys survive a save.
const char* kShipped = R"({"GameName": "Shipped Game", "StartLevelName": "Intro.lvl", "Width": 1024,
    "Height": 768, "FullScreen": false, "MinFrameTime": 0.016, "MasterVolume": 0.5})";
const char* kPlayer = R"({"GameName": "Player Game", "StartLevelName": "Castle.lvl", "Width": 640,
    "Height": 480, "FullScreen": false})";

// Reads in binary so comparisons are byte for byte. A missing file comes back as an empty string,
// which is why absence is tested with fs::exists instead.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game program's root as its entry point makes it, in fresh folders.
struct GameStart
{
    TempEngineFolders folders;
    // Has to be in force before the root is constructed: the game program reads its configuration
    // there, the library does not.
    ScopedBuildKind kind{BuildKind::GameProgram};
    std::unique_ptr<::Window> window;
    std::unique_ptr<Orvane> root;
    std::string output;

    fs::path PlayerCopy() const { return folders.Home() / "Documents" / "Games" / "Molvy Trask!" / "Data" / "config.sysdat"; }
    fs::path ShippedCopy() const { return folders.Work() / "Data" / "config.sysdat"; }
    void WritePlayer(const std::string& text) const
    {
        // An output stream creates the file but not its folders, so the save folder has to be made
        // first.
        fs::create_directories(PlayerCopy().parent_path());
        std::ofstream(PlayerCopy(), std::ios::binary) << text;
    }
    void WriteShipped(const std::string& text) const { folders.WriteFile("Data/config.sysdat", text); }

    // Configuration is read inside the root's constructor, so both copies must be written before
    // this call. Only that constructor is captured, which lets a test demand that output is
    // exactly empty.
    void Construct()
    {
        window = std::make_unique<::Window>(nullptr, 0, 800, 600);
        testing::internal::CaptureStdout();
        root = std::make_unique<Orvane>(window.get());
        output = testing::internal::GetCapturedStdout();
    }
    ~GameStart()
    {
        // The root was given a raw pointer to the window, so it has to go first.
        root.reset();
        window.reset();
    }

    // What a run without a usable configuration looks like. The null document shows that nothing
    // of a rejected copy is kept, and the size is the one the window was constructed with.
    void ExpectDefaults() const
    {
        EXPECT_EQ(root->GetGSM().GetLevelName(), "Default");
        EXPECT_EQ(root->GetGSM().GetNextGameState(), Load);
        EXPECT_EQ(window->GetWidth(), 800);
        EXPECT_EQ(window->GetHeight(), 600);
        EXPECT_FALSE(window->IsFullScreen());
        EXPECT_TRUE(root->GetConfigData().is_null());
        EXPECT_FALSE(root->GetFullScreen());
    }
};
}

TEST(GameConfig, BothCopiesReadOnlyThePlayersAndLeaveTheShippedOneAlone)
{
    GameStart start;
    start.WriteShipped(kShipped);
    start.WritePlayer(kPlayer);
    start.Construct();
    EXPECT_EQ(start.output, "");
    EXPECT_EQ(start.root->GetGSM().GetGameName(), "Player Game");
    EXPECT_EQ(start.root->GetGSM().GetLevelName(), "Castle.lvl");
    EXPECT_EQ(start.root->GetGSM().GetNextGameState(), Load);
    EXPECT_EQ(start.window->GetWidth(), 640);
    EXPECT_EQ(start.window->GetHeight(), 480);
    EXPECT_EQ(start.window->GetWindowTitle(), "Window") << "the game name is not the title";
    EXPECT_EQ(Read(start.ShippedCopy()), kShipped);
    // The text above is not in the four-space layout a save produces, so a rewrite would show up
    // here even with equal values.
    EXPECT_EQ(Read(start.PlayerCopy()), kPlayer) << "a copy that read is not written back";
}

TEST(GameConfig, OnlyTheShippedCopyIsCopiedToThePlayersIndentedByFour)
{
    GameStart start;
    start.WriteShipped(kShipped);
    start.Construct();
    EXPECT_EQ(start.output, "");
    EXPECT_EQ(start.root->GetGSM().GetGameName(), "Shipped Game");
    EXPECT_EQ(start.root->GetGSM().GetLevelName(), "Intro.lvl");
    EXPECT_EQ(start.window->GetWidth(), 1024);
    const json shipped = json::parse(kShipped);
    // Compared with the parsed document's own dump, since the library orders keys by name and the
    // copy therefore differs from the shipped text in both order and spacing.
    EXPECT_EQ(Read(start.PlayerCopy()), shipped.dump(4));
    EXPECT_EQ(Read(start.ShippedCopy()), kShipped);

    // Later changes go to the player's copy only, carrying the keys the loader never reads.
    start.root->SetResolution(1280, 720);
    // Changing the resolution saves at once: the file is read back with the root still alive.
    const json written = json::parse(Read(start.PlayerCopy()));
    EXPECT_EQ(written.at("Width"), 1280);
    EXPECT_EQ(written.at("Height"), 720);
    EXPECT_EQ(written.at("MinFrameTime"), 0.016);
    EXPECT_EQ(written.at("MasterVolume"), 0.5);
    EXPECT_EQ(written.at("GameName"), "Shipped Game");
    EXPECT_EQ(Read(start.ShippedCopy()), kShipped);
}

// Having no configuration is a normal start, not an error, so nothing is printed and no file is
// made up from the defaults.
TEST(GameConfig, NeitherCopyIsSilentAndKeepsTheDefaults)
{
    GameStart start;
    start.Construct();
    EXPECT_EQ(start.output, "");
    start.ExpectDefaults();
    EXPECT_FALSE(fs::exists(start.PlayerCopy()));
    EXPECT_TRUE(fs::is_directory(start.PlayerCopy().parent_path())) << "the save folder is made first";
}

TEST(GameConfig, FullScreenAndTheDefaultLevelAreRecordedBeforeTheWindowExists)
{
    GameStart start;
    // A start level spelled "Default" must load just like any other name.
    start.WriteShipped(R"({"GameName": "G", "StartLevelName": "Default", "Width": 1600, "Height": 900,
        "FullScreen": true})");
    start.Construct();
    EXPECT_EQ(start.window->GetHWND(), nullptr);
    EXPECT_TRUE(start.window->IsFullScreen()) << "creation applies the recorded mode";
    EXPECT_EQ(start.window->GetWidth(), 1600);
    EXPECT_EQ(start.window->GetHeight(), 900);
    EXPECT_TRUE(start.root->GetFullScreen());
    EXPECT_EQ(start.root->GetGSM().GetLevelName(), "Default");
    EXPECT_EQ(start.root->GetGSM().GetNextGameState(), Load);
}

// The numbers are held as text and pasted unquoted into the JSON, so a case can hold a value far
// beyond the window's short, up to the largest 64-bit unsigned integer.
TEST(GameConfig, SizesClampToTheWindowsRangeBeforeTheyNarrow)
{
    struct Case
    {
        const char* width;
        const char* height;
        short wantWidth;
        short wantHeight;
    };
    // The range is 1 to 32767. Clamping has to come before the conversion to short: 32768 clamps
    // to 32767, whereas narrowed first it would turn negative, and 65537 would pass as a
    // believable 1.
    const Case cases[] = {
        {"0", "0", 1, 1},
        {"32767", "32768", 32767, 32767},
        {"65536", "65537", 32767, 32767}, // would wrap to 0 and 1
        {"18446744073709551615", "100000", 32767, 32767},
        {"1", "2", 1, 2},
    };
    for (const Case& c : cases)
    {
        GameStart start;
        start.WriteShipped(std::string(R"({"GameName": "G", "StartLevelName": "L", "FullScreen": false, "Width": )") +
                           c.width + ", \"Height\": " + c.height + "}");
        start.Construct();
        EXPECT_EQ(start.output, "") << c.width;
        EXPECT_EQ(start.window->GetWidth(), c.wantWidth) << c.width;
        EXPECT_EQ(start.window->GetHeight(), c.wantHeight) << c.height;
    }
}

// Each bad copy: the fault the line names.
struct BadFile
{
    // Names the case in failure messages; fault is a piece of text looked for in the printed line.
    const char* what;
    std::string text;
    const char* fault;
};

// The field cases start from the valid player's copy and change one key, so the reported fault can
// only come from that key. A new required key should get both a missing and a wrong-type case
// here.
std::vector<BadFile> BadFiles()
{
    const auto without = [](const char* key) {
        json document = json::parse(kPlayer);
        document.erase(key);
        return document.dump();
    };
    // Passing nullptr stores a JSON null, which is a present key of the wrong type and so is
    // reported differently from a missing one.
    const auto with = [](const char* key, const json& value) {
        json document = json::parse(kPlayer);
        document[key] = value;
        return document.dump();
    };
    return {
        {"not JSON", R"({"GameName": "Player Game", )", "parse error"},
        {"empty", "", ""},
        {"two documents", std::string(kPlayer) + " {}", ""},
        {"an array", "[1, 2]", "not an object"},
        {"no GameName", without("GameName"), "\"GameName\" is missing"},
        {"no StartLevelName", without("StartLevelName"), "\"StartLevelName\" is missing"},
        {"no Width", without("Width"), "\"Width\" is missing"},
        {"no Height", without("Height"), "\"Height\" is missing"},
        {"no FullScreen", without("FullScreen"), "\"FullScreen\" is missing"},
        {"GameName a number", with("GameName", 5), "\"GameName\" must be a string"},
        {"StartLevelName null", with("StartLevelName", nullptr), "\"StartLevelName\" must be a string"},
        {"Width a string", with("Width", "800"), "\"Width\" must be an unsigned integer"},
        {"Width negative", with("Width", -800), "\"Width\" must be an unsigned integer"},
        {"Height fractional", with("Height", 600.5), "\"Height\" must be an unsigned integer"},
        {"FullScreen a number", with("FullScreen", 1), "\"FullScreen\" must be a boolean"},
        {"FullScreen a string", with("FullScreen", "true"), "\"FullScreen\" must be a boolean"},
    };
}

TEST(GameConfig, ABrokenPlayersCopyIsKeptAndReplacedByTheShippedOne)
{
    for (const BadFile& bad : BadFiles())
    {
        // Fresh folders for each case, so a copy repaired or set aside by one case cannot help the
        // next.
        GameStart start;
        start.WriteShipped(kShipped);
        start.WritePlayer(bad.text);
        start.Construct();
        // The message names the file in the engine's backslash form, while the checks on disk use
        // the native path.
        const std::string player = start.root->GetSaveFolder() + "Data\\config.sysdat";
        EXPECT_EQ(Occurrences(start.output, "Fail to read configuration " + player), 1) << bad.what << ": " << start.output;
        EXPECT_NE(start.output.find(bad.fault), std::string::npos) << bad.what << ": " << start.output;
        // Nothing of the broken copy applied, all of the shipped one did.
        EXPECT_EQ(start.root->GetGSM().GetGameName(), "Shipped Game") << bad.what;
        EXPECT_EQ(start.root->GetGSM().GetLevelName(), "Intro.lvl") << bad.what;
        EXPECT_EQ(start.window->GetWidth(), 1024) << bad.what;
        EXPECT_EQ(start.window->GetHeight(), 768) << bad.what;
        EXPECT_EQ(Read(start.PlayerCopy()), json::parse(kShipped).dump(4)) << bad.what;
        // The suffix is added to the whole name, giving config.sysdat.bad, and the file holds the
        // player's exact bytes, so hand-made edits can be recovered.
        EXPECT_EQ(Read(start.PlayerCopy().string() + ".bad"), bad.text) << bad.what << ": kept beside first";
    }
}

TEST(GameConfig, ABrokenShippedCopyGivesTheDefaultsAndWritesNothing)
{
    for (const BadFile& bad : BadFiles())
    {
        GameStart start;
        start.WriteShipped(bad.text);
        start.Construct();
        EXPECT_EQ(Occurrences(start.output, "Fail to read configuration Data\\config.sysdat"), 1)
            << bad.what << ": " << start.output;
        // One newline means the failure line is all that was printed; the missing player's copy
        // adds no complaint.
        EXPECT_EQ(Occurrences(start.output, "\n"), 1) << bad.what << ": " << start.output;
        EXPECT_NE(start.output.find(bad.fault), std::string::npos) << bad.what << ": " << start.output;
        start.ExpectDefaults();
        // A copy is made for the player only from a document that was accepted.
        EXPECT_FALSE(fs::exists(start.PlayerCopy())) << bad.what;
    }
}

TEST(GameConfig, BothCopiesBrokenGiveTheDefaultsAndTheFirstSaveKeepsThePlayersCopy)
{
    GameStart start;
    // Valid JSON but an array, so it fails on shape and not on parsing.
    start.WriteShipped("[]");
    start.WritePlayer(R"({"GameName": 1})");
    start.Construct();
    // One line for each copy: the player's is tried, then the shipped one.
    EXPECT_EQ(Occurrences(start.output, "Fail to read configuration "), 2) << start.output;
    start.ExpectDefaults();
    EXPECT_EQ(Read(start.PlayerCopy()), R"({"GameName": 1})") << "nothing replaces it";

    // Captured only to keep the save's output off the console; its text is not checked.
    testing::internal::CaptureStdout();
    start.root->SetResolution(1280, 720);
    testing::internal::GetCapturedStdout();
    // The unreadable copy is set aside at the first save, not at start, so a run that changes
    // nothing leaves it in place.
    EXPECT_EQ(Read(start.PlayerCopy().string() + ".bad"), R"({"GameName": 1})");
    EXPECT_EQ(json::parse(Read(start.PlayerCopy())).at("Width"), 1280);
}

TEST(GameConfig, APlayersCopyThatIsAFolderFallsBackToTheShippedOne)
{
    GameStart start;
    start.WriteShipped(kShipped);
    // Makes a folder at the file's own path, so the path exists but cannot be read as a document.
    fs::create_directories(start.PlayerCopy());
    start.Construct();
    EXPECT_EQ(Occurrences(start.output, "Fail to read configuration "), 1) << start.output;
    EXPECT_EQ(start.root->GetGSM().GetLevelName(), "Intro.lvl");
}

TEST(GameConfig, TheLibraryReadsNoConfiguration)
{
    TempEngineFolders folders;
    // Put where the game program would find it, so the defaults below show that it was ignored and
    // not merely absent.
    folders.WriteFile("Data/config.sysdat", kShipped);
    ::Window window(nullptr, 0, 800, 600);
    Orvane root(&window);
    EXPECT_TRUE(root.GetConfigData().is_null());
    EXPECT_EQ(root.GetGSM().GetLevelName(), "Default");
    EXPECT_EQ(window.GetWidth(), 800);
    // Without the game program's build kind not even the save folder is created.
    EXPECT_FALSE(fs::exists(folders.Home() / "Documents"));
}
