/*
 * Answers the cursor interface from SDL through one shared object without state. Reading, moving
 * and showing the cursor ask first whether SDL's video is up, and fail or do nothing when it is
 * not.
 */
#include "Platform/CursorDevice.h"

#include "Platform/PlatformDisplay.h"
#include "Platform/SdlHandles.h"

#include <SDL.h>

namespace OrvaneEngine
{
namespace
{
class SdlCursor final : public CursorDevice
{
public:
    bool GetScreenPosition(int& x, int& y) override
    {
        // On failure x and y are left untouched.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return false;
        SDL_GetGlobalMouseState(&x, &y);
        return true;
    }
    bool SetScreenPosition(int x, int y) override
    {
        return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_WarpMouseGlobal(x, y) == 0;
    }
    bool ScreenToClient(WindowHandle window, int& x, int& y) override
    {
        if (window == nullptr)
            return false;
        int left = 0, top = 0;
        SDL_GetWindowPosition(ToSdl(window), &left, &top);
        // Nothing is clamped: a cursor at 90 with the window's left at 120 gives -30.
        x -= left;
        y -= top;
        return true;
    }
    bool GetDesktopSize(int& right, int& bottom) override
    {
        return PlatformDisplay::GetDesktopSize(right, bottom);
    }
    void ShowCursor(bool show) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
};
}

CursorDevice& CursorDevice::System()
{
    static SdlCursor cursor;
    return cursor;
}
}
