#pragma once

#include "Platform/CursorDevice.h"
#include "Platform/GamepadBackend.h"
#include "Platform/KeyboardDevice.h"

#include <vector>

namespace OrvaneTest
{
// One pad on port 0 whose readings a test sets; remembers what was sent to it.
class FakeGamepadBackend final : public OrvaneEngine::GamepadBackend
{
public:
    bool GetState(int port, OrvaneEngine::GamepadState& out) override
    {
        if (!connected || port != 0)
            return false;
        out = state;
        return true;
    }
    bool SetVibration(int port, const OrvaneEngine::GamepadVibration& vibration) override
    {
        // Recorded before the port is checked, so a request to an absent pad or another port still
        // shows in sent although the call returns false.
        sent.push_back({port, vibration.leftMotorSpeed, vibration.rightMotorSpeed});
        return connected && port == 0;
    }

    struct Sent
    {
        int port;
        unsigned left, right;
        bool operator==(const Sent&) const = default;
    };
    // The pad starts unplugged; GetState fails until a test sets this.
    bool connected = false;
    OrvaneEngine::GamepadState state;
    std::vector<Sent> sent;
};

// A screen with a window whose client area starts at (left, top).
class FakeCursor final : public OrvaneEngine::CursorDevice
{
public:
    bool GetScreenPosition(int& px, int& py) override
    {
        // The position is written even when readable is false, so only the return value tells
        // failure.
        px = x;
        py = y;
        return readable;
    }
    bool SetScreenPosition(int px, int py) override
    {
        x = px;
        y = py;
        ++moves;
        return true;
    }
    bool ScreenToClient(OrvaneEngine::WindowHandle, int& px, int& py) override
    {
        // Converts in place: with left at 100, a screen x of 130 becomes 30, and a point left of
        // the client area becomes negative.
        px -= left;
        py -= top;
        return readable;
    }
    bool GetDesktopSize(int& right, int& bottom) override
    {
        right = desktopWidth;
        bottom = desktopHeight;
        return true;
    }
    void ShowCursor(bool show) override { shown = show; }

    int x = 0, y = 0;
    int left = 0, top = 0;
    int desktopWidth = 1000, desktopHeight = 800;
    bool readable = true;
    bool shown = true;
    int moves = 0;
};

// A keyboard whose held keys a test sets.
class FakeKeyboard final : public OrvaneEngine::KeyboardDevice
{
public:
    KeySet GetHeldKeys() override
    {
        ++reads;
        return held;
    }

    KeySet held;
    int reads = 0;
};
}
