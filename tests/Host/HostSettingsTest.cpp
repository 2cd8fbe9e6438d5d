// The settings and configuration files as a user leaves them: hand-edited, damaged, linked,
// read-only, in folders that are gone. This program links only the shared library.
#include "Core/EngineSetup.h"
#include "Core/Orvane.h"
#include "System/General/AudioManager.h"
#include "System/General/CollisionSystem.h"
#include "System/Graphics/Graphics.h"

#include "Support/EngineHost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;
using OrvaneTest::ReadText;
namespace fs = std::filesystem;

namespace
{
// A settings file as a user might have edited it: every owner has something in it.
json GoodSettings()
{
    // The values differ from the engine's defaults, so reading them can be told from falling back:
    // 0.25 against a volume of 1.0, 2.0 against a gamma of 2.2 or 1.35, two layers against one.
    // 4294967295 is the largest value 32 bits can hold.
    return {{"Tags", {{"Default", 0}, {"Enemy", 1}}},
            {"NumberOfLayers", 2},
            {"Layer0", 4294967295u},
            {"Layer1", 1},
            {"LayerName0", "Default"},
            {"LayerName1", "Walls"},
            {"MasterVolume", 0.25},
            {"Input0", "Jump"},
            {"Jump.pos", 32},
            {"Jump.neg", 4294967295u},
            {"Jump.apos", 1118481},
            {"Jump.aneg", 4294967295u},
            {"Jump.weight", 3.0},
            {"Input1", "Fire"},
            {"Fire.pos", 70},
            {"Fire.neg", 4294967295u},
            {"Fire.apos", 4294967295u},
            {"Fire.aneg", 4294967295u},
            {"Fire.weight", 1.0},
            {"Input2", nullptr},
            {"Gamma", 2.0},
            {"GlobalBloom", false},
            {"GlobalShadows", true},
            {"GlobalVFX", true}};
}

const fs::path kSettings = fs::path("Data") / "Systems.sysdat";
const fs::path kKept = fs::path("Data") / "Systems.sysdat.bad";

// What the engine read, by owner.
struct Seen
{
    // Look and the expected values below fill these members by position, so a new member or a
    // changed order has to be followed in both.
    bool enemyTag, jump, fire;
    unsigned layers;
    float volume, gamma;
};

Seen Look(Orvane& engine)
{
    const auto& map = engine.GetInput().GetInputMap();
    return {engine.GetGameObjectFactory().GetTagList().count("Enemy") == 1,
            map.count("Jump") == 1,
            map.count("Fire") == 1,
            engine.GetSystem<CollisionSystem>()->GetNumberOfLayers(),
            engine.GetSystem<AudioManager>()->GetMasterVolume(),
            engine.GetGraphics()->GetGamma()};
}

const Seen kAllRead{true, true, true, 2, 0.25f, 2.0f};
// An unreadable file is not read at all: the renderer keeps its constructor's gamma (a file
// that is read and lacks the key falls back to 1.35).
const Seen kDefaults{false, false, false, 1, 1.0f, 2.2f};
}

// A damaged file never stops start-up: what can be read is used, the rest keeps its default,
// and before the file is written over it is kept aside, so a user's one typo costs nothing.
TEST(HostSettings, DamagedSettingsStartWithDefaultsAndAreKeptAside)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> text; // empty: a folder stands at the path
        // A part of the start-up output. The empty string is found in any output, so the intact
        // case does not check what start-up prints.
        const char* line;
        Seen seen;
        bool kept;
    };
    // The returned function holds its own copy of edit, since the parameter is gone by the time
    // the cases run, and starts from a fresh document, so no edit reaches another case.
    auto edited = [](std::function<void(json&)> edit) {
        return [edit] {
            json document = GoodSettings();
            edit(document);
            return document.dump(4);
        };
    };
    const std::string good = GoodSettings().dump(4);
    // A file that cannot be parsed, is not UTF-8 or is not an object yields kDefaults; one bad
    // value in a readable file costs only its own group, as Jump goes and Fire stays. In the UTF-8
    // case byte 14 counts from zero: the text up to the quote before caf fills bytes 0 to 10, caf
    // 11 to 13, and \xe9 is next. -1e39 is a valid double but past the range of a float, and
    // 4294967296 is one more than 32 bits can hold. A dropped gamma gives 1.35, not 2.2, because
    // the file itself was read.
    const Case cases[] = {
        {"intact", [&] { return good; }, "", kAllRead, false},
        {"truncated", [&] { return good.substr(0, good.size() / 2); },
         "Fail to read system settings : Data\\Systems.sysdat : [json.exception.parse_error.101]", kDefaults, true},
        {"a folder", nullptr, "Fail to read system settings : Data\\Systems.sysdat : is a folder", kDefaults, false},
        {"not UTF-8", [&] { return "{\"Tags\": {\"caf\xe9\": 1}}"; }, "is not valid UTF-8 at byte 14", kDefaults, true},
        {"not an object", [] { return std::string("[1, 2]"); }, "Data\\Systems.sysdat is not an object", kDefaults,
         true},
        {"an input entry without its keys", edited([](json& d) { d.erase("Jump.pos"); }),
         "Settings : input \"Jump\" dropped: \"Jump.pos\" is missing", {true, false, true, 2, 0.25f, 2.0f}, true},
        {"a huge volume", edited([](json& d) { d["MasterVolume"] = 1e308; }),
         "Settings : \"MasterVolume\" dropped: 1e+308 is not a volume", {true, true, true, 2, 1.0f, 2.0f}, true},
        {"a huge key code", edited([](json& d) { d["Fire.pos"] = 1e300; }),
         "Settings : input \"Fire\" dropped: \"Fire.pos\" 1e+300 cannot be used", {true, true, false, 2, 0.25f, 2.0f},
         true},
        {"a huge gamma", edited([](json& d) { d["Gamma"] = -1e39; }),
         "Settings : the renderer settings dropped: \"Gamma\" is missing or cannot be used",
         {true, true, true, 2, 0.25f, 1.35f}, true},
        {"a layer mask past 32 bits", edited([](json& d) { d["Layer1"] = 4294967296ull; }),
         "Settings : the collision layers dropped: \"Layer1\" is not a layer mask", {true, true, true, 1, 0.25f, 2.0f},
         true},
        {"a negative tag id", edited([](json& d) { d["Tags"]["Enemy"] = -1; }),
         "Settings : \"Tags\" dropped: the id of \"Enemy\", -1, cannot be used; the tag list is kept",
         {false, true, true, 2, 0.25f, 2.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineHost host;
        const std::string text = c.text ? c.text() : std::string();
        if (c.text)
            host.WriteFile(kSettings.string(), text);
        else
            fs::create_directories(host.Work() / kSettings);
        // Only one capture of stdout can be active, so it is ended before the early return below;
        // FAIL leaves the test at once.
        testing::internal::CaptureStdout();
        const bool started = host.Start();
        const std::string out = testing::internal::GetCapturedStdout();
        if (!started)
            FAIL() << "no display";
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        const Seen seen = Look(*host.engine);
        EXPECT_EQ(seen.enemyTag, c.seen.enemyTag);
        EXPECT_EQ(seen.jump, c.seen.jump);
        EXPECT_EQ(seen.fire, c.seen.fire);
        EXPECT_EQ(seen.layers, c.seen.layers);
        EXPECT_EQ(seen.volume, c.seen.volume);
        EXPECT_EQ(seen.gamma, c.seen.gamma);
        host.engine->StartGame();
        host.Ticks(2);

        // A second capture holds the shutdown lines alone, so they can be compared whole instead
        // of searched.
        testing::internal::CaptureStdout();
        host.Terminate();
        const std::string shutdown = testing::internal::GetCapturedStdout();
        if (!c.text)
        {
            EXPECT_TRUE(fs::is_directory(host.Work() / kSettings)) << "a folder is left as it is";
            EXPECT_EQ(shutdown, "Fail to open file to save systems\n");
            continue;
        }
        EXPECT_EQ(fs::exists(host.Work() / kKept), c.kept);
        if (c.kept)
        {
            // The bytes match even for the text with \xe9, which shows that the copy is of the
            // file itself and not of a re-written document.
            EXPECT_EQ(ReadText(host.Work() / kKept), text) << "the old file, byte for byte";
            EXPECT_EQ(shutdown, "Settings : Data\\Systems.sysdat could not be read; the old file is kept as "
                                "Data\\Systems.sysdat.bad\n");
        }
        // What is written back is whole: no half-read entry, no number turned into null.
        const json written = json::parse(ReadText(host.Work() / kSettings));
        // 1e308 narrowed to a float becomes infinity, and nlohmann::json writes a number that is
        // not finite as null, which would fail here.
        EXPECT_TRUE(written.at("MasterVolume").is_number());
        // A dropped input is absent from the new file, so the .bad copy is the one place where the
        // user's entry survives.
        EXPECT_EQ(written.contains("Jump.pos"), c.seen.jump);
        EXPECT_EQ(written.contains("Fire.pos"), c.seen.fire);
    }
}

// A second failure of a file already kept aside keeps the newest copy; a file that read well
// later is not copied at all.
TEST(HostSettings, OnlyTheFirstWriteOverAnUnreadFileKeepsIt)
{
    EngineHost host;
    host.WriteFile(kSettings.string(), "{ typo");
    // The older copy must give way: the check below finds the text of the latest damaged file in
    // its place.
    host.WriteFile(kKept.string(), "an older copy");
    if (!host.Start())
        FAIL() << "no display";
    testing::internal::CaptureStdout();
    // The first call copies the unread file aside and then replaces it. A second copy would put
    // the engine's own output over the user's text, so both the exact match on one line and the
    // check for "{ typo" would fail.
    host.engine->SerializeSystems();
    host.engine->SerializeSystems();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Settings : Data\\Systems.sysdat could not be read; the old file is kept as Data\\Systems.sysdat.bad\n");
    EXPECT_EQ(ReadText(host.Work() / kKept), "{ typo");
    host.Terminate();

    EngineHost again;
    again.WriteFile(kSettings.string(), GoodSettings().dump());
    if (!again.Start())
        FAIL() << "no display";
    again.Terminate();
    EXPECT_FALSE(fs::exists(again.Work() / kKept));
}

// Replacing a file keeps what the user set on it.
TEST(HostSettings, ReplacingTheSettingsFileKeepsLinksModesAndReadOnlyFiles)
{
    struct Case
    {
        const char* name;
        std::function<void(const EngineHost&)> prepare;
        std::function<void(const EngineHost&, const std::string& old)> check;
        const char* shutdownLine;
    };
    const Case cases[] = {
        {"read-only",
         [](const EngineHost& h) { fs::permissions(h.Work() / kSettings, fs::perms(0444)); },
         [](const EngineHost& h, const std::string& old) {
             EXPECT_EQ(ReadText(h.Work() / kSettings), old);
             EXPECT_EQ(fs::status(h.Work() / kSettings).permissions() & fs::perms::all, fs::perms(0444));
         },
         "Fail to open file to save systems\n"},
        {"private",
         [](const EngineHost& h) { fs::permissions(h.Work() / kSettings, fs::perms(0600)); },
         [](const EngineHost& h, const std::string& old) {
             // The Player tag added by the test makes the new text differ, so an unchanged file
             // would mean nothing was saved.
             EXPECT_NE(ReadText(h.Work() / kSettings), old);
             // 0600 is read and write for the owner alone. A replacement that is a new file would
             // get its mode from the process's umask, so the old mode has to be carried over.
             EXPECT_EQ(fs::status(h.Work() / kSettings).permissions() & fs::perms::all, fs::perms(0600));
         },
         ""},
        {"a link into a shared folder",
         [](const EngineHost& h) {
             fs::create_directories(h.Work() / "shared");
             fs::rename(h.Work() / kSettings, h.Work() / "shared" / "settings.json");
             // The target is resolved from the folder that holds the link, Data, so ../shared
             // leads to the shared folder beside it.
             fs::create_symlink("../shared/settings.json", h.Work() / kSettings);
         },
         [](const EngineHost& h, const std::string& old) {
             // Renaming a new file onto the link's own path would put a plain file in its place,
             // so the write has to go to the link's target.
             EXPECT_TRUE(fs::is_symlink(h.Work() / kSettings));
             const std::string target = ReadText(h.Work() / "shared" / "settings.json");
             EXPECT_NE(target, old);
             EXPECT_EQ(json::parse(target).at("Tags").count("Player"), 1u);
         },
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineHost host;
        const std::string old = GoodSettings().dump(4);
        host.WriteFile(kSettings.string(), old);
        c.prepare(host);
        if (!host.Start())
            FAIL() << "no display";
        host.engine->GetGameObjectFactory().AddTag("Player"); // something new to write
        testing::internal::CaptureStdout();
        host.Terminate();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.shutdownLine);
        c.check(host, old);
        EXPECT_FALSE(fs::exists(host.Work() / "Data" / "Systems.sysdat.tmp"));
        // A temporary for a linked file could stand beside the target instead of the link, so both
        // places are checked. Without the shared folder this holds by itself.
        EXPECT_FALSE(fs::exists(host.Work() / "shared" / "settings.json.tmp"));
    }
}

// Configuration writes that fail say which file and why.
TEST(HostSettings, FailedConfigurationWritesSayWhere)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    Orvane& engine = *host.engine;
    const fs::path saveFolder = host.Home() / "Documents" / "Games" / "Molvy Trask!";
    // Messages show the path as the engine builds it, with a backslash, so the expected text uses
    // the same form while the test reaches the file through fs::path.
    const std::string saved = engine.GetSaveFolder() + "Data\\config.sysdat";
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> write;
        std::string line;
    };
    // The cases share one engine and run in this order: the second removes the save folder, and
    // the third creates it again before it places its file.
    const Case cases[] = {
        {"the working directory's Data is a file",
         [&] { host.WriteFile("Data", "not a folder"); },
         [&] { engine.SaveConfig(EngineSetup{}); },
         "Fail to save configuration Data\\config.sysdat : Not a directory\n"},
        {"the save folder is gone",
         [&] { fs::remove_all(saveFolder); },
         [&] {
             engine.GetConfigData() = json{{"FullScreen", false}};
             engine.SetResolution(1280, 720);
         },
         "Fail to save configuration " + saved + " : No such file or directory\n"},
        {"a read-only configuration file",
         [&] {
             fs::create_directories(saveFolder / "Data");
             // The temporary stream closes at the end of this statement, so "{}" is written out
             // before the next line takes the write permission away.
             std::ofstream(saveFolder / "Data" / "config.sysdat") << "{}";
             fs::permissions(saveFolder / "Data" / "config.sysdat", fs::perms(0444));
         },
         [&] { engine.SaveConfigExported(); },
         "Fail to save configuration " + saved + " : is read-only\n"},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        testing::internal::CaptureStdout();
        c.write();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.name;
    }
    EXPECT_EQ(ReadText(saveFolder / "Data" / "config.sysdat"), "{}");
}

// A name that is not UTF-8 neither stops shutdown halfway nor leaves a temporary behind.
TEST(HostSettings, ShutdownCompletesWithNamesThatAreNotUtf8)
{
    EngineHost host;
    if (!host.Start())
        FAIL() << "no display";
    // \xe9 is a letter in Latin-1, but in UTF-8 it opens a three-byte sequence that never follows
    // here. The default dump of nlohmann::json throws on such a string.
    host.engine->GetGameObjectFactory().AddTag("Caf\xe9");
    host.engine->StartGame();
    host.Ticks(2);
    testing::internal::CaptureStdout();
    host.Terminate();
    const std::string out = testing::internal::GetCapturedStdout();
    // The bytes ef bf bd are U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(out, "Data\\Systems.sysdat : \"/Tags/Caf\xef\xbf\xbd\", a key, is not UTF-8; written with "
                   "replacement characters\n");
    // The engine object is still there after Terminate, so its end state can be asked for: no
    // running scheduler and no systems.
    EXPECT_FALSE(host.engine->GetScheduler().IfScheduling()) << "every step ran: the workers are joined";
    EXPECT_TRUE(host.engine->GetSystems().empty());
    const json written = json::parse(ReadText(host.Work() / kSettings));
    EXPECT_EQ(written.at("Tags").count("Caf\xef\xbf\xbd"), 1u);
    EXPECT_FALSE(fs::exists(host.Work() / "Data" / "Systems.sysdat.tmp"));
}
