#pragma once

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace OrvaneTest
{
// True when an X display is there to open windows on (CI runs the tests under Xvfb).
inline bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

// The X11 id of an SDL window, as xdotool names it; 0 when it is not an X11 window. Kept
// apart from the engine's headers: Xlib has a global type called Window too.
unsigned long X11WindowId(SDL_Window* window);

// Runs a program with an argument list and waits; its exit status, or -1 when it could
// not be started.
int RunProgram(const std::vector<std::string>& args);
}
