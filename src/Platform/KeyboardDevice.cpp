/*
 * Polls SDL for what is held down and gives it as a set of virtual-key codes. Each pressed
 * scancode is translated through a key symbol, then the mouse buttons are written over codes 1, 2
 * and 4.
 */
#include "Platform/KeyboardDevice.h"

#include "Platform/VirtualKeys.h"

#include <SDL.h>

namespace OrvaneEngine
{
namespace
{
class SdlKeyboard final : public KeyboardDevice
{
public:
    KeySet GetHeldKeys() override
    {
        KeySet held;
        int count = 0;
        // SDL owns this array and refreshes it as events are pumped.
        const Uint8* keys = SDL_GetKeyboardState(&count);
        const SDL_Keymod mods = SDL_GetModState();
        for (int scancode = 0; scancode < count; ++scancode)
        {
            if (!keys[scancode])
                continue;
            // Polling gives no event to take a key symbol from, so one is put together from the
            // scancode and current modifiers.
            SDL_Keysym key{};
            key.scancode = static_cast<SDL_Scancode>(scancode);
            key.sym = SDL_GetKeyFromScancode(key.scancode);
            key.mod = static_cast<Uint16>(mods);
            // bitset::set throws for a position of 256 or more, so the code must stay below that.
            held.set(VirtualKeys::FromKeysym(key));
        }
        held.reset(0); // keys without a code
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        held[1] = (buttons & SDL_BUTTON_LMASK) != 0;
        held[2] = (buttons & SDL_BUTTON_RMASK) != 0;
        held[4] = (buttons & SDL_BUTTON_MMASK) != 0;
        return held;
    }
};
}

KeyboardDevice& KeyboardDevice::System()
{
    static SdlKeyboard keyboard;
    return keyboard;
}
}
