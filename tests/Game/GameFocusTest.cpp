// The game program's window losing and regaining the keyboard focus on a real X server, as
// a click on another window does: its start level's script reports what it sees.
#include "Support/Display.h"
#include "Support/FactoryFixture.h"
#include "Support/GameProcess.h"
#include "Support/Lines.h"
#include "Support/TempEngineFolders.h"
#include "Support/XWindows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace OrvaneTest;

namespace
{
// Says when it starts, hears a pause or an unpause, and whenever the time scale or the
// state of the "Probe" key (the space bar) differs from the last frame's. "Resume" (R)
// unpauses, for another try after some other program took the focus.
const char* const kReporter = R"(
local last = nil
local function Say(text)
    io.stdout:write(text, "\n")
    io.stdout:flush()
end
function Initialize()
    local script = this:GetScriptComponent()
    script:RegisterPauseEvent()
    script:RegisterUnpauseEvent()
    Say("started")
end
function Update(dt)
    if Input.OnButtonDown("Resume") and Time.GetTimeScale() == 0 then
        System.Unpause()
    end
    local line = string.format("scale %g key %d", Time.GetTimeScale(), Input.OnButtonDown("Probe") and 1 or 0)
    if line ~= last then
        Say(line)
        last = line
    end
end
function OnPauseEvent(event) Say("pause") end
function OnUnpauseEvent(event) Say("unpause") end
)";

// A game folder whose start level holds one object running the reporter.
void WriteReportingGame(const TempEngineFolders& folders)
{
    World world;
    world.Make("Reporter");
    nlohmann::json objects = nlohmann::json::parse(world.Saved());
    world.factory.ClearFactory();
    objects["Factory"]["ScriptComponent"] = {
        {"CapacityOfVector", 64},
        {"Data_1",
         {{"AttachedID", 0}, {"Enabled", true}, {"ID", 0}, {"ExposeVariables", {{"Count", 0}}},
          {"Scripts", {"Reporter.lua"}}}},
        {"FreeIndices", nlohmann::json::array()},
        {"NoOfElements", 1},
        {"NoOfPages", 1},
        {"PageSize", 64}};
    folders.WriteFile("Levels/Probe.lvl", nlohmann::json{{"GameObjectFactory", objects}, {"Graphics", {}}}.dump());
    folders.WriteFile("Scripts/Reporter.lua", kReporter);
    folders.WriteFile("Data/config.sysdat", R"({"GameName": "Probe", "StartLevelName": "Probe", "Width": 800,
        "Height": 600, "FullScreen": false})");
    folders.WriteFile("Data/Systems.sysdat", R"({"Tags": {"Default": 0},
        "Input0": "Probe", "Probe.pos": 32, "Probe.neg": 0, "Probe.apos": 0, "Probe.aneg": 0, "Probe.weight": 1.0,
        "Input1": "Resume", "Resume.pos": 82, "Resume.neg": 0, "Resume.apos": 0, "Resume.aneg": 0,
        "Resume.weight": 1.0, "Input2": null})");
}

enum class Seen
{
    Yes,
    // The focus left the window the test gave it to: another program's window took it
    // (each new one does on this server), and what the game reports says nothing.
    Disturbed,
    No
};

constexpr unsigned long kAnyFocus = ~0ul;

// Reads the game's report as it grows: its lines after a mark, and its last time scale and
// key state, each waited for while the focus stays on the given window.
class Report
{
public:
    // Every wait ends by the deadline, so a game that never reports fails in time.
    Report(const GameProcess& game, std::chrono::seconds limit)
        : m_game(game), m_deadline(std::chrono::steady_clock::now() + limit)
    {
    }

    // From now on: a line is looked for only after those written so far.
    void Mark() { m_mark = SplitLines(m_game.Output()).size(); }
    // The index of the line the last wait found.
    std::size_t Found() const { return m_found; }

    Seen WaitForLine(const std::string& wanted, unsigned long focus)
    {
        return Wait(focus, [&](const std::vector<std::string>& lines) {
            for (std::size_t i = m_mark; i < lines.size(); ++i)
                if (lines[i] == wanted)
                {
                    m_found = i;
                    return true;
                }
            return false;
        });
    }
    // Ends at once (No) on a state written after the line the last wait found that starts
    // with `never`.
    Seen WaitForState(const std::string& wanted, unsigned long focus, const std::string& never = "")
    {
        bool refused = false;
        const Seen seen = Wait(focus, [&](const std::vector<std::string>& lines) {
            const std::string since = State(lines, m_found + 1);
            refused = !never.empty() && since.rfind(never, 0) == 0;
            return refused || State(lines, 0) == wanted;
        });
        return refused ? Seen::No : seen;
    }
    std::string State() const { return State(SplitLines(m_game.Output()), 0); }

private:
    // The last line about the time scale and the key, from the line `first` on; empty for none.
    static std::string State(const std::vector<std::string>& lines, std::size_t first)
    {
        for (std::size_t i = lines.size(); i > first; --i)
            if (lines[i - 1].rfind("scale ", 0) == 0)
                return lines[i - 1];
        return "";
    }
    template <typename Done>
    Seen Wait(unsigned long focus, Done done)
    {
        do
        {
            if (done(SplitLines(m_game.Output())))
                return Seen::Yes;
            if (focus != kAnyFocus && FocusedWindow() != focus)
                return Seen::Disturbed;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < m_deadline);
        return Seen::No;
    }

    const GameProcess& m_game;
    const std::chrono::steady_clock::time_point m_deadline;
    std::size_t m_mark = 0;
    std::size_t m_found = 0;
};

bool Key(const char* action, const char* key)
{
    return RunProgram({"xdotool", action, key}) == 0;
}

// However the test ends, the keys are up and the focus follows the pointer again, for the
// next program on the server.
struct Released
{
    ~Released()
    {
        Key("keyup", "space");
        Key("keyup", "r");
        ReleaseFocus();
    }
};
}

// Focus lost: the game pauses (time scale 0, the pause heard), the held key reads 0. Focus
// regained: the keys are read again, but the game stays paused.
TEST(GameFocus, LosingTheFocusPausesAndRegainingItOnlyGivesTheKeysBack)
{
    TempEngineFolders folders;
    WriteReportingGame(folders);
    Released released;
    SpareWindow spare;
    ASSERT_NE(spare.Id(), 0u) << "no display";
    GameProcess game(folders.Home());
    // A test that stops early closes the game rather than wait for it.
    struct Closed
    {
        GameProcess& game;
        ~Closed()
        {
            if (game.Pid() != 0)
                kill(game.Pid(), SIGTERM);
        }
    } closed{game};
    const unsigned long window = game.Window();
    ASSERT_NE(window, 0u) << game.Wait().output;
    Report report(game, std::chrono::seconds(150));
    ASSERT_EQ(report.WaitForLine("started", kAnyFocus), Seen::Yes) << game.Output();

    // One try of the whole round; another when some other program took the focus. Once the
    // game has paused, time running again is a fault, whatever the focus did.
    std::string step;
    std::size_t pausedAt = 0;
    auto round = [&]() -> Seen {
        step = "focused, running";
        EXPECT_TRUE(Key("keyup", "space"));
        if (!FocusWindow(window, 30))
            return Seen::No;
        if (report.State().rfind("scale 0", 0) == 0)
        {
            report.Mark();
            EXPECT_TRUE(Key("keydown", "r"));
            const Seen resumed = report.WaitForLine("unpause", window);
            EXPECT_TRUE(Key("keyup", "r"));
            if (resumed != Seen::Yes)
                return resumed;
        }
        if (const Seen s = report.WaitForState("scale 1 key 0", window); s != Seen::Yes)
            return s;
        step = "focused, the key held";
        EXPECT_TRUE(Key("keydown", "space"));
        if (const Seen s = report.WaitForState("scale 1 key 1", window); s != Seen::Yes)
            return s;

        step = "focus lost: paused";
        report.Mark();
        if (!FocusWindow(spare.Id(), 30))
            return Seen::No;
        if (const Seen s = report.WaitForLine("pause", spare.Id()); s != Seen::Yes)
            return s;
        pausedAt = report.Found();
        step = "focus lost: the held key cleared";
        if (const Seen s = report.WaitForState("scale 0 key 0", spare.Id(), "scale 1"); s != Seen::Yes)
            return s;

        step = "focus regained: keys again, still paused";
        if (!FocusWindow(window, 30))
            return Seen::No;
        // Pressed anew once the game has its focus back.
        EXPECT_TRUE(Key("keyup", "space"));
        EXPECT_TRUE(Key("keydown", "space"));
        if (const Seen s = report.WaitForState("scale 0 key 1", window, "scale 1"); s != Seen::Yes)
            return s;
        step = "focus regained: the key released";
        EXPECT_TRUE(Key("keyup", "space"));
        return report.WaitForState("scale 0 key 0", window, "scale 1");
    };
    Seen seen = Seen::Disturbed;
    for (int attempt = 0; attempt < 20 && seen == Seen::Disturbed; ++attempt)
    {
        if (attempt > 0)
            std::fprintf(stderr, "another window took the focus; round %d\n", attempt + 1);
        seen = round();
    }
    ASSERT_EQ(seen, Seen::Yes) << (seen == Seen::Disturbed ? "other windows took the focus every time\n" : "")
                               << "at: " << step << "\n" << game.Output();

    ASSERT_TRUE(RequestWindowClose(window));
    const GameRun ran = game.Wait();
    EXPECT_EQ(ran.code, 0) << ran.output;
    // Only the focus changed from that pause on: time never ran again.
    const std::vector<std::string> lines = SplitLines(ran.output);
    for (std::size_t i = pausedAt; i < lines.size(); ++i)
    {
        EXPECT_NE(lines[i], "unpause") << "line " << i << "\n" << ran.output;
        EXPECT_NE(lines[i].rfind("scale 1", 0), 0u) << "line " << i << "\n" << ran.output;
    }
}
