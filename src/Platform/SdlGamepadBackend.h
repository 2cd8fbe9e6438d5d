#pragma once

#include "Platform/GamepadBackend.h"

struct _SDL_GameController;

namespace OrvaneEngine
{
// SDL's game-controller API behind the XInput view: port n is the n-th attached game
// controller; stick Y is negated (SDL's points down), triggers are scaled to 0..255.
class SdlGamepadBackend final : public GamepadBackend
{
public:
    static constexpr int kPorts = 4;

    SdlGamepadBackend();
    ~SdlGamepadBackend() override;
    SdlGamepadBackend(const SdlGamepadBackend&) = delete;
    SdlGamepadBackend& operator=(const SdlGamepadBackend&) = delete;

    bool GetState(int port, GamepadState& state) override;
    bool SetVibration(int port, const GamepadVibration& vibration) override;

private:
    // The controller on the port, opened on first use, or null.
    _SDL_GameController* PadAt(int port);

    bool m_ok;
    _SDL_GameController* m_pads[kPorts] = {};
};
}
