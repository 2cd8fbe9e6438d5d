#pragma once

#include <bitset>

namespace OrvaneEngine
{
// The keyboard and mouse buttons as Input reads them directly, by virtual-key code; tests
// substitute one.
class KeyboardDevice
{
public:
    using KeySet = std::bitset<256>;

    virtual ~KeyboardDevice() = default;
    // The codes held down now: keyboard keys, and 1, 2 and 4 for the left, right and middle
    // mouse buttons.
    virtual KeySet GetHeldKeys() = 0;

    // The real keyboard and mouse, through SDL; without a window nothing is held.
    static KeyboardDevice& System();
};
}
