#pragma once

#include <string>
#include <vector>

namespace OrvaneEngine
{
// What the window's message handling receives: the few Win32 window messages the engine
// acts on, rebuilt from SDL's events.
enum class WindowMessageType
{
    Destroy,
    Size,
    SetFocus,
    KillFocus,
    Close,
    Quit,
    KeyDown,
    KeyUp,
    Char,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    DeviceChange,
    DropFiles,
};

struct WindowMessage
{
    WindowMessageType type = WindowMessageType::Destroy;
    // Virtual-key code, mouse button code (1 left, 2 right, 4 middle) or character.
    unsigned code = 0;
    // Client-area size for Size.
    int width = 0;
    int height = 0;
    // 120 per wheel notch, positive away from the user.
    short wheelDelta = 0;
    // Dropped files, with backslashes.
    std::vector<std::string> files;
};
}
