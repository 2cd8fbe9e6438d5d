/*
 * Checks how raw pad readings become entries in a shared key table, and how timed vibration
 * becomes motor messages. GamepadTest drives a Gamepad over a fake backend: a test sets
 * pads.state, calls CheckConnection to take a port, then Refresh, and reads the result from keys,
 * while motor output collects in pads.sent. VirtualController makes the same trip with SDL's
 * virtual joystick, so values pass through the SDL backend and Input first. There the device has
 * to be attached before the window's messages are dispatched, and detached before the SDL
 * subsystem is closed.
 */
#include "System/General/Gamepad.h"

#include "Core/Window.h"
#include "Platform/SdlGamepadBackend.h"
#include "Support/FakeClock.h"
#include "Support/FakeDevices.h"
#include "Support/GamepadEventCounter.h"
#include "System/General/Input.h"

#include <SDL.h>

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using OrvaneTest::FakeGamepadBackend;
using Sent = FakeGamepadBackend::Sent;

namespace
{
class GamepadTest : public testing::Test
{
protected:
    // Runs after pad is built, so a plugged-in pad still has no port until a test calls
    // CheckConnection.
    GamepadTest() { pads.connected = true; }

    // Gamepad writes its results into this map and sends through pads, so both are declared before
    // pad and outlive it.
    std::map<unsigned, float> keys;
    FakeGamepadBackend pads;
    Gamepad pad{keys, 0.3f, 0.3f, pads};
};
}

TEST_F(GamepadTest, PortIsOneBasedAndDroppedWhenAReadFails)
{
    // Undoes the fixture's default. With no port taken, Refresh fails and the port stays 0; the
    // backend's first pad, index 0 in the sent messages, is reported as port 1.
    pads.connected = false;
    EXPECT_FALSE(pad.CheckConnection());
    EXPECT_EQ(pad.GetPort(), 0);
    EXPECT_FALSE(pad.Refresh());
    pads.connected = true;
    EXPECT_TRUE(pad.CheckConnection());
    EXPECT_EQ(pad.GetPort(), 1);
    EXPECT_TRUE(pad.Refresh());
    EXPECT_TRUE(pad.IsConnected());
    pads.connected = false;
    // The failed read itself gives up the port, so a later Refresh needs a new CheckConnection
    // first.
    EXPECT_FALSE(pad.Refresh());
    EXPECT_EQ(pad.GetPort(), 0);
}

TEST_F(GamepadTest, SticksGoThroughTheDeadZone)
{
    ASSERT_TRUE(pad.CheckConnection());
    // With a dead zone of 0.3 the rest of the travel is stretched back to 0..1: 0.65 gives (0.65 -
    // 0.3) / (1 - 0.3) = 0.5, and 0.2 lies inside the zone and gives 0. The short range reaches
    // one further on the negative side, so -32768 would come out just past -1 without the clamp.
    const std::pair<short, float> cases[] = {
        {0, 0.0f},
        {static_cast<short>(0.2 * 32767), 0.0f},
        {static_cast<short>(0.65 * 32767), 0.5f},
        {32767, 1.0f},
        {-32767, -1.0f},
        {-32768, -1.0f}, // clamped
        {static_cast<short>(-0.65 * 32767), -0.5f},
    };
    for (const auto& [raw, expected] : cases)
    {
        pads.state.thumbLX = raw;
        pads.state.thumbRY = raw;
        ASSERT_TRUE(pad.Refresh());
        EXPECT_NEAR(keys.at(GamepadCode::kLeftStickX), expected, 1e-4f) << raw;
        EXPECT_NEAR(keys.at(GamepadCode::kRightStickY), expected, 1e-4f) << raw;
    }
}

TEST_F(GamepadTest, WithoutDeadZoneACentredStickIsZeroNotNaN)
{
    // A second Gamepad on the same table and backend. At zero dead zone a centred stick is the
    // edge case, since scaling by its own length would divide 0 by 0.
    Gamepad raw(keys, 0.0f, 0.0f, pads);
    ASSERT_TRUE(raw.CheckConnection());
    pads.state.thumbLY = 0;
    pads.state.thumbLX = 16384;
    ASSERT_TRUE(raw.Refresh());
    EXPECT_EQ(keys.at(GamepadCode::kLeftStickY), 0.0f);
    EXPECT_NEAR(keys.at(GamepadCode::kLeftStickX), 16384.0f / 32767.0f, 1e-6f);
}

TEST_F(GamepadTest, TriggersAndButtonsBecomeKeyCodes)
{
    ASSERT_TRUE(pad.CheckConnection());
    pads.state.leftTrigger = 255;
    // Triggers span 0 to 255 and have no dead zone here: 51 / 255 = 0.2.
    pads.state.rightTrigger = 51;
    pads.state.buttons = 0x0200 | 0x1000; // right shoulder, A
    ASSERT_TRUE(pad.Refresh());
    EXPECT_EQ(keys.at(GamepadCode::kLeftTrigger), 1.0f);
    EXPECT_FLOAT_EQ(keys.at(GamepadCode::kRightTrigger), 0.2f);
    EXPECT_EQ(keys.at(GamepadCode::kRightShoulder), 1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kA), 1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kLeftShoulder), 0.0f);
    // These codes must stay absent from the table, not merely read 0, so a refresh may not fill
    // the whole code range.
    for (unsigned code = 0x11111A; code <= 0x111121; ++code)
        EXPECT_EQ(keys.count(code), 0u) << std::hex << code;
    EXPECT_TRUE(pad.IsPressed(0x0200));
    EXPECT_FALSE(pad.IsPressed(0x0100));
}

TEST_F(GamepadTest, ZeroDurationVibrateOnlyResendsTheRecord)
{
    ASSERT_TRUE(pad.CheckConnection());
    // With no duration the strength of 0.5 is ignored and the stored motor speeds go out as they
    // are, 32000 and 16000 until SetVibration changes them. No timer starts, which is why the
    // update below sends nothing.
    pad.Vibrate(0.0f, 0.5f);
    EXPECT_EQ(pads.sent, (std::vector<Sent>{{0, 32000, 16000}}));
    pad.Update(1.0f); // not vibrating: nothing
    EXPECT_EQ(pads.sent.size(), 1u);
    pad.SetVibration(1, 2);
    pad.Vibrate(0.0f, 0.0f);
    EXPECT_EQ(pads.sent.back(), (Sent{0, 1, 2}));
}

TEST_F(GamepadTest, VibrationPausesWhileGameTimeStandsStill)
{
    ASSERT_TRUE(pad.CheckConnection());
    pad.Vibrate(2.0f, 0.5f);
    // Half strength is 0.5 * 65535 = 32767.5, cut to 32767 for both motors.
    EXPECT_EQ(pads.sent.back(), (Sent{0, 32767, 32767}));
    pad.Update(0.5f);
    EXPECT_EQ(pads.sent.size(), 1u);
    pad.Update(0.0f); // paused: silent
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
    pad.Update(0.0f);
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
    // The pause used up no time: 0.5 s of the 2 s had run before it, and this step brings the
    // total to 0.6 s.
    pad.Update(0.1f); // resumes at the stored strength
    EXPECT_EQ(pads.sent.back(), (Sent{0, 32767, 32767}));
    const std::size_t resumed = pads.sent.size();
    // These steps take the running time to 0.5 + 0.1 + 1.0 + 0.4 = 2.0 s. Reaching the duration
    // sends no stop yet; the step that goes beyond it does.
    pad.Update(1.0f);
    pad.Update(0.4f);
    EXPECT_EQ(pads.sent.size(), resumed);
    pad.Update(0.1f); // 1.5 s of positive time after the pause
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
    // The stop is sent once. A finished vibration adds no further messages.
    pad.Update(0.1f);
    EXPECT_EQ(pads.sent.size(), resumed + 1);

    pad.Vibrate(1.0f, 3.0f); // strength clamped
    EXPECT_EQ(pads.sent.back(), (Sent{0, 65535, 65535}));
    pad.StopVibrate();
    EXPECT_EQ(pads.sent.back(), (Sent{0, 0, 0}));
}

TEST_F(GamepadTest, NoPadFoundZeroesTheKeyTable)
{
    // Neither entry is a pad code, so this shows that a failed search clears the whole table,
    // keyboard states and the no-key entry included.
    keys['A'] = 1.0f;
    keys[kNoKey] = 2.0f;
    pads.connected = false;
    pad.ListenForGamepad();
    EXPECT_EQ(keys.at('A'), 0.0f);
    EXPECT_EQ(keys.at(kNoKey), 0.0f);
}

namespace
{
// A game controller made of SDL's virtual joystick: the whole path from the pad to Input's
// key table runs as it would with hardware.
class VirtualController : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves SetUp early, but TearDown still runs, so m_initialised records
        // whether there is a subsystem to close.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            GTEST_SKIP() << SDL_GetError();
        m_initialised = true;
        SDL_GameControllerUpdate();
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "a real controller is attached";
    }
    void TearDown() override
    {
        Detach();
        if (m_initialised)
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // SetAxis and SetButton pass controller enum values as raw joystick indices, so the device
        // needs a slot for each of them.
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Orvane test pad";
        desc.userdata = this;
        // SDL takes a plain function pointer, so the lambda captures nothing and finds the fixture
        // through userdata. Returning 0 reports success to SDL.
        desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualController*>(self)->rumble.push_back({0, low, high});
            return 0;
        };
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        // Virtual values are set through an open handle, so the test holds one of its own next to
        // the backend's.
        joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(joystick, nullptr);
        // Triggers rest at 0 (raw -32768 on the virtual device).
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }
    void Detach()
    {
        // A null handle means nothing is attached, so a test may detach the pad itself and
        // TearDown can call this again.
        if (joystick == nullptr)
            return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        SDL_JoystickDetachVirtual(m_index);
    }
    void SetAxis(SDL_GameControllerAxis axis, Sint16 value)
    {
        // SDL holds the value back until its next joystick update, so a test sees it after
        // input.Update.
        SDL_JoystickSetVirtualAxis(joystick, axis, value);
    }
    void SetButton(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }

    SDL_Joystick* joystick = nullptr;
    std::vector<Sent> rumble;

private:
    bool m_initialised = false;
    int m_index = -1;
};
}

TEST_F(VirtualController, SticksTriggersButtonsAndRumbleEndToEnd)
{
    // Input works through these objects, so they come first. All of them are destroyed before
    // TearDown closes the subsystem.
    OrvaneTest::FakeClock clock;
    OrvaneTest::FakeCursor cursor;
    SdlGamepadBackend backend;
    Window window(nullptr, 0, 800, 600);
    Input input(clock, cursor, backend);
    input.ConnectInputToWindow(window);

    OrvaneTest::GamepadEventCounter counter(input);

    EXPECT_FALSE(input.IsGamepadConnected());
    Attach();
    // The arrival reaches Input as the window's device-change event.
    window.DispatchMessages();
    ASSERT_TRUE(input.IsGamepadConnected());

    SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SetAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);         // SDL: down
    SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, static_cast<Sint16>(0.2 * 32767)); // inside the dead zone
    SetAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32768);       // SDL: up
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SetButton(SDL_CONTROLLER_BUTTON_A, true);
    SetButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    SetButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    input.Update(0.016f);
    counter.Deliver();
    EXPECT_EQ(counter.connects, 1);

    // A copy of the table, so later updates don't change what is compared here. Both Y values
    // arrive with the opposite sign to SDL's, because up is positive in the table.
    const auto keys = input.GetKeyArray();
    EXPECT_FLOAT_EQ(keys.at(GamepadCode::kLeftStickX), 1.0f);
    EXPECT_FLOAT_EQ(keys.at(GamepadCode::kLeftStickY), -1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kRightStickX), 0.0f);
    EXPECT_FLOAT_EQ(keys.at(GamepadCode::kRightStickY), 1.0f);
    EXPECT_FLOAT_EQ(keys.at(GamepadCode::kLeftTrigger), 1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kRightTrigger), 0.0f);
    EXPECT_EQ(keys.at(GamepadCode::kA), 1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kB), 0.0f);
    EXPECT_EQ(keys.at(GamepadCode::kRightShoulder), 1.0f);
    EXPECT_EQ(keys.at(GamepadCode::kDpadLeft), 1.0f);
    EXPECT_TRUE(input.OnKeyPressed(GamepadCode::kA));

    // A named axis follows the stick.
    input.GetInputMap()["Throttle"].pos = GamepadCode::kLeftTrigger;
    SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0); // half way on the virtual device
    input.Update(0.016f);
    EXPECT_NEAR(input.GetAxis("Throttle"), 0.5f, 0.01f);

    input.RumbleController(1.0f);
    ASSERT_FALSE(rumble.empty());
    EXPECT_EQ(rumble.back(), (Sent{0, 65535, 65535}));
    // Two steps of 0.6 s pass the 1 s duration, and the second sends the stop.
    input.Update(0.6f);
    input.Update(0.6f);
    EXPECT_EQ(rumble.back(), (Sent{0, 0, 0}));

    Detach();
    // The loss is noticed by the update's own read, with no device-change event. The event is
    // queued, so the counter sees it after Deliver.
    input.Update(0.016f);
    counter.Deliver();
    EXPECT_EQ(counter.disconnects, 1);
    EXPECT_FALSE(input.IsGamepadConnected());
}
