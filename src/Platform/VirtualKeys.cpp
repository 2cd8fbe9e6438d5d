/*
 * Translates an SDL key event into a Windows virtual-key code by trying several lookups in order.
 * FromKeysym asks about the key's layout symbol first, then the extra ISO key, and finally the
 * symbol a US keyboard has at the same place. The helpers return 0 for "no code", which is what
 * sends the search on to the next step.
 */
#include "Platform/VirtualKeys.h"

#include <SDL_keyboard.h>

namespace OrvaneEngine::VirtualKeys
{
namespace
{
// Covers just the keypad keys whose meaning depends on Num Lock; the operators and Enter are in
// FromSym.
unsigned char FromKeypad(SDL_Keycode sym, bool numLock)
{
    // Num Lock on: VK_NUMPAD0..9 and VK_DECIMAL; off: the navigation keys printed on them.
    static constexpr unsigned char navigation[10] = {0x2D, 0x23, 0x28, 0x22, 0x25,
                                                     0x0C, 0x27, 0x24, 0x26, 0x21};
    // SDL numbers keypad 0 after keypad 9, so it cannot share the range test below.
    if (sym == SDLK_KP_0)
        return numLock ? 0x60 : navigation[0];
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    {
        // Keypad 7 gives digit 7: 0x67 with Num Lock on, or navigation[7] = 0x24, Home, with it
        // off.
        const int digit = static_cast<int>(sym - SDLK_KP_1) + 1;
        return numLock ? static_cast<unsigned char>(0x60 + digit) : navigation[digit];
    }
    if (sym == SDLK_KP_PERIOD)
        return numLock ? 0x6E : 0x2E;
    return 0;
}

unsigned char FromSym(SDL_Keycode sym)
{
    // SDL's letter symbols are lower-case ASCII while the virtual-key codes are the capitals, so
    // SDLK_c gives 'C', 0x43.
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<unsigned char>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<unsigned char>('0' + (sym - SDLK_0));
    // F5 gives 0x74. The Windows codes run on from F12 (0x7B) to F13 (0x7C), but SDL's do not,
    // hence two ranges.
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<unsigned char>(0x70 + (sym - SDLK_F1));
    if (sym >= SDLK_F13 && sym <= SDLK_F24)
        return static_cast<unsigned char>(0x7C + (sym - SDLK_F13));

    // Left and right modifiers share a code here, as do the main and keypad Enter, so callers
    // cannot tell them apart.
    switch (sym)
    {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_CLEAR: return 0x0C;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return kReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kControl;
    case SDLK_LALT:
    case SDLK_RALT: return kAlt;
    case SDLK_PAUSE: return 0x13;
    case SDLK_CAPSLOCK: return 0x14;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_SELECT: return 0x29;
    case SDLK_EXECUTE: return 0x2B;
    case SDLK_PRINTSCREEN: return 0x2C;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_HELP: return 0x2F;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    case SDLK_APPLICATION:
    case SDLK_MENU: return 0x5D;
    case SDLK_SLEEP: return 0x5F;
    case SDLK_KP_MULTIPLY: return 0x6A;
    case SDLK_KP_PLUS: return 0x6B;
    case SDLK_KP_MINUS: return 0x6D;
    case SDLK_KP_DIVIDE: return 0x6F;
    case SDLK_NUMLOCKCLEAR: return 0x90;
    case SDLK_SCROLLLOCK: return 0x91;
    case SDLK_AC_BACK: return 0xA6;
    case SDLK_AC_FORWARD: return 0xA7;
    case SDLK_AC_REFRESH: return 0xA8;
    case SDLK_AC_STOP: return 0xA9;
    case SDLK_AC_SEARCH: return 0xAA;
    case SDLK_AC_BOOKMARKS: return 0xAB;
    case SDLK_AC_HOME: return 0xAC;
    case SDLK_AUDIOMUTE: return 0xAD;
    case SDLK_VOLUMEDOWN: return 0xAE;
    case SDLK_VOLUMEUP: return 0xAF;
    case SDLK_AUDIONEXT: return 0xB0;
    case SDLK_AUDIOPREV: return 0xB1;
    case SDLK_AUDIOSTOP: return 0xB2;
    case SDLK_AUDIOPLAY: return 0xB3;
    case SDLK_MAIL: return 0xB4;
    case SDLK_MEDIASELECT: return 0xB5;
    case SDLK_SEMICOLON: return 0xBA;
    case SDLK_EQUALS: return 0xBB;
    case SDLK_COMMA: return 0xBC;
    case SDLK_MINUS: return kMinus;
    case SDLK_PERIOD: return 0xBE;
    case SDLK_SLASH: return 0xBF;
    case SDLK_BACKQUOTE: return 0xC0;
    case SDLK_LEFTBRACKET: return 0xDB;
    case SDLK_BACKSLASH: return 0xDC;
    case SDLK_RIGHTBRACKET: return 0xDD;
    case SDLK_QUOTE: return 0xDE;
    default: return 0;
    }
}

// The key a US layout puts at this place.
SDL_Keycode UsSymAt(SDL_Scancode scancode)
{
    // The letter scancodes follow the alphabet, so the offset from A carries over. The digits run
    // 1 to 9 with 0 last, which is why 0 has its own case.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return SDLK_a + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return SDLK_1 + (scancode - SDL_SCANCODE_1);
    switch (scancode)
    {
    case SDL_SCANCODE_0: return SDLK_0;
    case SDL_SCANCODE_MINUS: return SDLK_MINUS;
    case SDL_SCANCODE_EQUALS: return SDLK_EQUALS;
    case SDL_SCANCODE_LEFTBRACKET: return SDLK_LEFTBRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return SDLK_RIGHTBRACKET;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return SDLK_BACKSLASH;
    case SDL_SCANCODE_SEMICOLON: return SDLK_SEMICOLON;
    case SDL_SCANCODE_APOSTROPHE: return SDLK_QUOTE;
    case SDL_SCANCODE_GRAVE: return SDLK_BACKQUOTE;
    case SDL_SCANCODE_COMMA: return SDLK_COMMA;
    case SDL_SCANCODE_PERIOD: return SDLK_PERIOD;
    case SDL_SCANCODE_SLASH: return SDLK_SLASH;
    // Keys outside the US character block are not remapped; SDL's current layout names them.
    default: return SDL_GetKeyFromScancode(scancode);
    }
}
}

unsigned char FromKeysym(const SDL_Keysym& key)
{
    const bool numLock = (key.mod & KMOD_NUM) != 0;
    if (const unsigned char keypad = FromKeypad(key.sym, numLock))
        return keypad;
    // The layout's symbol wins over the position. Where the extra ISO key types a backslash, it
    // therefore gives 0xDC and the test for 0xE2 is not reached.
    if (const unsigned char code = FromSym(key.sym))
        return code;
    // VK_OEM_102: the extra key beside the left Shift on ISO keyboards.
    if (key.scancode == SDL_SCANCODE_NONUSBACKSLASH)
        return 0xE2;
    // On a French layout the unshifted 1 key has the symbol '&', which FromSym does not list; its
    // scancode leads to SDLK_1 and so to '1', 0x31. The letters never get this far, so they keep
    // following the layout.
    const SDL_Keycode us = UsSymAt(key.scancode);
    // UsSymAt can fall back to SDL's own symbol, which may be a keypad key, so both lookups are
    // repeated.
    if (const unsigned char keypad = FromKeypad(us, numLock))
        return keypad;
    return FromSym(us);
}
}
