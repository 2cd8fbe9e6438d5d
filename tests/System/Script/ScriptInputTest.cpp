// The Input namespace over an Input with a fake cursor, pad and keyboard.
#include "Support/FakeClock.h"
#include "Support/FakeDevices.h"
#include "Support/ScopedScriptGlobals.h"
#include "Support/ScriptFixture.h"

#include "Core/Window.h"
#include "System/Event/WindowEvents.h"
#include "System/General/Input.h"

#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Scripts run here against a real Input whose devices are fakes. Keys and the wheel reach it as
// window events, while the cursor and the pad are read when Frame() updates it, so a test changes
// a fake first and calls Frame() before looking at the result.
class ScriptInput : public ScriptFixture
{
protected:
    ScriptInput() { input.ConnectInputToWindow(window); }
    // The wrap flag is a global that outlives the fixture, and a test below switches it on;
    // without this reset the next test would start with it set.
    ~ScriptInput() override { g_mouseWrap = false; }

    // Queuing alone changes nothing; dispatching the window's messages delivers the event to
    // Input. The new state can therefore be read at once, before a Frame().
    void Key(unsigned code, bool down)
    {
        if (down)
            window.GetEventManager()->QueueEvent<WindowKeyDownEvent>(static_cast<char>(code));
        else
            window.GetEventManager()->QueueEvent<WindowKeyUpEvent>(static_cast<char>(code));
        window.DispatchMessages();
    }
    // Besides reading the devices, an update ends the "just pressed" and "just released" states,
    // so those hold from a Key() call up to the next Frame().
    void Frame() { input.Update(1.0f / 60.0f); }

    FakeClock clock;
    FakeCursor cursor;
    FakeGamepadBackend pads;
    FakeKeyboard keyboard;
    ::Window window{nullptr, 0, 100, 100};
    // Input is handed the four fakes, so it is declared after them and destroyed before them. In
    // the same way the globals below, which point at it, come after it and go first.
    Input input{clock, cursor, pads, keyboard};
    ScopedScriptGlobals globals{{.input = &input}};
};

// The key constants as the key codes of Windows and the engine's own pad codes.
TEST_F(ScriptInput, TheEightyFiveKeyConstants)
{
    struct Constant
    {
        std::string name;
        long long value;
    };
    std::vector<Constant> constants;
    for (int i = 0; i < 10; ++i)
        constants.push_back({"OE_" + std::to_string(i), 48 + i});
    // F1 is 112, so the loop counts from 1 and adds 111, which makes F12 123.
    for (int i = 1; i <= 12; ++i)
        constants.push_back({"OE_F" + std::to_string(i), 111 + i});
    // A letter's key code is its capital's character code, so 'A' gives 65. Adding c to a
    // std::string appends the character, not its number.
    for (char c = 'A'; c <= 'Z'; ++c)
        constants.push_back({std::string("OE_") + c, c});
    // These codes follow no single run, so they are written out: the pad's go from 1118470 to
    // 1118481 after the triggers and from 1118489 to 1118498 between the shoulders.
    const Constant named[] = {
        {"OE_ALT", 18},
        {"OE_SHIFT", 16},
        {"OE_BACK", 8},
        {"OE_DELETE", 46},
        {"OE_CTRL", 17},
        {"OE_ESC", 27},
        {"OE_ENTER", 13},
        {"OE_TAB", 9},
        {"OE_LMB", 1},
        {"OE_RMB", 2},
        {"OE_MMB", 4},
        {"OE_UP", 38},
        {"OE_DOWN", 40},
        {"OE_LEFT", 37},
        {"OE_RIGHT", 39},
        {"OE_SPACE", 32},
        {"OE_MINUS", 189},
        {"OE_GAMEPADLEFTSTICKX", 1118465},
        {"OE_GAMEPADLEFTSTICKY", 1118466},
        {"OE_GAMEPADRIGHTSTICKX", 1118467},
        {"OE_GAMEPADRIGHTSTICKY", 1118468},
        {"OE_GAMEPADLEFTTRIGGER", 1118469},
        {"OE_GAMEPADRIGHTTRIGGER", 1118470},
        {"OE_GAMEPADDPADUP", 1118481},
        {"OE_GAMEPADDPADDOWN", 1118482},
        {"OE_GAMEPADDPADLEFT", 1118483},
        {"OE_GAMEPADDPADRIGHT", 1118484},
        {"OE_GAMEPADSTART", 1118485},
        {"OE_GAMEPADBACK", 1118486},
        {"OE_GAMEPADLEFTTHUMB", 1118487},
        {"OE_GAMEPADRIGHTTHUMB", 1118488},
        {"OE_GAMEPADLEFTSHOULDER", 1118489},
        {"OE_GAMEPADRIGHTSHOULDER", 1118498},
        {"OE_GAMEPADA", 1118499},
        {"OE_GAMEPADB", 1118500},
        {"OE_GAMEPADX", 1118501},
        {"OE_GAMEPADY", 1118502},
    };
    constants.insert(constants.end(), std::begin(named), std::end(named));
    // 10 digits, 12 function keys, 26 letters and the 37 named above.
    ASSERT_EQ(constants.size(), 85u);
    for (const Constant& c : constants)
    {
        const LuaBind::LuaRef value = Eval("Input." + c.name);
        // The value check alone would accept a float such as 32.0, since the cast gives the same
        // number; math.type tells the two apart.
        EXPECT_TRUE(value.IsNumber() && Text("math.type(Input." + c.name + ")") == "integer") << c.name;
        EXPECT_EQ(value.Cast<long long>(), c.value) << c.name;
    }
    // Writing to a constant raises an error that carries the chunk's name and line, and the next
    // check shows that the value has survived it.
    EXPECT_EQ(Run("Input.OE_SPACE = 33"), "test:1: 'OE_SPACE' is read-only");
    EXPECT_EQ(Text("Input.OE_SPACE"), "32");
}

// Pressed and released need exact states; a trigger's fraction is down but neither.
TEST_F(ScriptInput, KeysPressedAndReleasedExactlyAndFractionsNeither)
{
    Key(' ', true);
    ExpectValues({{"Input.OnKeyPressed(Input.OE_SPACE)", "true"},
                  {"Input.OnKeyDown(Input.OE_SPACE)", "true"},
                  {"Input.OnKeyUp(Input.OE_SPACE)", "false"}});
    // The key is still held, but after one update it is down without being newly pressed.
    Frame();
    ExpectValues({{"Input.OnKeyPressed(Input.OE_SPACE)", "false"}, {"Input.OnKeyDown(Input.OE_SPACE)", "true"}});
    Key(' ', false);
    ExpectValues({{"Input.OnKeyReleased(Input.OE_SPACE)", "true"}, {"Input.OnKeyUp(Input.OE_SPACE)", "true"}});
    Frame();
    // Space is up by now, so 32.0 and '32' answer false; the point is that both are accepted as
    // key 32, where 32.5 below is an error. Asking about OE_Q is what enters 'Q' in the key array.
    ExpectValues({{"Input.OnKeyReleased(Input.OE_SPACE)", "false"},
                  {"Input.OnKeyUp(Input.OE_Q)", "true"},
                  {"Input.OnKeyDown(32.0)", "false"},
                  {"Input.OnKeyDown('32')", "false"}});
    EXPECT_EQ(input.GetKeyArray().count('Q'), 1u) << "a code never seen is entered at 0";
    EXPECT_EQ(Run("Input.OnKeyDown(32.5)"), "test:1: bad argument #1 to 'OnKeyDown' (number has no integer representation)");

    pads.connected = true;
    // Setting the fake's flag is not enough; Input takes the pad as connected after this check.
    input.GetGamepad().CheckConnection();
    pads.state.leftTrigger = 128;
    Frame();
    ExpectValues({{"Input.GetController()", "true"},
                  {"Input.OnKeyDown(Input.OE_GAMEPADLEFTTRIGGER)", "true"},
                  {"Input.OnKeyPressed(Input.OE_GAMEPADLEFTTRIGGER)", "false"}});
    // The trigger goes back to 0 from a fraction, not from fully down, so it is up without
    // counting as released.
    pads.state.leftTrigger = 0;
    Frame();
    ExpectValues({{"Input.OnKeyUp(Input.OE_GAMEPADLEFTTRIGGER)", "true"},
                  {"Input.OnKeyReleased(Input.OE_GAMEPADLEFTTRIGGER)", "false"}});
}

TEST_F(ScriptInput, VibrationOnlyWhileEnabled)
{
    pads.connected = true;
    input.GetGamepad().CheckConnection();
    using Sent = FakeGamepadBackend::Sent;
    EXPECT_EQ(Run("Input.SetVibrate(true); Input.VibrateGamepad(1, 2)"), "");
    // The strength of 2 is cut to the full 65535 for both motors.
    EXPECT_EQ(pads.sent, (std::vector<Sent>{{0, 65535, 65535}}));
    EXPECT_EQ(Run("Input.VibrateGamepad(0, 0.25)"), "");
    EXPECT_EQ(pads.sent.back(), (Sent{0, 65535, 65535})) << "a zero duration sends the vibration as it is";
    // In Lua 0 / 0 is not a number, and such a strength must arrive as 0.
    EXPECT_EQ(Run("Input.VibrateGamepad(1, 0 / 0)"), "");
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
    EXPECT_EQ(Run("Input.StopVibration()"), "");
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
    // The last message sent is already all zeros, so only the count can show that nothing more was
    // sent.
    const std::size_t sent = pads.sent.size();
    EXPECT_EQ(Run("Input.SetVibrate(false); Input.VibrateGamepad(1, 0.5)"), "");
    EXPECT_EQ(pads.sent.size(), sent) << "nothing goes to a pad while vibration is off";
    ExpectValues({{"Input.IsVibrate()", "false"}});
}

TEST_F(ScriptInput, NamedInputs)
{
    // The reference is used until the end of the test although GetAxis('Unknown') adds an entry
    // meanwhile, so the map must not move its entries.
    InputKey& jump = input.GetInputMap()["Jump"];
    jump.pos = ' ';
    Key(' ', true);
    ExpectValues({{"Input.OnButtonDown('Jump')", "true"},
                  {"Input.OnButtonPressed('Jump')", "true"},
                  {"Input.OnButtonUp('Jump')", "false"},
                  {"Input.OnButtonReleased('Jump')", "false"},
                  {"Input.GetAxis('Unknown')", "0.0"}});
    EXPECT_EQ(input.GetInputMap().count("Unknown"), 1u) << "an unmapped axis is entered at 0";

    EXPECT_EQ(Run("Input.SetInputKeyPos('Jump', Input.OE_A)\n"
                  "Input.SetInputKeyNeg('Jump', Input.OE_B)\n"
                  "Input.SetInputKeyAltPos('Jump', Input.OE_C)\n"
                  "Input.SetInputKeyAltNeg('Jump', Input.OE_D)"),
              "");
    // Four different letters show that each setter writes its own field and no other.
    EXPECT_EQ(std::vector<unsigned>({jump.pos, jump.neg, jump.altPos, jump.altNeg}),
              std::vector<unsigned>({'A', 'B', 'C', 'D'}));
    for (const char* setter : {"SetInputKeyPos", "SetInputKeyNeg", "SetInputKeyAltPos", "SetInputKeyAltNeg"})
        EXPECT_EQ(Run(std::string("Input.") + setter + "('Fly', Input.OE_A)"), "Input Fly is not mapped!") << setter;
    // Unlike reading an axis, a setter given an unknown name adds no entry.
    EXPECT_EQ(input.GetInputMap().count("Fly"), 0u);
}

TEST_F(ScriptInput, SettingsAndTheMouse)
{
    input.SetScreenPosition(Vec2(0, 0), Vec2(100, 100));
    // The first frame sets the position that the second is measured from: 80 - 75 gives the delta
    // of 5. On a screen 100 wide, 80 becomes 2 * 0.8 - 1 = 0.6, and 50 of 100 in height becomes 0.
    cursor.x = 75;
    cursor.y = 50;
    Frame();
    cursor.x = 80;
    Frame();
    ExpectValues({{"Input.MousePosition().x", "80.0"},
                  {"Input.MouseDelta().x", "5.0"},
                  {"Input.GetMouseScreenNormalized():Equals(Math.Vec2(0.6, 0))", "true"}});
    // A failing assert would make Run return its message, so the empty string vouches for the
    // getters too. The last three calls are checked from the C++ side below.
    EXPECT_EQ(Run("Input.SetInvertY(true); assert(Input.IsInvertY())\n"
                  "Input.SetInvertY(false); assert(not Input.IsInvertY())\n"
                  "Input.SetSensitivity(2.5); assert(Input.GetSensitivity() == 2.5)\n"
                  "Input.FreezeMouse(true)\n"
                  "Input.SetMouseWrap(true)\n"
                  "Input.HideCursor()"),
              "");
    EXPECT_TRUE(input.GetIfSnapCursor());
    EXPECT_TRUE(g_mouseWrap);
    EXPECT_FALSE(cursor.shown);
    EXPECT_FALSE(input.GetIfShowCursor());
    EXPECT_EQ(Run("Input.ShowCursor()"), "");
    EXPECT_TRUE(cursor.shown);
    // A negative turn shows that the sign survives the way from the window's event to the script.
    window.GetEventManager()->QueueEvent<WindowMouseWheelEvent>(static_cast<short>(-120));
    window.DispatchMessages();
    ExpectValues({{"Input.MouseWheelDelta()", "-120"}, {"Input.GetController()", "false"}});
}

TEST_F(ScriptInput, WithoutTheEngineEachFunctionIsAScriptError)
{
    // Replaces the globals set by the fixture with empty ones, so no Input is there to reach. The
    // calls below differ in their arguments, yet each error names its own function.
    SetScriptGlobals({});
    ExpectRuns(L, {
                      {"Input.OnKeyDown(1)", "Input.OnKeyDown: the engine is not running"},
                      {"Input.GetAxis('x')", "Input.GetAxis: the engine is not running"},
                      {"Input.SetInputKeyPos('x', 1)", "Input.SetInputKeyPos: the engine is not running"},
                      {"Input.MouseScreen()", "Input.MouseScreen: the engine is not running"},
                  });
}
}
