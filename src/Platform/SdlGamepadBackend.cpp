/*
 * Turns SDL game controllers into gamepad state and rumble for numbered ports. GetState and
 * SetVibration both check the port and then go through PadAt, which opens, keeps or replaces the
 * handle cached in m_pads. Nothing works unless the constructor managed to start SDL's controller
 * subsystem; m_ok carries that result to the other methods. GetState then converts SDL's axes and
 * buttons into XInput ranges and bits.
 */
#include "Platform/SdlGamepadBackend.h"

#include <SDL.h>

#include <algorithm>

namespace OrvaneEngine
{
// Built on the first call, which is when SDL's controller subsystem starts, and destroyed at
// program exit.
GamepadBackend& DefaultGamepadBackend()
{
    static SdlGamepadBackend backend;
    return backend;
}

SdlGamepadBackend::SdlGamepadBackend()
{
    // XInput answers whichever window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    m_ok = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlGamepadBackend::~SdlGamepadBackend()
{
    // PadAt is reached only when m_ok is set, so after a failed start there are no pads to close
    // and no subsystem to quit.
    if (!m_ok)
        return;
    // Pads are closed while the subsystem that owns them is still running.
    for (SDL_GameController*& pad : m_pads)
    {
        if (pad)
            SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The port must already be within 0..kPorts-1, as it indexes m_pads unchecked; both callers test
// it first.
SDL_GameController* SdlGamepadBackend::PadAt(int port)
{
    int deviceIndex = -1;
    for (int i = 0, seen = 0; i < SDL_NumJoysticks(); ++i)
    {
        // The count rises only for game controllers, so other joysticks take no port. With a plain
        // joystick at index 0 and pads at 1 and 2, port 1 finds index 2.
        if (SDL_IsGameController(i) && seen++ == port)
        {
            deviceIndex = i;
            break;
        }
    }

    SDL_GameController*& pad = m_pads[port];
    if (pad)
    {
        // Device indexes shift when something is unplugged, so the instance ids are compared
        // instead. If the pad on port 0 goes, the next one moves down and the cached handle no
        // longer matches.
        const bool same = deviceIndex >= 0 && SDL_GameControllerGetAttached(pad) &&
                          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) ==
                              SDL_JoystickGetDeviceInstanceID(deviceIndex);
        if (same)
            return pad;
        SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    // SDL counts opens of the same device, so a pad moving between ports can briefly be held by
    // two slots and each closes its own hold.
    if (deviceIndex >= 0)
        pad = SDL_GameControllerOpen(deviceIndex);
    return pad;
}

namespace
{
short StickY(Sint16 raw)
{
    // Negated as an int because -(-32768) does not fit a short: it becomes 32768 and is capped to
    // 32767.
    return static_cast<short>(std::min(32767, -static_cast<int>(raw)));
}

unsigned char Trigger(Sint16 raw)
{
    // Full pull, 32767, gives 255 and 16384 gives 127, as the division rounds down. The product
    // stays far below the int limit.
    return static_cast<unsigned char>(std::clamp(static_cast<int>(raw), 0, 32767) * 255 / 32767);
}
}

bool SdlGamepadBackend::GetState(int port, GamepadState& state)
{
    if (!m_ok || port < 0 || port >= kPorts)
        return false;
    SDL_GameControllerUpdate();
    SDL_GameController* pad = PadAt(port);
    if (pad == nullptr)
        return false;

    // Cleared because the button bits are OR-ed in below; a call that returns false earlier leaves
    // the caller's state untouched.
    state = GamepadState{};
    state.thumbLX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = StickY(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumbRX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = StickY(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    state.leftTrigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = Trigger(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

    static constexpr struct
    {
        SDL_GameControllerButton button;
        unsigned short bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
        {SDL_CONTROLLER_BUTTON_START, 0x0010},       {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},   {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
        {SDL_CONTROLLER_BUTTON_A, 0x1000},           {SDL_CONTROLLER_BUTTON_B, 0x2000},
        {SDL_CONTROLLER_BUTTON_X, 0x4000},           {SDL_CONTROLLER_BUTTON_Y, 0x8000},
    };
    // A and D-pad up held together give 0x1000 | 0x0001 = 0x1001.
    for (const auto& [button, bit] : kButtons)
    {
        if (SDL_GameControllerGetButton(pad, button))
            state.buttons |= bit;
    }
    return true;
}

bool SdlGamepadBackend::SetVibration(int port, const GamepadVibration& vibration)
{
    if (!m_ok || port < 0 || port >= kPorts)
        return false;
    // This may open the pad too, so rumble works on a port whose state has not been read yet.
    SDL_GameController* pad = PadAt(port);
    // SDL's rumble needs a duration; the longest it takes stands for "until changed".
    return pad != nullptr && SDL_GameControllerRumble(pad, vibration.leftMotorSpeed,
                                                      vibration.rightMotorSpeed, 0xFFFFFFFFu) == 0;
}
}
