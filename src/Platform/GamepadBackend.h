#pragma once

namespace OrvaneEngine
{
// A pad as XInput reports it: sticks -32768..32767 with Y up, triggers 0..255 and the
// XInput button bits (d-pad 0x0001-0x0008, start 0x0010, back 0x0020, thumbs 0x0040 and
// 0x0080, shoulders 0x0100 and 0x0200, A 0x1000, B 0x2000, X 0x4000, Y 0x8000).
struct GamepadState
{
    unsigned short buttons = 0;
    unsigned char leftTrigger = 0;
    unsigned char rightTrigger = 0;
    short thumbLX = 0;
    short thumbLY = 0;
    short thumbRX = 0;
    short thumbRY = 0;
};

// Motor speeds, 0..65535; left is the low-frequency motor.
struct GamepadVibration
{
    unsigned short leftMotorSpeed = 0;
    unsigned short rightMotorSpeed = 0;
};

// Where the gamepad's readings come from: ports 0 to 3, as XInput numbers them.
class GamepadBackend
{
public:
    virtual ~GamepadBackend() = default;
    // False when no pad answers on the port (any port outside 0..3 included).
    virtual bool GetState(int port, GamepadState& state) = 0;
    // The motors keep the speeds until told otherwise; false when it could not be sent.
    virtual bool SetVibration(int port, const GamepadVibration& vibration) = 0;
};

// SDL's game controllers, shared by the whole process.
GamepadBackend& DefaultGamepadBackend();
}
