#pragma once

#include "Platform/PlatformHandles.h"
#include "System/Event/Event.h"

namespace OrvaneEngine
{
// Posted on the window event manager from the window's message handling.

// The new client-area size in pixels.
class WindowResizeEvent : public Event
{
public:
    int m_width = 0;
    int m_height = 0;

    WindowResizeEvent() = default;
    WindowResizeEvent(int width, int height) : m_width(width), m_height(height) {}
};

struct WindowGainFocusEvent : Event
{
};

struct WindowLoseFocusEvent : Event
{
};

// The low 8 bits of the virtual-key code (1, 2, 4 for the left, right and middle mouse
// buttons): codes above 127 arrive negative.
struct WindowKeyDownEvent : Event
{
    char m_keyCode = 0;

    WindowKeyDownEvent() = default;
    explicit WindowKeyDownEvent(char keyCode) : m_keyCode(keyCode) {}
};

struct WindowKeyUpEvent : Event
{
    char m_keyCode = 0;

    WindowKeyUpEvent() = default;
    explicit WindowKeyUpEvent(char keyCode) : m_keyCode(keyCode) {}
};

// The low 8 bits of the character code.
struct WindowCharInputEvent : Event
{
    char m_character = 0;

    WindowCharInputEvent() = default;
    explicit WindowCharInputEvent(char character) : m_character(character) {}
};

struct WindowMouseWheelEvent : Event
{
    short m_delta = 0;

    WindowMouseWheelEvent() = default;
    explicit WindowMouseWheelEvent(short delta) : m_delta(delta) {}
};

struct WindowDeviceChangeEvent : Event
{
};

// The handle is valid only during the delivery the window runs right after posting.
struct WindowDragFileEvent : Event
{
    DropHandle m_drop = nullptr;

    WindowDragFileEvent() = default;
    explicit WindowDragFileEvent(DropHandle drop) : m_drop(drop) {}
};

class WindowQuitEvent : public Event
{
};

struct WindowCloseEvent : Event
{
};
}
