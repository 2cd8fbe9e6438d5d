/*
 * Copies one pad's sticks, triggers and buttons into a shared key-state table and times its
 * vibration. CheckConnection picks the port, and Refresh reads nothing until that has succeeded. A
 * failed read drops the port, so another port search is needed before input resumes. Update runs
 * the vibration timer through Vibrate and StopVibrate, so a pause can silence the motors and later
 * resume with the time left.
 */
#include "System/General/Gamepad.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
// In the order of m_axes, which Refresh fills and copies out by the same index; change both
// together.
constexpr unsigned kAxisCodes[6] = {GamepadCode::kLeftStickX,  GamepadCode::kLeftStickY,
                                    GamepadCode::kRightStickX, GamepadCode::kRightStickY,
                                    GamepadCode::kLeftTrigger, GamepadCode::kRightTrigger};

constexpr struct
{
    unsigned code;
    unsigned short bit;
} kButtonCodes[] = {
    {GamepadCode::kDpadUp, 0x0001},       {GamepadCode::kDpadDown, 0x0002},
    {GamepadCode::kDpadLeft, 0x0004},     {GamepadCode::kDpadRight, 0x0008},
    {GamepadCode::kStart, 0x0010},        {GamepadCode::kBack, 0x0020},
    {GamepadCode::kLeftThumb, 0x0040},    {GamepadCode::kRightThumb, 0x0080},
    {GamepadCode::kLeftShoulder, 0x0100}, {GamepadCode::kRightShoulder, 0x0200},
    {GamepadCode::kA, 0x1000},            {GamepadCode::kB, 0x2000},
    {GamepadCode::kX, 0x4000},            {GamepadCode::kY, 0x8000},
};
}

Gamepad::Gamepad(std::map<unsigned, float>& keyStates, float deadZoneX, float deadZoneY)
    : Gamepad(keyStates, deadZoneX, deadZoneY, DefaultGamepadBackend())
{
}

Gamepad::Gamepad(std::map<unsigned, float>& keyStates, float deadZoneX, float deadZoneY,
                 GamepadBackend& backend)
    : m_keyStates(&keyStates), m_deadZoneX(deadZoneX), m_deadZoneY(deadZoneY), m_backend(&backend)
{
}

bool Gamepad::CheckConnection()
{
    for (int port = 0; port < 4; ++port)
    {
        GamepadState state;
        if (m_backend->GetState(port, state))
        {
            m_port = port;
            std::fill(std::begin(m_axes), std::end(m_axes), 0.0f);
            return true;
        }
    }
    m_port = -1;
    return false;
}

void Gamepad::ListenForGamepad()
{
    if (!CheckConnection())
    {
        for (auto& entry : *m_keyStates)
            entry.second = 0.0f;
    }
}

float Gamepad::Stick(short raw, float deadZone) const
{
    // Raw input spans -32768..32767, so -32768 / 32767 falls just below -1 and is raised to -1.
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    const float magnitude = std::fabs(v);
    // A centred stick stays 0 even without a dead zone (0 / 0 would make it NaN).
    if (magnitude < deadZone || magnitude == 0.0f)
        return 0.0f;
    // What lies past the dead zone is stretched back to the full range, keeping the sign. With a
    // dead zone of 0.3, 0.3 gives 0, 0.65 gives 0.35 / 0.7 = 0.5 and 1 gives 1, so there is no
    // jump at the edge. The dead zone must be below 1.
    v = (magnitude - deadZone) * (v / magnitude);
    if (deadZone > 0.0f)
        v *= 1.0f / (1.0f - deadZone);
    return v;
}

bool Gamepad::Refresh()
{
    if (m_port == -1)
        return false;
    m_state = GamepadState{};
    if (!m_backend->GetState(m_port, m_state))
    {
        // m_connected stays as it was, so the caller can still see that a pad was lost and clears
        // it through SetConnected.
        m_port = -1;
        return false;
    }
    m_connected = true;

    m_axes[0] = Stick(m_state.thumbLX, m_deadZoneX);
    m_axes[1] = Stick(m_state.thumbLY, m_deadZoneY);
    m_axes[2] = Stick(m_state.thumbRX, m_deadZoneX);
    m_axes[3] = Stick(m_state.thumbRY, m_deadZoneY);
    m_axes[4] = static_cast<float>(m_state.leftTrigger) / 255.0f;
    m_axes[5] = static_cast<float>(m_state.rightTrigger) / 255.0f;
    for (int i = 0; i < 6; ++i)
        (*m_keyStates)[kAxisCodes[i]] = m_axes[i];
    for (const auto& [code, bit] : kButtonCodes)
        (*m_keyStates)[code] = (m_state.buttons & bit) ? 1.0f : 0.0f;
    return true;
}

bool Gamepad::IsPressed(unsigned short buttonMask)
{
    return (m_state.buttons & buttonMask) != 0;
}

void Gamepad::SetVibration(unsigned left, unsigned right)
{
    m_vibration.leftMotorSpeed = static_cast<unsigned short>(left);
    m_vibration.rightMotorSpeed = static_cast<unsigned short>(right);
}

void Gamepad::Send(const GamepadVibration& vibration)
{
    // A pad that does not take it is not reported.
    m_backend->SetVibration(m_port, vibration);
}

void Gamepad::Vibrate(float duration, float strength)
{
    if (duration != 0.0f)
    {
        m_timer = duration;
        m_paused = false;
        m_vibrating = true;
        m_strength = strength;
        // Clamped first, as a product beyond 65535 would not fit the motor range; 0.5 gives 32767.
        const auto speed = static_cast<unsigned short>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
        m_vibration.leftMotorSpeed = speed;
        m_vibration.rightMotorSpeed = speed;
    }
    Send(m_vibration);
}

void Gamepad::StopVibrate()
{
    m_paused = false;
    m_timer = 0.0f;
    m_vibrating = false;
    Send(m_stopVibration);
}

void Gamepad::Update(float dt)
{
    if (!m_vibrating)
        return;
    if (!m_paused)
    {
        // Time has stopped with vibration left: the timer keeps its value for the resume below.
        if (dt <= 0.0f && m_timer > 0.0f)
        {
            m_paused = true;
            Send(m_stopVibration);
            return;
        }
        m_timer -= dt;
        if (m_timer <= 0.0f)
            StopVibrate();
    }
    else if (dt > 0.0f)
    {
        // A pause only begins with m_timer above 0, so this takes the non-zero path and restarts
        // both motors at the saved strength.
        Vibrate(m_timer, m_strength);
    }
    else
    {
        Send(m_stopVibration);
    }
}
}
