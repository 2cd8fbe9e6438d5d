#pragma once

#include "Platform/PlatformHandles.h"

namespace OrvaneEngine
{
// The mouse cursor as Input reads and moves it, in screen pixels; tests substitute one.
class CursorDevice
{
public:
    virtual ~CursorDevice() = default;
    virtual bool GetScreenPosition(int& x, int& y) = 0;
    virtual bool SetScreenPosition(int x, int y) = 0;
    // Screen to the window's client area; false without a window.
    virtual bool ScreenToClient(WindowHandle window, int& x, int& y) = 0;
    // The desktop's right and bottom edges.
    virtual bool GetDesktopSize(int& right, int& bottom) = 0;
    virtual void ShowCursor(bool show) = 0;

    // The real cursor, through SDL; it answers only while SDL's video is up (a window).
    static CursorDevice& System();
};
}
