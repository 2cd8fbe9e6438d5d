#pragma once

#include "Core/System.h"
#include "Platform/Clock.h"
#include "Platform/CursorDevice.h"
#include "Platform/GamepadBackend.h"
#include "Platform/KeyboardDevice.h"
#include "System/General/Gamepad.h"
#include "System/Math/Vec2.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Window;

namespace OrvaneEngine
{
struct WindowKeyDownEvent;
struct WindowKeyUpEvent;
struct WindowMouseWheelEvent;
struct WindowDeviceChangeEvent;

// The no-key code: never down (1) nor up (0) while its state is 2.
inline constexpr unsigned kNoKey = 0xFFFFFFFF;

// One entry of the named input map: two pairs of keys driving a smoothed axis.
struct InputKey
{
    unsigned neg = kNoKey;
    unsigned pos = kNoKey;
    unsigned altNeg = kNoKey;
    unsigned altPos = kNoKey;
    // Change of the value per second.
    float weight = 0.0f;
    // -1..1.
    float value = 0.0f;
};

// Process-wide; the root clears it when the editor stops play.
inline bool g_mouseWrap = false;

// Keyboard, mouse and gamepad state: key states by virtual-key code (this frame and the
// last), the named input map, the mouse inside a screen rectangle, and recording and
// replay of the named axes. Main thread only.
class Input : public System
{
public:
    Input();
    // The clock recordings are timed by, the cursor, the pads and the keyboard; tests bring
    // their own.
    Input(Clock& clock, CursorDevice& cursor, GamepadBackend& gamepads,
          KeyboardDevice& keyboard = KeyboardDevice::System());

    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}
    void SerializeSystem(json& doc) const override;
    void DeserializeSystem(json const& doc) override;

    // Listens for the window's key, wheel and device-change events.
    void ConnectInputToWindow(::Window& window);

    void HandleWindowKeyDownEvent(WindowKeyDownEvent* event);
    void HandleWindowKeyUpEvent(WindowKeyUpEvent* event);
    void HandleWindowMouseWheelEvent(WindowMouseWheelEvent* event);
    void HandleWindowDeviceChangeEvent(WindowDeviceChangeEvent* event);

    bool OnKeyDown(unsigned code);
    bool OnKeyUp(unsigned code);
    bool OnKeyPressed(unsigned code);
    bool OnKeyReleased(unsigned code);
    // By input-map name; an unmapped name prints "Input <name> is not mapped!".
    bool OnKeyDown(std::string const& name);
    bool OnKeyUp(std::string const& name);
    bool OnKeyPressed(std::string const& name);
    bool OnKeyReleased(std::string const& name);

    // An unmapped name is added (and so saved) at 0.
    float GetAxis(std::string const& name);
    std::map<std::string, InputKey>& GetInputMap() { return m_inputMap; }
    // The name must be mapped already; otherwise nothing changes.
    void SetInputMapPos(std::string const& name, unsigned code);
    void SetInputMapNeg(std::string const& name, unsigned code);
    void SetInputMapAltPos(std::string const& name, unsigned code);
    void SetInputMapAltNeg(std::string const& name, unsigned code);
    // With a pad: the value of the first stick or trigger among the key's codes, if not 0.
    bool InputMapGamePad(InputKey& key);

    std::map<unsigned, float> GetKeyArray() { return m_currentKeys; }
    // Reads the keyboard directly into the codes already in the table.
    void UpdateKeyState();

    Vec2 GetMousePos() { return m_mousePos; }
    Vec2 GetMouseDelta() { return m_mouseDelta; }
    short GetMouseWheelDelta() { return m_wheelDelta; }
    // -1..1 across the screen rectangle, y up.
    Vec2 GetMouseScreenNormalized();
    void SetScreenPosition(Vec2 const& offset, Vec2 const& size);
    void SnapCursor(bool snap) { m_snapCursor = snap; }
    bool GetIfSnapCursor() const { return m_snapCursor; }
    void SetMouseWrap(bool wrap) { g_mouseWrap = wrap; }
    void DisplayCursor(bool show);
    bool GetIfShowCursor() const { return m_showCursor; }

    float GetSensitivity() const { return m_sensitivity; }
    void SetSensitivity(float sensitivity) { m_sensitivity = sensitivity; }
    bool GetVibrationAllowed() const { return m_vibrationAllowed; }
    void SetVibrationAllowed(bool allowed) { m_vibrationAllowed = allowed; }
    bool GetInvertY() const { return m_invertY; }
    void SetInvertY(bool invert) { m_invertY = invert; }

    // Disabling also zeroes every key state, this frame's and the last's.
    void ToggleInputSystem(bool enabled);
    bool IsGamepadConnected() { return m_gamepad.GetPort() != 0; }
    void UpdateGamepad(float dt);
    // Full strength on both motors for the duration; 0 only sends the current vibration.
    void RumbleController(float duration);
    Gamepad& GetGamepad() { return m_gamepad; }

    // Recording starts at the next Update.
    void StartRecord();
    // {"Inputs": n, "InputRecord": {"0": {"Time": t, <name>: value, ...}, ...}}.
    json EndRecord();
    // A recording that lacks "Inputs", "InputRecord", an index or a "Time" is refused with
    // one line on standard output; names a sample lacks are not replayed.
    void ReplayRecord(json const& doc);
    bool IsRecording() const { return m_recording; }
    bool IsReplaying() const { return m_replaying; }

private:
    using Recording = std::map<float, std::vector<std::pair<std::string, float>>>;

    float SecondsSinceRecordStart() const;
    // The cursor in the screen rectangle's coordinates, y up; false when it cannot be read.
    bool ClientToRectangle(int screenX, int screenY, Vec2& position);
    void UpdateMouse();
    InputKey* FindMapped(std::string const& name);
    // Tests (current, previous) of the entry's codes in the order pos, neg, altPos, altNeg.
    template <typename Test>
    bool AnyMappedKey(std::string const& name, Test test);

    bool m_recording = false;
    bool m_recordRequested = false;
    Clock::TimePoint m_recordStart;
    bool m_replaying = false;
    Recording m_recordedInputs;
    // Declared after the recording it points into.
    Recording::iterator m_replayCursor;
    std::map<std::string, InputKey> m_inputMap;
    ::Window* m_window = nullptr;
    std::map<unsigned, float> m_currentKeys;
    std::map<unsigned, float> m_previousKeys;
    Vec2 m_screenOffset;
    Vec2 m_screenSize;
    float m_sensitivity = 1.0f;
    bool m_vibrationAllowed = true;
    bool m_invertY = true;
    bool m_enabled = true;
    Vec2 m_mousePos;
    Vec2 m_mouseDelta;
    short m_wheelDelta = 0;
    bool m_snapCursor = false;
    bool m_showCursor = true;
    Gamepad m_gamepad;
    Clock* m_clock;
    CursorDevice* m_cursor;
    KeyboardDevice* m_keyboard;
};
}
