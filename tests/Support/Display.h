#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace OrvaneTest
{
// Keeps Mesa's driver loaded for the life of the process: unloaded with the last window,
// its allocations would read as leaks to LeakSanitizer. The test main calls it first.
void PinGlDriver();

// A shared X server under a full parallel test run now and then refuses a connection or
// a visual for a moment; a few tries a little apart tell that from a missing display.
// Every refusal is printed, so that a run's log shows them.
template <typename Attempt>
bool TryOnDisplay(const char* what, Attempt attempt)
{
    constexpr int kTries = 4;
    for (int i = 1; i <= kTries; ++i)
    {
        if (attempt())
            return true;
        std::fprintf(stderr, "%s failed (try %d of %d): %s\n", what, i, kTries, SDL_GetError());
        if (i < kTries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100 * i));
    }
    return false;
}

// True when an X display is there to open windows on (CI runs the tests under Xvfb).
inline bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return false;
    if (!TryOnDisplay("SDL video", [] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; }))
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

// Creates the engine window, with the same tries (a template: the engine's Window and Xlib's
// must not meet here).
template <typename EngineWindow>
bool OpenOnDisplay(EngineWindow& window)
{
    return TryOnDisplay("window", [&window] { return window.CreateWindowInstance() == 1; });
}

// The X11 id of an SDL window, as xdotool names it; 0 when it is not an X11 window. Kept
// apart from the engine's headers: Xlib has a global type called Window too.
unsigned long X11WindowId(SDL_Window* window);

// Runs a program with an argument list and waits; its exit status, or -1 when it could
// not be started or did not exit by itself. Its standard output goes to the file `output`,
// or nowhere when that is empty.
int RunProgram(const std::vector<std::string>& args, const std::string& output = "");
}
