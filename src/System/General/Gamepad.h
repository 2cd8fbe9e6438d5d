#pragma once

#include "Platform/GamepadBackend.h"

#include <map>

namespace OrvaneEngine
{
// Gamepad key codes: axes hold -1..1 (sticks) or 0..1 (triggers), buttons 1.0 or 0.0.
namespace GamepadCode
{
inline constexpr unsigned kLeftStickX = 0x111101;
inline constexpr unsigned kLeftStickY = 0x111102;
inline constexpr unsigned kRightStickX = 0x111103;
inline constexpr unsigned kRightStickY = 0x111104;
inline constexpr unsigned kLeftTrigger = 0x111105;
inline constexpr unsigned kRightTrigger = 0x111106;
inline constexpr unsigned kDpadUp = 0x111111;
inline constexpr unsigned kDpadDown = 0x111112;
inline constexpr unsigned kDpadLeft = 0x111113;
inline constexpr unsigned kDpadRight = 0x111114;
inline constexpr unsigned kStart = 0x111115;
inline constexpr unsigned kBack = 0x111116;
inline constexpr unsigned kLeftThumb = 0x111117;
inline constexpr unsigned kRightThumb = 0x111118;
inline constexpr unsigned kLeftShoulder = 0x111119;
// Straight after the left shoulder: nothing uses 0x11111A to 0x111121.
inline constexpr unsigned kRightShoulder = 0x111122;
inline constexpr unsigned kA = 0x111123;
inline constexpr unsigned kB = 0x111124;
inline constexpr unsigned kX = 0x111125;
inline constexpr unsigned kY = 0x111126;
}

// One pad, read into Input's key-state table so its sticks, triggers and buttons are key
// codes like any key. Its vibration lasts a duration that pauses while game time stands
// still. Main thread only.
class Gamepad
{
public:
    // keyStates: Input's current table, not owned.
    Gamepad(std::map<unsigned, float>& keyStates, float deadZoneX, float deadZoneY);
    Gamepad(std::map<unsigned, float>& keyStates, float deadZoneX, float deadZoneY,
            GamepadBackend& backend);

    // The first port 0..3 that answers; -1 without.
    bool CheckConnection();
    // CheckConnection; without a pad every key state becomes 0.
    void ListenForGamepad();
    // 1..4 with a pad, 0 without.
    int GetPort() { return m_port + 1; }
    // Reads the pad into the key-state table; false without a port or when the read fails
    // (the port is then dropped).
    bool Refresh();
    bool IsPressed(unsigned short buttonMask);
    // Stored, not sent.
    void SetVibration(unsigned left, unsigned right);
    // A zero duration only sends the current vibration again.
    void Vibrate(float duration, float strength);
    void StopVibrate();
    // Advances the vibration timer; dt <= 0 silences the motors without using it up.
    void Update(float dt);

    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected) { m_connected = connected; }

private:
    float Stick(short raw, float deadZone) const;
    void Send(const GamepadVibration& vibration);

    std::map<unsigned, float>* m_keyStates;
    int m_port = -1;
    GamepadState m_state;
    GamepadVibration m_vibration{32000, 16000};
    GamepadVibration m_stopVibration{0, 0};
    bool m_paused = false;
    float m_strength = 0.0f;
    float m_deadZoneX;
    float m_deadZoneY;
    float m_timer = 0.0f;
    bool m_vibrating = false;
    float m_axes[6] = {};
    bool m_connected = false;
    GamepadBackend* m_backend;
};
}
