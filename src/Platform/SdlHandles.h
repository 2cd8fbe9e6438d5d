#pragma once

#include "Platform/PlatformHandles.h"

struct SDL_Window;
struct SDL_Surface;

// What the opaque handles are under SDL. For the platform layer and for tests that drive
// SDL themselves; the engine never looks inside a handle.
namespace OrvaneEngine
{
inline SDL_Window* ToSdl(WindowHandle window) { return reinterpret_cast<SDL_Window*>(window); }
inline SDL_Surface* ToSdl(IconHandle icon) { return reinterpret_cast<SDL_Surface*>(icon); }
inline WindowHandle FromSdl(SDL_Window* window) { return reinterpret_cast<WindowHandle>(window); }
inline IconHandle FromSdl(SDL_Surface* icon) { return reinterpret_cast<IconHandle>(icon); }
}
