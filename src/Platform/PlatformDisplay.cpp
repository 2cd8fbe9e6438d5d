/*
 * Answers questions about display 0 by holding a counted reference to SDL's video subsystem for
 * the length of each query, so a window that already has video up keeps it.
 */
#include "Platform/PlatformDisplay.h"

#include <SDL.h>

namespace OrvaneEngine::PlatformDisplay
{
VideoScope::VideoScope() : m_ok(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}

VideoScope::~VideoScope()
{
    // A failed start took no reference, so there is none to give back.
    if (m_ok)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GetDesktopSize(int& width, int& height)
{
    VideoScope video;
    SDL_DisplayMode mode;
    if (!video.Ok() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

std::vector<std::pair<int, int>> GetDisplayModes()
{
    std::vector<std::pair<int, int>> modes;
    VideoScope video;
    if (!video.Ok())
        return modes;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            modes.emplace_back(mode.w, mode.h);
    }
    return modes;
}
}
