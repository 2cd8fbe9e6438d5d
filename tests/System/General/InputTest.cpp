/*
 * Checks Input from queued window events to the answers that scripts read: key states, named axes,
 * mouse, wheel, gamepad, recordings and saved mappings. The fixture joins one Input to fake
 * devices and a window that is never created. A test queues events, calls Deliver to apply them,
 * asks its questions, and then calls Frame, which runs Update and moves the fake clock on. That
 * order matters, because pressed and released states and the wheel delta last from delivery to the
 * next update. Axis steps use the dt given to Update, while recording and replay follow the clock.
 */
#include "System/General/Input.h"

#include "Core/Profiler.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "Support/FakeClock.h"
#include "Support/FakeDevices.h"
#include "Support/GamepadEventCounter.h"
#include "System/Event/WindowEvents.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace OrvaneEngine;
using namespace std::chrono_literals;
using OrvaneTest::FakeClock;
using OrvaneTest::FakeCursor;
using OrvaneTest::FakeGamepadBackend;
using OrvaneTest::FakeKeyboard;

namespace
{
// Input wired to a window that is never created, a fake clock, cursor, pad and keyboard.
class InputTest : public testing::Test
{
protected:
    // Subscribes Input to the window's events; without it, queued key events would never reach the
    // key table.
    InputTest() { input.ConnectInputToWindow(window); }

    // The event carries a char, so codes above 127 may turn negative on the way.
    // CodesAbove127AreReadUnsigned covers the way back.
    void KeyDown(unsigned code) { window.GetEventManager()->QueueEvent<WindowKeyDownEvent>(static_cast<char>(code)); }
    void KeyUp(unsigned code) { window.GetEventManager()->QueueEvent<WindowKeyUpEvent>(static_cast<char>(code)); }
    // The window's events are delivered, then the frame's scripts would run, then Update.
    void Deliver() { window.DispatchMessages(); }
    // Doesn't deliver events, so a test calls Deliver first when it has queued some. The clock
    // moves after the update, which means that no clock time passes inside Update and the first
    // recorded sample falls at time 0.
    void Frame(float dt = 1.0f / 60.0f)
    {
        input.Update(dt);
        clock.Advance(std::chrono::nanoseconds(static_cast<long long>(dt * 1e9)));
    }
    // Creates the entry or reuses it, and leaves the alternative codes as they were. The returned
    // reference is the live map entry, so changes made through it take effect at once. Weight is
    // the axis speed in units per second.
    InputKey& Map(const std::string& name, unsigned pos, unsigned neg = kNoKey, float weight = 5.0f)
    {
        InputKey& key = input.GetInputMap()[name];
        key.pos = pos;
        key.neg = neg;
        key.weight = weight;
        return key;
    }

    // Input is built from the fakes, so they and the window are declared before it and destroyed
    // after it.
    FakeClock clock;
    FakeCursor cursor;
    FakeGamepadBackend pads;
    FakeKeyboard keyboard;
    Window window{nullptr, 0, 100, 100};
    Input input{clock, cursor, pads, keyboard};
};
}

TEST_F(InputTest, KeyStatesOverFrames)
{
    KeyDown('A');
    Deliver();
    EXPECT_TRUE(input.OnKeyPressed('A'));
    EXPECT_TRUE(input.OnKeyDown('A'));
    // Update is what turns pressed into held and released into up, so a query placed after it no
    // longer sees the edge.
    Frame();
    EXPECT_FALSE(input.OnKeyPressed('A')); // held
    EXPECT_TRUE(input.OnKeyDown('A'));
    KeyUp('A');
    Deliver();
    EXPECT_TRUE(input.OnKeyReleased('A'));
    EXPECT_TRUE(input.OnKeyUp('A'));
    Frame();
    EXPECT_FALSE(input.OnKeyReleased('A'));
    EXPECT_TRUE(input.OnKeyUp('A'));
    // An unseen code reads up and is added.
    EXPECT_TRUE(input.OnKeyUp('Q'));
    EXPECT_EQ(input.GetKeyArray().count('Q'), 1u);
}

TEST_F(InputTest, PressAndReleaseBetweenUpdatesIsNeverSeenAsPressed)
{
    KeyDown('A');
    KeyUp('A');
    // Both events are applied in one delivery before any query, so the later release decides the
    // state.
    Deliver();
    EXPECT_FALSE(input.OnKeyPressed('A'));
    EXPECT_FALSE(input.OnKeyDown('A'));
}

TEST_F(InputTest, CodesAbove127AreReadUnsigned)
{
    KeyDown(189);
    Deliver();
    // As a signed char 189 is -67, which widens to a huge unsigned code. The event has to go
    // through an unsigned byte for the entry to land at 189.
    EXPECT_TRUE(input.OnKeyDown(189u));
    EXPECT_EQ(input.GetKeyArray().at(189), 1.0f);
}

TEST_F(InputTest, KeyStateIsReadIntoTheCodesAlreadyInTheTable)
{
    KeyDown('B');
    Deliver();
    input.OnKeyDown('A'); // asking enters the code at 0
    input.OnKeyDown(1u);
    // 'C' and 189 are held but have no entry in the table, while 'B' has an entry at 1 and is not
    // held, so each way of disagreeing is covered.
    keyboard.held.set('A').set('C').set(1).set(189);

    input.UpdateKeyState();
    const auto keys = input.GetKeyArray();
    // One snapshot of the keyboard serves all codes, so they describe the same moment.
    EXPECT_EQ(keyboard.reads, 1);
    EXPECT_EQ(keys.at('A'), 1.0f);
    EXPECT_EQ(keys.at('B'), 0.0f) << "released since its key-down event";
    EXPECT_EQ(keys.at(1), 1.0f) << "the left mouse button";
    EXPECT_EQ(keys.count('C'), 0u) << "codes not in the table are left out";
    EXPECT_EQ(keys.count(189), 0u);
    // The no-key entry rests at 2, a value that counts as neither down nor up; overwriting it
    // would make unused alternatives answer queries.
    EXPECT_EQ(keys.at(kNoKey), 2.0f) << "only codes 0 to 255 are read";
    // The engine never reads the keyboard by itself.
    Deliver();
    Frame();
    EXPECT_EQ(keyboard.reads, 1);
}

TEST_F(InputTest, DisabledInputIgnoresKeysAndZeroesTables)
{
    KeyDown('W');
    Deliver();
    Frame();
    input.ToggleInputSystem(false);
    EXPECT_EQ(input.GetKeyArray().at('W'), 0.0f);
    // Switching off clears the no-key entry too, so 0 replaces its usual 2.
    EXPECT_EQ(input.GetKeyArray().at(kNoKey), 0.0f);
    KeyDown('E');
    Deliver();
    // at() throws for a code without an entry, so the ignored key-down must still leave 'E' in the
    // table, at 0.
    EXPECT_EQ(input.GetKeyArray().at('E'), 0.0f);
    input.ToggleInputSystem(true);
    KeyDown('E');
    Deliver();
    EXPECT_TRUE(input.OnKeyPressed('E'));
}

TEST_F(InputTest, UnusedAlternativesNeverReportPressedBeforeTheFirstUpdate)
{
    // The other codes of this mapping are the no-key code. If its state matched pressed or
    // released, "Jump" would fire without a key.
    Map("Jump", ' ');
    EXPECT_FALSE(input.OnKeyPressed("Jump"));
    EXPECT_FALSE(input.OnKeyReleased("Jump"));
    EXPECT_FALSE(input.OnKeyDown("Jump"));
    Frame();
    EXPECT_FALSE(input.OnKeyPressed("Jump"));
    KeyDown(' ');
    Deliver();
    EXPECT_TRUE(input.OnKeyPressed("Jump"));
}

TEST_F(InputTest, NamedTestsWalkAllFourCodes)
{
    InputKey& key = Map("Move", 'D', 'A');
    key.altPos = 39;
    key.altNeg = 37;
    EXPECT_TRUE(input.OnKeyUp("Move"));
    // 37 is the alternative negative code, so a test that looked just at pos and neg would miss
    // it.
    KeyDown(37);
    Deliver();
    EXPECT_TRUE(input.OnKeyDown("Move"));
    EXPECT_TRUE(input.OnKeyPressed("Move"));
    Frame();
    KeyUp(37);
    Deliver();
    EXPECT_TRUE(input.OnKeyReleased("Move"));

    // Alternatives holding the no-key code count as neither down nor up, until a device
    // change with no pad zeroes every state.
    Map("Fire", kNoKey);
    EXPECT_FALSE(input.OnKeyUp("Fire"));
    // No pad is connected, so the search clears the table, no-key entry included. Its state falls
    // from 2 to 0, which reads as up.
    window.GetEventManager()->QueueEvent<WindowDeviceChangeEvent>();
    Deliver();
    EXPECT_TRUE(input.OnKeyUp("Fire"));
}

TEST_F(InputTest, UnmappedNamesAreReportedAndLeaveTheMapAlone)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(input.OnKeyDown("Nope"));
    EXPECT_FALSE(input.OnKeyPressed("Nope"));
    input.SetInputMapPos("Nope", 'X');
    input.SetInputMapAltNeg("Nope", 'X');
    // One line for each of the four calls above, queries and setters alike, and none of them adds
    // the name.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Input Nope is not mapped!\nInput Nope is not mapped!\n"
              "Input Nope is not mapped!\nInput Nope is not mapped!\n");
    EXPECT_TRUE(input.GetInputMap().empty());

    // GetAxis differs from the key queries: an unknown name is added with value 0, after which the
    // setters find it.
    EXPECT_EQ(input.GetAxis("Later"), 0.0f);
    ASSERT_EQ(input.GetInputMap().count("Later"), 1u);
    input.SetInputMapPos("Later", 'X');
    input.SetInputMapNeg("Later", 'Y');
    input.SetInputMapAltPos("Later", 'Z');
    input.SetInputMapAltNeg("Later", 'W');
    const InputKey& key = input.GetInputMap().at("Later");
    EXPECT_EQ(key.pos, unsigned('X'));
    EXPECT_EQ(key.neg, unsigned('Y'));
    EXPECT_EQ(key.altPos, unsigned('Z'));
    EXPECT_EQ(key.altNeg, unsigned('W'));
}

TEST_F(InputTest, AxesRiseFallAndStayInRange)
{
    Map("Move", 'D', 'A', 5.0f);
    KeyDown('D');
    Deliver();
    // The step is weight * dt = 5 * 0.1 = 0.5. The further frames would carry the value past 1, so
    // they exercise the limit.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), 0.5f);
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), 1.0f);

    KeyDown('A'); // both held: stays
    Deliver();
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), 1.0f);

    KeyUp('A');
    KeyUp('D');
    Deliver();
    // With both keys up the value moves toward 0 by 5 * 0.06 = 0.3, from 1 to 0.7.
    Frame(0.06f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), 0.7f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), 0.2f);
    // The step of 0.5 is larger than the 0.2 left. Without the snap the axis would swing to -0.3
    // and keep oscillating around 0.
    Frame(0.1f); // |value| <= step snaps to 0
    EXPECT_EQ(input.GetAxis("Move"), 0.0f);

    KeyDown('A');
    Deliver();
    for (int i = 0; i < 30; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(input.GetAxis("Move"), -1.0f);
}

TEST_F(InputTest, ConnectedPadAxisOverridesKeysUnlessZero)
{
    pads.connected = true;
    // Takes the port directly, with no device-change event to deliver.
    ASSERT_TRUE(input.GetGamepad().CheckConnection());
    // The stick and the 'D' key feed one axis in opposite directions, so the result shows which of
    // them won.
    Map("Move", GamepadCode::kLeftStickX, 'A', 5.0f).altPos = 'D';
    pads.state.thumbLX = static_cast<short>(-0.72 * 32767); // -0.6 after the 0.3 dead zone
    KeyDown('D');
    Deliver();
    Frame(0.1f);
    EXPECT_NEAR(input.GetAxis("Move"), -0.6f, 1e-4f);

    // A centred stick hands the axis back to the keys, which go on from the last value: -0.6 + 5 *
    // 0.1 = -0.1.
    pads.state.thumbLX = 0;
    Frame(0.1f);
    EXPECT_NEAR(input.GetAxis("Move"), -0.1f, 1e-4f); // the keyboard rule again
}

TEST_F(InputTest, MouseFormulasInTheScreenRectangle)
{
    input.SetScreenPosition(Vec2(0, 0), Vec2(100, 100));
    cursor.x = 0;
    cursor.y = 0;
    Frame();
    // Mouse y grows upward from the rectangle's lower edge, so the top left corner is (0, 100).
    // Normalized, both axes run from -1 to 1.
    EXPECT_EQ(input.GetMousePos(), Vec2(0, 100));
    EXPECT_EQ(input.GetMouseScreenNormalized(), Vec2(-1, 1));

    // A window whose client area starts at (200, 100), a rectangle inset by (10, 20).
    cursor.left = 200;
    cursor.top = 100;
    input.SetScreenPosition(Vec2(10, 20), Vec2(50, 60));
    // Cursor coordinates are on the screen, so the client origin comes off first and then the
    // rectangle's: x = 235 - 200 - 10 = 25, half of the width 50 and therefore 0 when normalized.
    cursor.x = 200 + 35;
    cursor.y = 100 + 50;
    Frame();
    // y = (H - py) - (H - oy - h) = (100 - 50) - (100 - 20 - 60)
    EXPECT_EQ(input.GetMousePos(), Vec2(25, 30));
    // Measured from the previous position (0, 100): 25 - 0 and 30 - 100.
    EXPECT_EQ(input.GetMouseDelta(), Vec2(25, -70));
    EXPECT_EQ(input.GetMouseScreenNormalized(), Vec2(0, 0));

    // A failed read keeps position and delta.
    cursor.readable = false;
    cursor.x = 0;
    Frame();
    EXPECT_EQ(input.GetMousePos(), Vec2(25, 30));
    EXPECT_EQ(input.GetMouseDelta(), Vec2(25, -70));
}

TEST_F(InputTest, SnappedCursorReturnsToTheCentreWithoutTouchingTheDelta)
{
    input.SetScreenPosition(Vec2(0, 0), Vec2(100, 100));
    cursor.x = 50;
    cursor.y = 50;
    Frame();
    input.SnapCursor(true);
    cursor.x = 70;
    cursor.y = 40;
    Frame();
    // The move is measured before the cursor goes back: (70, 60) minus (50, 50), with y up.
    EXPECT_EQ(input.GetMouseDelta(), Vec2(20, 10));
    EXPECT_EQ(cursor.x, 50);
    EXPECT_EQ(cursor.y, 50);
    // The stored position follows the snap. Had it stayed at (70, 60), the return to the centre
    // would count as movement in the next frame.
    EXPECT_EQ(input.GetMousePos(), Vec2(50, 50));
}

TEST_F(InputTest, WrapMovesOnlyTheWrappedAxisDelta)
{
    input.SetScreenPosition(Vec2(0, 0), Vec2(100, 100));
    input.SetMouseWrap(true);
    struct Case
    {
        // Cursor places in client pixels, y down: the first frame's, then one close enough to an
        // edge to wrap.
        int fromX, fromY, toX, toY;
        // Where the cursor should stand after the wrap, 11 pixels in from the opposite edge on a
        // wrapped axis.
        int wrappedX, wrappedY;
        Vec2 delta;
    };
    // Wrapping uses the client area of 1000 by 800, not the 100 by 100 screen rectangle. A wrapped
    // axis reports a fixed delta of size 10 whatever the travel: in the last case x moves 19 and
    // reports 10.
    const Case cases[] = {
        // Right edge: x jumps to 11, delta.x +10; y keeps its measured -5 (y is up).
        {985, 395, 995, 400, 11, 400, Vec2(10, -5)},
        // Left edge.
        {15, 300, 5, 297, 1000 - 11, 297, Vec2(-10, 3)},
        // Bottom edge: only y wraps.
        {500, 780, 504, 795, 504, 11, Vec2(4, 10)},
        // Top edge.
        {600, 20, 598, 5, 598, 800 - 11, Vec2(-2, -10)},
        // Both at once.
        {980, 780, 999, 799, 11, 11, Vec2(10, 10)},
    };
    for (const Case& c : cases)
    {
        cursor.x = c.fromX;
        cursor.y = c.fromY;
        // Sets the position that the next frame's delta is measured from, so cases don't depend on
        // each other.
        Frame();
        cursor.x = c.toX;
        cursor.y = c.toY;
        Frame();
        EXPECT_EQ(cursor.x, c.wrappedX);
        EXPECT_EQ(cursor.y, c.wrappedY);
        EXPECT_EQ(input.GetMouseDelta(), c.delta) << c.toX << "," << c.toY;
        // The stored position is the wrapped one and isn't limited to the rectangle: a cursor y of
        // 400 gives 100 - 400 = -300.
        EXPECT_EQ(input.GetMousePos(), Vec2(static_cast<float>(c.wrappedX), 100.0f - c.wrappedY));
    }
    input.SetMouseWrap(false);
}

TEST_F(InputTest, WheelDeltaLastsOneFrame)
{
    window.GetEventManager()->QueueEvent<WindowMouseWheelEvent>(static_cast<short>(-240));
    Deliver();
    // The value has its sign and full size, and stays readable until the next update clears it.
    EXPECT_EQ(input.GetMouseWheelDelta(), -240);
    Frame();
    EXPECT_EQ(input.GetMouseWheelDelta(), 0);
}

TEST_F(InputTest, RecordingAndReplayFollowTheClock)
{
    // At weight 1 the axis gains 1/60 a frame, so sample n holds n / 60 until the limit of 1 is
    // reached at sample 60.
    Map("Move", 'D', 'A', 1.0f);
    input.StartRecord();
    KeyDown('D');
    Deliver();
    for (int i = 0; i < 120; ++i) // two seconds at 60 frames per second
        Frame();
    const json doc = input.EndRecord();
    EXPECT_FALSE(input.IsRecording());
    // One sample for each update, numbered "0" to "119".
    ASSERT_EQ(doc.at("Inputs").get<unsigned>(), 120u);
    const json& record = doc.at("InputRecord");
    EXPECT_EQ(record.at("0").at("Time").get<float>(), 0.0f);
    EXPECT_EQ(record.at("0").at("Move").get<float>(), 0.0f);
    EXPECT_NEAR(record.at("60").at("Time").get<float>(), 1.0f, 1e-4f);
    // Sampled before the frame's own step.
    EXPECT_NEAR(record.at("60").at("Move").get<float>(), 1.0f, 1e-4f);
    EXPECT_NEAR(record.at("30").at("Move").get<float>(), 0.5f, 1e-4f);

    KeyUp('D');
    Deliver();
    Frame();
    // At weight 0 the keyboard step is 0, so the released key can't pull the axis back while
    // samples are applied.
    input.GetInputMap()["Move"].weight = 0.0f; // only the replay moves it now
    input.GetInputMap()["Move"].value = 0.0f;
    input.ReplayRecord(doc);
    EXPECT_TRUE(input.IsReplaying());
    clock.Advance(500ms + 1ms);
    input.Update(0.0f);
    // Every sample before 0.501 s has been applied: the last is frame 30 (0.49999998 s).
    EXPECT_NEAR(input.GetAxis("Move"), record.at("30").at("Move").get<float>(), 1e-4f);
    clock.Advance(10s);
    // One late update catches up on all the samples still due and ends at the last. The flag stays
    // set through it, so a caller can still tell that these values came from the replay.
    input.Update(0.0f);
    EXPECT_NEAR(input.GetAxis("Move"), record.at("119").at("Move").get<float>(), 1e-4f);
    EXPECT_TRUE(input.IsReplaying());
    input.Update(0.0f); // the update after the end clears the flag
    EXPECT_FALSE(input.IsReplaying());
}

TEST_F(InputTest, BrokenRecordingIsRefused)
{
    Map("Move", 'D');
    testing::internal::CaptureStdout();
    // The count promises two samples but just "0" is present. The recording is refused as a whole
    // before it starts, so the replay flag stays off.
    input.ReplayRecord(json{{"Inputs", 2}, {"InputRecord", {{"0", {{"Time", 0.0}, {"Move", 1.0}}}}}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("Input Error : invalid input recording", 0), 0u) << out;
    EXPECT_FALSE(input.IsReplaying());
    input.ReplayRecord(json::object());
    EXPECT_FALSE(input.IsReplaying());
}

TEST_F(InputTest, InputMapSettingsRoundTrip)
{
    InputKey& move = Map("Horizontal", 68, 65, 5.0f);
    move.altPos = 39;
    move.altNeg = 37;
    move.value = 0.75f;
    Map("Jump", 32, kNoKey, 0.5f);

    json doc = json::object();
    doc["Tags"] = json::array(); // other systems' keys sit beside Input's
    input.SerializeSystem(doc);
    EXPECT_EQ(doc.at("Input0"), "Horizontal");
    EXPECT_EQ(doc.at("Input1"), "Jump");
    // The null after the last name ends the list, so a reader needs no separate count.
    EXPECT_TRUE(doc.at("Input2").is_null());
    EXPECT_EQ(doc.at("Horizontal.pos"), 68);
    EXPECT_EQ(doc.at("Horizontal.neg"), 65);
    EXPECT_EQ(doc.at("Horizontal.apos"), 39);
    EXPECT_EQ(doc.at("Horizontal.aneg"), 37);
    EXPECT_EQ(doc.at("Horizontal.weight").get<double>(), 5.0);
    // The no-key code is written as an unsigned number; as a signed 32-bit value it would be -1,
    // which reading refuses.
    EXPECT_EQ(doc.at("Jump.neg").get<unsigned long long>(), 4294967295ull);
    // The current axis value is run-time state and isn't saved, so the map read back starts at 0.
    EXPECT_FALSE(doc.contains("Horizontal.value"));

    // Going through text shows that the numbers survive printing and parsing, not just a copy of
    // the json object.
    const json reread = json::parse(doc.dump(4));
    Input other(clock, cursor, pads);
    other.DeserializeSystem(reread);
    ASSERT_EQ(other.GetInputMap().size(), 2u);
    const InputKey& h = other.GetInputMap().at("Horizontal");
    EXPECT_EQ(h.pos, 68u);
    EXPECT_EQ(h.neg, 65u);
    EXPECT_EQ(h.altPos, 39u);
    EXPECT_EQ(h.altNeg, 37u);
    EXPECT_EQ(h.weight, 5.0f);
    EXPECT_EQ(h.value, 0.0f);
    EXPECT_EQ(other.GetInputMap().at("Jump").neg, kNoKey);
    EXPECT_EQ(other.GetInputMap().at("Jump").weight, 0.5f);

    // No "Input0": the map stays.
    other.DeserializeSystem(json{{"Tags", json::array()}});
    EXPECT_EQ(other.GetInputMap().size(), 2u);
}

// A hand-edited entry that cannot be used is dropped whole with one line; the rest reads.
TEST_F(InputTest, UnusableInputEntriesAreDroppedWhole)
{
    // "Jump" comes first and gets broken, so "Fire" proves that reading goes on after a dropped
    // entry.
    const json good = {{"Input0", "Jump"}, {"Jump.pos", 32}, {"Jump.neg", 4294967295u}, {"Jump.apos", 1118481},
                       {"Jump.aneg", 4294967295u}, {"Jump.weight", 2.5}, {"Input1", "Fire"}, {"Fire.pos", 70},
                       {"Fire.neg", 71}, {"Fire.apos", 72}, {"Fire.aneg", 73}, {"Fire.weight", 1.0},
                       {"Input2", nullptr}};
    struct Case
    {
        const char* name;
        std::function<void(json&)> breakIt;
        const char* line;
    };
    // Each case damages one value that a plain conversion might let through: -1 would wrap to the
    // no-key code 4294967295, 4294967296 is one past 32 bits and would wrap to 0, 1.5 would be cut
    // to 1, and 1e308 fits a double but not a float.
    const Case cases[] = {
        {"a key missing", [](json& d) { d.erase("Jump.aneg"); }, "\"Jump.aneg\" is missing"},
        {"a negative key code", [](json& d) { d["Jump.pos"] = -1; }, "\"Jump.pos\" -1 cannot be used"},
        {"a key code past 32 bits", [](json& d) { d["Jump.neg"] = 4294967296ull; }, "\"Jump.neg\""},
        {"a fractional key code", [](json& d) { d["Jump.apos"] = 1.5; }, "\"Jump.apos\""},
        {"a key code as text", [](json& d) { d["Jump.pos"] = "32"; }, "\"Jump.pos\""},
        {"a weight past the float range", [](json& d) { d["Jump.weight"] = 1e308; }, "\"Jump.weight\" 1e+308"},
        {"a name that is not text", [](json& d) { d["Input0"] = 5; }, "\"Input0\" dropped"},
    };
    for (const Case& c : cases)
    {
        json document = good;
        c.breakIt(document);
        Input other(clock, cursor, pads);
        // The count is shared by all cases, so each one compares it with its value from just
        // before the read.
        const unsigned dropped = SettingsEntry::DroppedCount();
        testing::internal::CaptureStdout();
        other.DeserializeSystem(document);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(other.GetInputMap().count("Jump"), 0u) << c.name;
        ASSERT_EQ(other.GetInputMap().count("Fire"), 1u) << c.name << ": the rest still reads";
        EXPECT_EQ(other.GetInputMap().at("Fire").altNeg, 73u) << c.name;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.name << "\n" << out;
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << "\n" << out;
        EXPECT_EQ(SettingsEntry::DroppedCount(), dropped + 1) << c.name;

        // What is written back holds no half-read entry.
        json written = json::object();
        other.SerializeSystem(written);
        EXPECT_FALSE(written.contains("Jump.pos")) << c.name;
    }
}

TEST_F(InputTest, ProfilerSectionIsTimedOnlyWhileEnabled)
{
    Profiler profiler(clock);
    profiler.Register<Input>();
    input.SetProfiler(&profiler);
    Frame(); // the fake clock advances after the update: the section is 0
    // Register has to come first: the lookup result is used without a check. The reference looks
    // into the profiler's own table, so it shows later updates.
    auto& record = static_cast<Profiler::PerformanceTables&>(*profiler.GetTable().find(typeid(Input))->second);
    EXPECT_EQ(record.totals.at("UpdateInputMap"), 0.0f);
    input.ToggleInputSystem(false);
    // Time passes before a disabled update, so a section timed from an earlier start would add
    // about 5 s to the total.
    clock.Advance(5s);
    Frame();
    EXPECT_EQ(record.totals.at("UpdateInputMap"), 0.0f);
}

TEST_F(InputTest, GamepadConnectAndDisconnectGoToTheSystemEventManager)
{
    OrvaneTest::GamepadEventCounter counter(input);

    EXPECT_FALSE(input.IsGamepadConnected());
    pads.connected = true;
    window.GetEventManager()->QueueEvent<WindowDeviceChangeEvent>();
    Deliver();
    EXPECT_TRUE(input.IsGamepadConnected());
    // Two updates before delivery show that a connection raises one event, not one per frame.
    Frame();
    Frame();
    counter.Deliver();
    EXPECT_EQ(counter.connects, 1);

    pads.connected = false;
    // No device-change event is queued this time; the update's failed read reports the loss, and
    // the second update doesn't repeat it.
    Frame();
    Frame();
    counter.Deliver();
    EXPECT_EQ(counter.disconnects, 1);
    EXPECT_FALSE(input.IsGamepadConnected());
}

TEST_F(InputTest, RumbleRunsBothMotorsFullForTheDuration)
{
    pads.connected = true;
    ASSERT_TRUE(input.GetGamepad().CheckConnection());
    input.RumbleController(0.5f);
    ASSERT_FALSE(pads.sent.empty());
    EXPECT_EQ(pads.sent.back(), (FakeGamepadBackend::Sent{0, 65535, 65535}));
    // 0.3 s is within the 0.5 s duration, so nothing new is sent. The next step reaches 0.6 s and
    // stops both motors.
    Frame(0.3f);
    EXPECT_EQ(pads.sent.size(), 1u);
    Frame(0.3f);
    EXPECT_EQ(pads.sent.back(), (FakeGamepadBackend::Sent{0, 0, 0}));
}
