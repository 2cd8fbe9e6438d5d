#pragma once

struct SDL_Keysym;

// Keys are Windows virtual-key codes throughout the engine: saved input maps and the
// scripts' key constants hold them. This is where SDL's keys become those codes.
namespace OrvaneEngine::VirtualKeys
{
inline constexpr unsigned char kShift = 16;
inline constexpr unsigned char kControl = 17;
inline constexpr unsigned char kAlt = 18;
inline constexpr unsigned char kReturn = 13;
inline constexpr unsigned char kMinus = 189;

// The code Windows reports for the key; 0 for keys it has none for. Letters follow the
// keyboard layout as on Windows; a layout key with no code of its own (such as a French
// digit-row key) takes the code of its place on a US keyboard. Both Shift keys give 16,
// both Ctrl 17, both Alt 18; keypad keys give the numpad codes with Num Lock on and the
// navigation codes with it off.
unsigned char FromKeysym(const SDL_Keysym& key);
}
